// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipAttributes.h"

#include <sys/stat.h>

namespace zipdetail {

namespace {

constexpr std::uint32_t UNIX_DIRECTORY = 0x40000000;  // S_IFDIR << 16
constexpr std::uint32_t UNIX_REGULAR = 0x80000000;  // S_IFREG << 16
constexpr std::uint32_t UNIX_OWNER_WRITE = 0x00800000;
constexpr mode_t PERMISSION_BITS = 0777;  // rwx of owner, group and others; never set-id or sticky

bool HostUsesDosAttributes(std::uint8_t host)
{
    // MS-DOS, Macintosh, NTFS and VFAT keep the attribute bits in the low byte.
    return host == 0 || host == 7 || host == 11 || host == 14;
}

}  // namespace

std::uint32_t AttributesFromExternal(std::uint8_t host, std::uint32_t external)
{
    if (HostUsesDosAttributes(host))
        return external &
            (ATTRIBUTE_READONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY | ATTRIBUTE_ARCHIVE);
    std::uint32_t attributes = ATTRIBUTE_ARCHIVE;
    if (external & UNIX_DIRECTORY)
        attributes |= ATTRIBUTE_DIRECTORY;
    if (!(external & UNIX_OWNER_WRITE))
        attributes |= ATTRIBUTE_READONLY;
    return attributes;
}

std::uint32_t ExternalFromFileMode(mode_t mode, bool hiddenName)
{
    const bool readOnly = !(mode & S_IWUSR);
    const bool directory = S_ISDIR(mode);
    std::uint32_t external = ATTRIBUTE_ARCHIVE;
    if (readOnly)
        external |= ATTRIBUTE_READONLY;
    if (hiddenName)
        external |= ATTRIBUTE_HIDDEN;
    if (directory)
        external |= ATTRIBUTE_DIRECTORY;
    external |= directory ? UNIX_DIRECTORY : UNIX_REGULAR;
    external |= static_cast<std::uint32_t>(mode & PERMISSION_BITS) << 16;
    return external;
}

std::uint32_t ExternalFromFolderMode(mode_t mode)
{
    return ATTRIBUTE_DIRECTORY | UNIX_DIRECTORY | static_cast<std::uint32_t>(mode & PERMISSION_BITS) << 16;
}

}  // namespace zipdetail
