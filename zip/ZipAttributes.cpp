// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipAttributes.h"

#include <sys/stat.h>

namespace zipdetail {

namespace {

constexpr std::uint32_t UNIX_DIRECTORY = 0x40000000;  // S_IFDIR << 16
constexpr std::uint32_t UNIX_REGULAR = 0x80000000;    // S_IFREG << 16
constexpr std::uint32_t UNIX_OWNER_READ = 0x01000000;
constexpr std::uint32_t UNIX_OWNER_WRITE = 0x00800000;
constexpr std::uint32_t UNIX_OWNER_EXECUTE = 0x00400000;

bool HostUsesDosAttributes(std::uint8_t host)
{
    // MS-DOS, Macintosh, NTFS and VFAT keep the attribute bits in the low byte.
    return host == 0 || host == 7 || host == 11 || host == 14;
}

}  // namespace

std::uint32_t AttributesFromExternal(std::uint8_t host, std::uint32_t external)
{
    if (HostUsesDosAttributes(host))
        return external & (ATTRIBUTE_READONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY | ATTRIBUTE_ARCHIVE);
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
    external |= UNIX_OWNER_READ;
    if (!readOnly)
        external |= UNIX_OWNER_WRITE;
    if (mode & S_IXUSR)
        external |= UNIX_OWNER_EXECUTE;
    return external;
}

}  // namespace zipdetail
