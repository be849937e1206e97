// SPDX-License-Identifier: GPL-3.0-or-later
// Result texts, the last-result variables and the handle checks shared by
// the reader and the writer.
#include "TestSupport.h"
#include "ZipTestHelpers.h"
#include "ZipWriter.h"

using namespace testsupport;

// Every code's two texts, written out here: the unpacking job's line (none
// where the job has no line of its own) and the description.
TEST(ZipResultTexts, EveryCodeHasItsExactTexts)
{
    struct Row {
        // The table is the expected side of the test, so a changed text must be changed here too.
        ZipResult code;
        const char* unpackLine;  // null: none
        const char* description;
    };
    // From ZIPRESULT_BAD_ARGUMENT on, the two texts part: the unpacking line speaks of unzipping,
    // the description of creating an archive. ZIPRESULT_MORE has the same description but no
    // unpacking line.
    const Row rows[] = {
        {ZIPRESULT_OK, nullptr, "Success"},
        {ZIPRESULT_OPEN_FAILED, "Couldn't create/open file", "Couldn't create/open file"},
        {ZIPRESULT_NO_MEMORY, "Failed to allocate memory", "Failed to allocate memory"},
        {ZIPRESULT_WRITE_FAILED, "Error writing to file", "Error writing to file"},
        {ZIPRESULT_MORE, nullptr, "Failed to create ZIP file"},
        {ZIPRESULT_CORRUPT, "Zipfile is corrupt or not a zipfile", "Zipfile is corrupt or not a zipfile"},
        {ZIPRESULT_READ_FAILED, "Error reading file", "Error reading file"},
        {ZIPRESULT_BAD_PASSWORD, "Failed to unzip file", "Failed to unzip file"},
        {ZIPRESULT_BAD_ARGUMENT, "Failed to unzip file", "Failed to create ZIP file"},
        {ZIPRESULT_AFTER_FAILURE, "Failed to unzip file", "Failed to create ZIP file"},
        {ZIPRESULT_WRONG_MODE, "Failed to unzip file", "Failed to create ZIP file"},
        {ZIPRESULT_SEEK_FAILED, "Failed to unzip file", "Failed to create ZIP file"},
        {ZIPRESULT_CODEC_FAILED, "Failed to unzip file", "Failed to create ZIP file"},
    };
    // The variable outlives a single test, and the ZIPRESULT_LAST check after the loop reads it;
    // without this reset, a result left by an earlier test could decide that check.
    LastWriterResult = ZIPRESULT_OK;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const char* unpack = ZipUnpackLine(row.code);
        EXPECT_EQ(unpack ? std::string(unpack) : "<none>", row.unpackLine ? row.unpackLine : "<none>");
        EXPECT_EQ(DescribeZipResult(row.code), row.description);
    }
    // ZIPRESULT_LAST is no result of its own: it names the writer's last one.
    EXPECT_EQ(ZipUnpackLine(ZIPRESULT_LAST), nullptr);
    EXPECT_EQ(DescribeZipResult(ZIPRESULT_LAST), "Success");
    // Values that are no code of the library.
    for (ZipResult other : {ZipResult{0x2}, ZipResult{0x100}, ZipResult{0x3000000}, ZipResult{0xFFFFFFFF}}) {
        EXPECT_EQ(DescribeZipResult(other), "Unknown zip result code") << other;
        // Unlike ZIPRESULT_OK or ZIPRESULT_MORE, an unknown code still gets a line, so it is
        // reported as a failure and not passed over.
        EXPECT_STREQ(ZipUnpackLine(other), "Failed to unzip file") << other;
    }
}

TEST(ZipResultTexts, LastMeansTheWritersLastResult)
{
    TempDir dir;
    ZipHandle* h = ZipWriter::Create((dir / "a.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    WriteFileBytes(dir / "f.txt", "data");
    ASSERT_EQ(ziptest::AddPath(h, "f.txt", dir / "f.txt", ZIPSOURCE_FILE), ZIPRESULT_OK);
    EXPECT_EQ(DescribeZipResult(ZIPRESULT_LAST), "Success");
    EXPECT_EQ(CloseZipHandle(h), ZIPRESULT_OK);

    // The parent folders don't exist, so creation fails and there is no handle to ask; the reason
    // has to come from LastWriterResult and ZipLastErrno.
    EXPECT_EQ(ZipWriter::Create((dir / "no/such/folder/a.zip").string(), nullptr), nullptr);
    EXPECT_EQ(LastWriterResult, ZIPRESULT_OPEN_FAILED);
    EXPECT_EQ(ZipLastErrno(), ENOENT);
    EXPECT_EQ(DescribeZipResult(ZIPRESULT_LAST), "Couldn't create/open file");
}

TEST(ZipHandles, MissingAndWrongModeHandles)
{
    TempDir dir;
    ZipHandle* writer = ZipWriter::Create((dir / "w.zip").string(), nullptr);
    ASSERT_NE(writer, nullptr);
    WriteFileBytes(dir / "r.zip", ziptest::BuildArchive(ziptest::RawArchive{}));
    ZipHandle* reader = ZipReader::Open((dir / "r.zip").string(), nullptr);
    ASSERT_NE(reader, nullptr);

    // Set to a known value so the check after the null close can show that this close records its
    // result on the reader's side alone.
    LastWriterResult = ZIPRESULT_OK;
    EXPECT_EQ(CloseZipHandle(nullptr), ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(LastReaderResult, ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(LastWriterResult, ZIPRESULT_OK);

    ZipEntryInfo info;
    // A marker that a refused GetEntry must leave in place.
    info.name = "untouched";
    // Extract takes a pointer and no size, so the buffer has room for a whole chunk.
    std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
    // Index -1 asks for the archive's entry count, not for an entry; the mode check applies to it
    // as well.
    EXPECT_EQ(ZipReader::GetEntry(writer, -1, &info), ZIPRESULT_WRONG_MODE);
    EXPECT_EQ(info.name, "untouched");
    EXPECT_EQ(ZipReader::Extract(writer, 0, buffer.data()), ZIPRESULT_WRONG_MODE);
    EXPECT_EQ(ZipReader::Close(writer), ZIPRESULT_WRONG_MODE);  // refused, and the handle stays
    EXPECT_EQ(ZipWriter::Add(reader, "x/", -1, ZIPSOURCE_FOLDER), ZIPRESULT_WRONG_MODE);
    EXPECT_EQ(LastWriterResult, ZIPRESULT_WRONG_MODE);
    EXPECT_EQ(ZipWriter::Close(reader), ZIPRESULT_WRONG_MODE);
    for (ZipResult r : {ZipReader::GetEntry(nullptr, 0, &info), ZipReader::Extract(nullptr, 0, buffer.data()),
             ZipReader::Close(nullptr)})
        EXPECT_EQ(r, ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(ZipWriter::Add(nullptr, "x/", -1, ZIPSOURCE_FOLDER), ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(ZipWriter::Close(nullptr), ZIPRESULT_BAD_ARGUMENT);

    // The writer still works after the refusals, and each close reaches its side.
    EXPECT_EQ(ZipWriter::Add(writer, "x/", -1, ZIPSOURCE_FOLDER), ZIPRESULT_OK);
    EXPECT_EQ(CloseZipHandle(writer), ZIPRESULT_OK);
    EXPECT_EQ(LastWriterResult, ZIPRESULT_OK);
    EXPECT_EQ(CloseZipHandle(reader), ZIPRESULT_OK);
    // LastReaderResult was ZIPRESULT_BAD_ARGUMENT after the null close, and each reader call since
    // was refused, so success here comes from closing the reader.
    EXPECT_EQ(LastReaderResult, ZIPRESULT_OK);
    // Read back only after the writer is closed, since a ZIP file's central directory is written
    // at its end.
    ziptest::ReaderHandle back((dir / "w.zip").string());
    ASSERT_NE(back.handle, nullptr);
    ASSERT_EQ(ZipReader::GetEntry(back.handle, 0, &info), ZIPRESULT_OK);
    EXPECT_EQ(info.name, "x/");
}
