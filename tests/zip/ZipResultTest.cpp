// SPDX-License-Identifier: GPL-3.0-or-later
// Result texts, the last-result variables and the handle checks shared by
// the reader and the writer.
#include "TestSupport.h"
#include "ZipTestHelpers.h"
#include "ZipWriter.h"

#include <algorithm>
#include <iterator>

using namespace testsupport;

// Each row of the table once, through the two lookups; the texts themselves
// are the table's, checked where the jobs give them.
TEST(ZipResultTexts, EveryNamedCodeHasOneRowAndItsTexts)
{
    const ZipResult named[] = {ZIPRESULT_OK, ZIPRESULT_LAST, ZIPRESULT_OPEN_FAILED, ZIPRESULT_NO_MEMORY,
                               ZIPRESULT_WRITE_FAILED, ZIPRESULT_MORE, ZIPRESULT_CORRUPT, ZIPRESULT_READ_FAILED,
                               ZIPRESULT_BAD_PASSWORD, ZIPRESULT_BAD_ARGUMENT, ZIPRESULT_AFTER_FAILURE,
                               ZIPRESULT_WRONG_MODE, ZIPRESULT_SEEK_FAILED, ZIPRESULT_CODEC_FAILED};
    ASSERT_EQ(ZipResultTexts().size(), std::size(named));
    for (ZipResult code : named) {
        SCOPED_TRACE(code);
        const auto rows = std::count_if(ZipResultTexts().begin(), ZipResultTexts().end(),
                                        [&](const ZipResultText& row) { return row.code == code; });
        EXPECT_EQ(rows, 1);
    }
    LastWriterResult = ZIPRESULT_OK;
    for (const ZipResultText& row : ZipResultTexts()) {
        SCOPED_TRACE(row.code);
        const char* unpack = ZipUnpackLine(row.code);
        EXPECT_EQ(unpack ? std::string(unpack) : "", row.unpackLine ? std::string(row.unpackLine) : "");
        if (row.code != ZIPRESULT_LAST) {
            EXPECT_EQ(DescribeZipResult(row.code), row.description);
            EXPECT_NE(DescribeZipResult(row.code), ziptext::kUnknownCode) << "a code of ours is no unknown code";
        }
    }
    // Values that are no code of the library.
    for (ZipResult other : {ZipResult{0x2}, ZipResult{0x100}, ZipResult{0x3000000}, ZipResult{0xFFFFFFFF}}) {
        EXPECT_EQ(DescribeZipResult(other), ziptext::kUnknownCode) << other;
        EXPECT_STREQ(ZipUnpackLine(other), ziptext::kUnzipFailed) << other;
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

    LastWriterResult = ZIPRESULT_OK;
    EXPECT_EQ(CloseZipHandle(nullptr), ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(LastReaderResult, ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(LastWriterResult, ZIPRESULT_OK);

    ZipEntryInfo info;
    info.name = "untouched";
    std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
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
    EXPECT_EQ(LastReaderResult, ZIPRESULT_OK);
    ziptest::ReaderHandle back((dir / "w.zip").string());
    ASSERT_NE(back.handle, nullptr);
    ASSERT_EQ(ZipReader::GetEntry(back.handle, 0, &info), ZIPRESULT_OK);
    EXPECT_EQ(info.name, "x/");
}
