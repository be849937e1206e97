// SPDX-License-Identifier: GPL-3.0-or-later
// One block (header plus its data area) of either archive format, as the
// header walk sees it, and the archive-wide facts of a main header.
#pragma once

#include <cstdint>
#include <string>

#include "ArchiveEntry.h"

namespace rarengine {

enum class BlockStatus {
    Ok,
    EndOfData,  // the volume ends exactly here
    Broken,  // bad header CRC, impossible field, or the header is cut off
    Encrypted,  // the headers are encrypted and cannot be read without decryption
    ReadError,
};

enum class BlockKind {
    File,
    Service,  // comments, streams, recovery records, quick-open data: skipped
    End,
    Main,
    Encryption,  // RAR 5 archive encryption header: every later header is encrypted
    Other,  // old or unknown blocks, skipped by their size
};

struct Block {
    BlockKind kind = BlockKind::Other;
    ArchiveEntry entry;  // File and Service
    std::string serviceName;  // Service: "CMT", "QO", "RR", ...
    bool endNextVolume = false;  // End: another volume follows
    bool hasEndVolumeNumber = false;
    std::uint32_t endVolumeNumber = 0;
    std::uint64_t dataPos = 0;  // start of the data area
    std::uint64_t nextPos = 0;  // start of the next block
};

struct MainHeaderInfo {
    bool volume = false;
    bool solid = false;
    bool newNumbering = false;  // ".partN.rar" names (always in RAR 5)
    bool firstVolume = false;  // RAR 3+: this is the first volume
    bool hasVolumeNumber = false;
    std::uint64_t volumeNumber = 0;  // 0 for the first volume
    bool headersEncrypted = false;
    EncryptionParams headerEncryption;
    bool locked = false;
};

}  // namespace rarengine
