// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipNames.h"

#include "Utf8.h"
#include "ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace zipdetail {

namespace {

// The Info-ZIP Unicode Path block: version 1, the CRC-32 of the name field it
// stands for, then the name in UTF-8. A CRC that does not match means the name
// field was changed by a tool that knew nothing of the block.
bool UnicodePathName(std::string_view stored, const std::uint8_t* extra, std::size_t extraSize, std::string* name)
{
    const std::uint8_t* block = nullptr;
    std::size_t size = 0;
    if (!FindExtraBlock(extra, extraSize, EXTRA_TAG_UNICODE_PATH, &block, &size) || size < 5 || block[0] != 1)
        return false;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
    if (Get32(block + 1) != crc)
        return false;
    std::string_view text(reinterpret_cast<const char*>(block + 5), size - 5);
    text = text.substr(0, text.find('\0'));
    if (text.empty() || !textcodes::IsValidUtf8(text))
        return false;
    *name = text;
    return true;
}

}  // namespace

std::string DecodeEntryName(std::string_view stored, const std::uint8_t* extra, std::size_t extraSize,
    textcodes::OemDecoder& oem)
{
    std::string name;
    if (UnicodePathName(stored, extra, extraSize, &name))
        return name;
    const std::size_t nul = stored.find('\0');
    if (nul != std::string_view::npos)
        stored = stored.substr(0, nul);
    // Many tools write UTF-8 without flag bit 11; a flagged name that is not UTF-8 is read as the others.
    if (textcodes::IsValidUtf8(stored))
        return std::string(stored);
    return oem.Decode(stored);
}

bool NeedsUtf8Flag(std::string_view name)
{
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && textcodes::IsValidUtf8(name);
}

std::string StoredEntryName(std::string_view path, bool folder)
{
    std::string name(path);
    std::replace(name.begin(), name.end(), '\\', '_');
    if (folder && name.ends_with('/'))
        name.pop_back();
    // Checked after the rewrite, on exactly the parts that will be stored.
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::string_view part =
            std::string_view(name).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return {};
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (folder)
        name += '/';
    return name;
}

}  // namespace zipdetail
