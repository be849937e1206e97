// SPDX-License-Identifier: GPL-3.0-or-later
// File attributes as the archive stores them ("external attributes") and as
// the reader reports them (the Windows attribute bits of ZipEntryInfo).
#pragma once

#include <cstdint>

#include <sys/types.h>

namespace zipdetail {

inline constexpr std::uint32_t ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t ATTRIBUTE_SYSTEM = 0x04;
inline constexpr std::uint32_t ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t ATTRIBUTE_ARCHIVE = 0x20;

// A folder entry with no folder to look at: directory type with owner rwx, and the directory bit.
inline constexpr std::uint32_t FOLDER_EXTERNAL_ATTRIBUTES = 0x41C00010;

// The attribute bits of an entry, read by the conventions of the host that made it.
std::uint32_t AttributesFromExternal(std::uint8_t host, std::uint32_t external);

// External attributes for a file source with this mode: the attribute bits in
// the low byte, the file type and the rwx bits of owner, group and others in
// the high 16 bits. Linux has no hidden attribute, so a leading "." in the name
// stands for it.
std::uint32_t ExternalFromFileMode(mode_t mode, bool hiddenName);
// External attributes for a folder source with this mode: the directory bit in
// the low byte, the directory type and the folder's rwx bits in the high 16 bits.
std::uint32_t ExternalFromFolderMode(mode_t mode);

}  // namespace zipdetail
