// SPDX-License-Identifier: GPL-3.0-or-later
// Every line the 7z, tar and single-file jobs give, written once. A line that
// names an entry or a file is its text followed by the name as ShownName shows it.
#pragma once

#include "ShownNames.h"

#include <string>

namespace archivetext {
inline constexpr const char* kNot7z = "The file is not a 7z archive, or it is damaged";
inline constexpr const char* kNotTar = "The file is not a tar archive, or it is damaged";
inline constexpr const char* kNotCompressed = "The file is not compressed as its name says, or it is damaged";
// libarchive reads neither encrypted data nor encrypted headers.
inline constexpr const char* kEncrypted = "The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked";
inline constexpr const char* kDamaged = "The archive is damaged";
inline constexpr const char* kDamagedAt = "The archive is damaged at: ";  // the entry being read
inline constexpr const char* kDamagedFile = "The compressed file is damaged";
inline constexpr const char* kUnsafePath = "Unsafe path in archive: ";
inline constexpr const char* kHardLinkSkipped = "Hard link to a file not unpacked here, skipped: ";
inline constexpr const char* kDeviceSkipped = "Device skipped: ";
inline constexpr const char* kFifoSkipped = "FIFO skipped: ";
inline constexpr const char* kSocketSkipped = "Socket skipped: ";
inline constexpr const char* kCreateFailed = "Unable to create: ";
inline constexpr const char* kWriteFailed = "Error writing to file: ";
inline constexpr const char* kNoMemory = "Failed to allocate memory";

// The line's text followed by the name as it may be shown inside a line.
inline std::string Line(const char* text, const std::string& name)
{
    return text + entrynames::ShownName(name);
}
}  // namespace archivetext
