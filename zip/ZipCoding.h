// SPDX-License-Identifier: GPL-3.0-or-later
// How an entry's data is coded: its compression method and its encryption,
// from the directory's method and flags and, for WinZip AES, the 0x9901 block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zipdetail {

struct EntryCoding {
    std::uint16_t method = 0;  // compression of the data inside any encryption
    bool traditional = false;  // traditional PKWARE encryption
    std::uint8_t aesStrength = 0;  // WinZip AES: 1, 2 or 3 (128, 192, 256 bits); 0 when not
    bool checkCrc = true;  // AE-2 stores no CRC; its authentication code stands for it
};

// A method this reader decodes, or the WinZip AES marker whose real method
// is found in the extra field.
bool IsReadableMethod(std::uint16_t method);

// Fills `coding` from the header's flags and method and its extra field;
// false when the entry is coded in a way this reader cannot undo.
bool ResolveCoding(std::uint16_t flags, std::uint16_t method, const std::uint8_t* extra, std::size_t extraSize,
    EntryCoding* coding);

}  // namespace zipdetail
