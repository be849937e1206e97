// SPDX-License-Identifier: GPL-3.0-or-later
// What the reader knows about one entry (or one part of an entry split
// across volumes), in a form common to RAR 1.5-4.x and RAR 5.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace rarengine {

enum class ArchiveFormat { Rar4, Rar5 };

// How an entry's data (or the headers) is encrypted, and the parameters the
// key derivation needs. Kept whole so decryption can be added without
// another pass over the headers.
enum class EncryptionScheme {
    None,
    Rar13,  // RAR 1.3 archives
    Rar15,  // RAR 1.5
    Rar20,  // RAR 2.x own cipher
    Rar3Aes,  // RAR 2.9-4.x: AES-128, SHA-1 based key from password and 8-byte salt
    Rar5Aes,  // RAR 5: AES-256-CBC, PBKDF2-HMAC-SHA256 key
};

struct EncryptionParams {
    EncryptionScheme scheme = EncryptionScheme::None;
    std::uint8_t kdfLog2 = 0;  // RAR 5: 2^kdfLog2 PBKDF2 iterations
    std::array<std::uint8_t, 16> salt{};  // RAR 5: 16 bytes; RAR 3/4: 8 bytes
    std::size_t saltSize = 0;  // 0: no salt stored
    std::array<std::uint8_t, 16> iv{};  // RAR 5 entries: the data's initialisation vector
    bool hasCheck = false;  // RAR 5: password check value present
    std::array<std::uint8_t, 12> check{};  // 8 bytes of check value, 4 of its checksum
    bool tweakedChecksums = false;  // RAR 5: CRC and BLAKE2 stored as keyed MACs
};

// RAR 5 redirection types; RAR 1.5-4.x Unix links are reported as UnixSymlink.
enum class Redirection : std::uint32_t {
    None = 0,
    UnixSymlink = 1,
    WindowsSymlink = 2,
    Junction = 3,
    HardLink = 4,
    FileCopy = 5,
};

struct ArchiveEntry {
    std::string name;  // UTF-8, "/" as separator, as stored (not yet sanitised)
    std::uint64_t packSize = 0;  // packed bytes of this part
    std::uint64_t unpSize = 0;  // unpacked size of the whole entry
    bool unpSizeKnown = true;
    bool splitBefore = false;
    bool splitAfter = false;
    bool solid = false;  // continues the previous entry's decoder state
    bool directory = false;
    bool encrypted = false;
    std::uint32_t hostOs = 0;  // as the entry header reports it (RAR_HOST_*)
    bool unixHost = false;
    std::uint32_t attributes = 0;  // Windows attributes or Unix mode, by host
    bool hasCrc = false;
    std::uint32_t crc = 0;  // of the whole entry, or of this part's packed data when split after
    bool hasBlake2 = false;
    std::array<std::uint8_t, 32> blake2{};
    std::uint32_t dosTime = 0;  // local DOS time for the entry header
    bool hasMtime = false;
    std::int64_t mtime = 0;  // Unix seconds
    std::uint32_t mtimeNs = 0;
    std::uint32_t unpVer = 0;  // the header's version field as reported
    int algorithm = 0;  // decoder version (15, 20, 26, 29, 36, 50, 70); 0: unknown
    int method = 0;  // 0 stored, 1-5 compressed, -1 unknown
    std::uint32_t apiMethod = 0x30;  // 0x30 + method
    std::uint64_t dictionarySize = 0;
    Redirection redirection = Redirection::None;
    std::string redirTarget;  // UTF-8
    bool redirDirectory = false;
    bool linkTargetInData = false;  // RAR 1.5-4.x Unix link: the data is the target text
    bool olderVersion = false;  // an earlier version of a file kept beside the current one
    EncryptionParams encryption;
};

}  // namespace rarengine
