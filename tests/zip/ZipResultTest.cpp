// SPDX-License-Identifier: GPL-3.0-or-later
// Result texts, the last-result variables and the handle checks shared by
// the reader and the writer.
#include "TestSupport.h"
#include "ZipTestHelpers.h"
#include "ZipWriter.h"

using namespace testsupport;

TEST(ZipResultTexts, EveryCodeHasItsText)
{
    const std::string failed = "Failed to create ZIP file", unknown = "Unknown zip result code";
    struct Row {
        ZipResult code;
        std::string text;
    };
    const Row rows[] = {
        {0x0, "Success"}, {0x200, "Couldn't create/open file"}, {0x300, "Failed to allocate memory"},
        {0x400, "Error writing to file"}, {0x700, "Zipfile is corrupt or not a zipfile"}, {0x800, "Error reading file"},
        {0x100, failed}, {0x500, failed}, {0x600, failed}, {0x10000, failed}, {0x20000, failed}, {0x30000, failed},
        {0x40000, failed}, {0x50000, failed}, {0x60000, failed}, {0x70000, failed}, {0x80000, failed},
        {0x1000000, failed}, {0x2000000, failed}, {0x4000000, failed}, {0x5000000, failed},
        {0x1000, unknown}, {0x3000000, unknown}, {0x2, unknown}, {0xFFFFFFFF, unknown},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DescribeZipResult(row.code), row.text) << std::hex << row.code;
}

TEST(ZipResultTexts, LastMeansTheWritersLastResult)
{
    TempDir dir;
    ZipHandle* h = ZipWriter::Create((dir / "a.zip").string(), nullptr);
    ASSERT_NE(h, nullptr);
    WriteFileBytes(dir / "f.txt", "data");
    ASSERT_EQ(ZipWriter::Add(h, "f.txt", (dir / "f.txt").c_str(), ZIPSOURCE_FILE), ZIPRESULT_OK);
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
    EXPECT_EQ(ZipWriter::Add(reader, "x/", nullptr, ZIPSOURCE_FOLDER), ZIPRESULT_WRONG_MODE);
    EXPECT_EQ(LastWriterResult, ZIPRESULT_WRONG_MODE);
    EXPECT_EQ(ZipWriter::Close(reader), ZIPRESULT_WRONG_MODE);
    for (ZipResult r : {ZipReader::GetEntry(nullptr, 0, &info), ZipReader::Extract(nullptr, 0, buffer.data()),
                        ZipReader::Close(nullptr)})
        EXPECT_EQ(r, ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(ZipWriter::Add(nullptr, "x/", nullptr, ZIPSOURCE_FOLDER), ZIPRESULT_BAD_ARGUMENT);
    EXPECT_EQ(ZipWriter::Close(nullptr), ZIPRESULT_BAD_ARGUMENT);

    // The writer still works after the refusals, and each close reaches its side.
    EXPECT_EQ(ZipWriter::Add(writer, "x/", nullptr, ZIPSOURCE_FOLDER), ZIPRESULT_OK);
    EXPECT_EQ(CloseZipHandle(writer), ZIPRESULT_OK);
    EXPECT_EQ(LastWriterResult, ZIPRESULT_OK);
    EXPECT_EQ(CloseZipHandle(reader), ZIPRESULT_OK);
    EXPECT_EQ(LastReaderResult, ZIPRESULT_OK);
    ziptest::ReaderHandle back((dir / "w.zip").string());
    ASSERT_NE(back.handle, nullptr);
    ASSERT_EQ(ZipReader::GetEntry(back.handle, 0, &info), ZIPRESULT_OK);
    EXPECT_EQ(info.name, "x/");
}
