// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipCoding.h"

#include "WinZipAes.h"
#include "ZipFormat.h"

namespace zipdetail {

namespace {

bool IsDecodableMethod(std::uint16_t method)
{
    switch (method) {
    case METHOD_STORED:
    case METHOD_DEFLATED:
    case METHOD_DEFLATE64:
    case METHOD_BZIP2:
    case METHOD_LZMA:
    case METHOD_ZSTD:
    case METHOD_XZ: return true;
    default: return false;
    }
}

// The data of the first block with this tag, read only from within the field.
const std::uint8_t* FindExtraBlock(const std::uint8_t* extra, std::size_t extraSize, std::uint16_t tag,
                                   std::size_t* dataSize)
{
    std::size_t p = 0;
    while (p + 4 <= extraSize) {
        const std::size_t size = Get16(extra + p + 2);
        if (p + 4 + size > extraSize)
            return nullptr;
        if (Get16(extra + p) == tag) {
            *dataSize = size;
            return extra + p + 4;
        }
        p += 4 + size;
    }
    return nullptr;
}

}  // namespace

bool IsReadableMethod(std::uint16_t method)
{
    return IsDecodableMethod(method) || method == METHOD_WINZIP_AES;
}

bool ResolveCoding(std::uint16_t flags, std::uint16_t method, const std::uint8_t* extra, std::size_t extraSize,
                   EntryCoding* coding)
{
    *coding = EntryCoding{};
    const bool encrypted = flags & FLAG_ENCRYPTED;
    if (method != METHOD_WINZIP_AES) {
        coding->method = method;
        coding->traditional = encrypted;
        return IsDecodableMethod(method);
    }
    // Version (1 or 2), vendor "AE", strength, then the real method.
    std::size_t size = 0;
    const std::uint8_t* block = FindExtraBlock(extra, extraSize, EXTRA_TAG_WINZIP_AES, &size);
    if (!encrypted || !block || size < 7 || block[2] != 'A' || block[3] != 'E')
        return false;
    const std::uint16_t version = Get16(block);
    if ((version != 1 && version != 2) || WinZipAes::SaltSize(block[4]) == 0)
        return false;
    coding->method = Get16(block + 5);
    coding->aesStrength = block[4];
    coding->checkCrc = version == 1;
    return IsDecodableMethod(coding->method);
}

}  // namespace zipdetail
