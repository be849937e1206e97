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
    case METHOD_XZ:
    case METHOD_PPMD:
        return true;
    default:
        return false;
    }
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
    const std::uint8_t* block = nullptr;
    if (!encrypted || !FindExtraBlock(extra, extraSize, EXTRA_TAG_WINZIP_AES, &block, &size) || size < 7 ||
        block[2] != 'A' || block[3] != 'E')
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
