// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipResult.h"

#include "ZipFailureCause.h"

ZipResult LastReaderResult = ZIPRESULT_OK;
ZipResult LastWriterResult = ZIPRESULT_OK;

namespace {
int g_lastErrno = 0;
int g_lastZlibStatus = 0;
}  // namespace

int ZipLastErrno()
{
    return g_lastErrno;
}

int ZipLastZlibStatus()
{
    return g_lastZlibStatus;
}

namespace zipdetail {

void ClearFailureCause()
{
    g_lastErrno = 0;
    g_lastZlibStatus = 0;
}

void NoteOsError(int error)
{
    // The first cause is the one that explains the result; later ones are fallout.
    if (g_lastErrno == 0)
        g_lastErrno = error;
}

void NoteZlibStatus(int status)
{
    if (g_lastZlibStatus == 0)
        g_lastZlibStatus = status;
}

}  // namespace zipdetail

namespace {
using namespace ziptext;
// ZIPRESULT_LAST is no result of its own: DescribeZipResult reads it as the writer's last.
constexpr ZipResultText kTexts[] = {
    {ZIPRESULT_OK, nullptr, kSuccess},
    {ZIPRESULT_LAST, nullptr, nullptr},
    {ZIPRESULT_OPEN_FAILED, kOpenFailed, kOpenFailed},
    {ZIPRESULT_NO_MEMORY, kNoMemory, kNoMemory},
    {ZIPRESULT_WRITE_FAILED, kWriteFailed, kWriteFailed},
    {ZIPRESULT_MORE, nullptr, kCreateFailed},
    {ZIPRESULT_CORRUPT, kCorrupt, kCorrupt},
    {ZIPRESULT_READ_FAILED, kReadFailed, kReadFailed},
    // The unpacking job asks for the password instead of reporting this one.
    {ZIPRESULT_BAD_PASSWORD, kUnzipFailed, kUnzipFailed},
    {ZIPRESULT_BAD_ARGUMENT, kUnzipFailed, kCreateFailed},
    {ZIPRESULT_AFTER_FAILURE, kUnzipFailed, kCreateFailed},
    {ZIPRESULT_WRONG_MODE, kUnzipFailed, kCreateFailed},
    {ZIPRESULT_SEEK_FAILED, kUnzipFailed, kCreateFailed},
    {ZIPRESULT_CODEC_FAILED, kUnzipFailed, kCreateFailed},
};

const ZipResultText* RowOf(ZipResult code)
{
    for (const ZipResultText& row : kTexts)
        if (row.code == code)
            return &row;
    return nullptr;
}
}  // namespace

std::span<const ZipResultText> ZipResultTexts()
{
    return kTexts;
}

std::string DescribeZipResult(ZipResult code)
{
    if (code == ZIPRESULT_LAST)
        code = LastWriterResult;
    const ZipResultText* row = RowOf(code);
    return row && row->description ? row->description : ziptext::kUnknownCode;
}

const char* ZipUnpackLine(ZipResult code)
{
    const ZipResultText* row = RowOf(code);
    return row ? row->unpackLine : ziptext::kUnzipFailed;
}
