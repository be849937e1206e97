// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeaderRecord.h"

#include <cstring>

#include "DosTime.h"
#include "TextCoding.h"

namespace rarengine {
namespace {

enum { kHashNone = 0, kHashCrc32 = 1, kHashBlake2 = 2 };

}  // namespace

void FillEntryHeader(const ArchiveEntry& entry, const std::string& volumePath, RarEntryHeader& header)
{
    char* const cmtBuf = header.CmtBuf;
    const unsigned cmtBufSize = header.CmtBufSize;
    wchar_t* const redirName = header.RedirName;
    const unsigned redirNameSize = header.RedirNameSize;
    std::memset(&header, 0, sizeof header);
    header.CmtBuf = cmtBuf;
    header.CmtBufSize = cmtBufSize;
    header.RedirName = redirName;
    header.RedirNameSize = redirNameSize;

    CopyTextField(volumePath, header.ArcName, sizeof header.ArcName);
    Utf8ToWide(volumePath, header.ArcNameW, sizeof header.ArcNameW / sizeof(wchar_t));
    CopyTextField(entry.name, header.FileName, sizeof header.FileName);
    Utf8ToWide(entry.name, header.FileNameW, sizeof header.FileNameW / sizeof(wchar_t));

    auto flag = [](bool set, unsigned value) { return set ? value : 0u; };
    header.Flags = flag(entry.splitBefore, RHDF_SPLITBEFORE) | flag(entry.splitAfter, RHDF_SPLITAFTER) |
        flag(entry.encrypted, RHDF_ENCRYPTED) | flag(entry.solid, RHDF_SOLID) | flag(entry.directory, RHDF_DIRECTORY);
    header.PackSize = static_cast<unsigned>(entry.packSize);
    header.PackSizeHigh = static_cast<unsigned>(entry.packSize >> 32);
    header.UnpSize = static_cast<unsigned>(entry.unpSize);
    header.UnpSizeHigh = static_cast<unsigned>(entry.unpSize >> 32);
    header.HostOS = entry.hostOs;
    header.FileCRC = entry.hasCrc ? entry.crc : 0;
    header.FileTime = entry.dosTime;
    header.UnpVer = entry.unpVer;
    header.Method = entry.apiMethod;
    header.FileAttr = entry.attributes;
    const std::uint64_t dictionaryKiB = entry.dictionarySize / 1024;
    header.DictSize = dictionaryKiB > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(dictionaryKiB);
    if (entry.hasBlake2) {
        header.HashType = kHashBlake2;
        std::memcpy(header.Hash, entry.blake2.data(), sizeof header.Hash);
    } else if (entry.hasCrc) {
        header.HashType = kHashCrc32;
    } else {
        header.HashType = kHashNone;
    }
    header.RedirType = static_cast<unsigned>(entry.redirection);
    if (redirName && redirNameSize > 0) {
        Utf8ToWide(entry.linkTargetInData ? std::string() : entry.redirTarget, redirName, redirNameSize);
    }
    header.DirTarget = entry.redirDirectory ? 1 : 0;
    if (entry.hasMtime) {
        const std::uint64_t fileTime = UnixToFileTime(entry.mtime, entry.mtimeNs);
        header.MtimeLow = static_cast<unsigned>(fileTime);
        header.MtimeHigh = static_cast<unsigned>(fileTime >> 32);
    }
}

}  // namespace rarengine
