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

std::string DescribeZipResult(ZipResult code)
{
    if (code == ZIPRESULT_LAST)
        code = LastWriterResult;
    switch (code) {
    case 0x0:
        return "Success";
    case 0x200:
        return "Couldn't create/open file";
    case 0x300:
        return "Failed to allocate memory";
    case 0x400:
        return "Error writing to file";
    case 0x700:
        return "Zipfile is corrupt or not a zipfile";
    case 0x800:
        return "Error reading file";
    case 0x100:
    case 0x500:
    case 0x600:
    case 0x10000:
    case 0x20000:
    case 0x30000:
    case 0x40000:
    case 0x50000:
    case 0x60000:
    case 0x70000:
    case 0x80000:
    case 0x1000000:
    case 0x2000000:
    case 0x4000000:
    case 0x5000000:
        return "Failed to create ZIP file";
    default:
        return "Unknown zip result code";
    }
}
