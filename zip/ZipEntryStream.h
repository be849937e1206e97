// SPDX-License-Identifier: GPL-3.0-or-later
// The data of one entry on its way out: stored bytes copied or inflated,
// decrypted when the entry is encrypted, checked against its CRC-32 and sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "FileWindow.h"
#include "TraditionalCipher.h"
#include "ZipInflater.h"
#include "ZipResult.h"

namespace zipdetail {

struct EntryStreamSetup {
    std::uint16_t method = 0;           // 0 stored, 8 deflated
    bool encrypted = false;
    std::uint8_t checkByte = 0;         // expected last byte of the encryption header
    std::uint32_t expectedCrc = 0;
    std::uint64_t dataPosition = 0;     // file position of the first stored byte
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
};

class ZipEntryStream {
public:
    // The inflater and its output buffer (used for deflated entries) are the
    // reader's, shared by its entries. Inflating in runs as large as that buffer
    // lets the codec write in place instead of through its own history copies.
    ZipEntryStream(FileWindow& window, ZipInflater& inflater, std::span<std::uint8_t> inflated,
                   const EntryStreamSetup& setup, std::string_view password);
    // Readies the inflater; false when the codec cannot be set up.
    bool Start();
    ZipEntryStream(const ZipEntryStream&) = delete;
    ZipEntryStream& operator=(const ZipEntryStream&) = delete;

    // Fills `out` (chunkSize bytes) with the next data. ZIPRESULT_MORE: a full chunk
    // and more follows; ZIPRESULT_OK: the entry ends with these `*produced` bytes and
    // checked out; anything else is a failure and the bytes are not to be used.
    ZipResult Read(std::uint8_t* out, std::size_t chunkSize, std::size_t* produced);

private:
    bool Refill();
    ZipResult DataFailure(ZipResult code) const;
    ZipResult Inflate(std::uint8_t* out, std::size_t space, std::size_t* produced);
    ZipResult FinishEntry();
    ZipResult DrainInflater();

    FileWindow& m_window;
    ZipInflater& m_inflater;
    std::span<std::uint8_t> m_inflated;  // inflated bytes not yet handed out: [m_inflatedPos, m_inflatedEnd)
    std::size_t m_inflatedPos = 0;
    std::size_t m_inflatedEnd = 0;
    EntryStreamSetup m_setup;
    std::optional<TraditionalCipher> m_cipher;
    std::unique_ptr<std::uint8_t[]> m_decrypted;  // encrypted input is decrypted here, never in the shared window

    const std::uint8_t* m_inNext = nullptr;
    std::size_t m_inAvailable = 0;
    std::uint64_t m_dataPosition;
    std::uint32_t m_compressedLeft;
    std::uint32_t m_uncompressedLeft;  // still to hand out
    std::uint32_t m_inflateLeft;       // still to come out of the inflater
    std::uint32_t m_crc = 0;
    std::size_t m_headerLeft;
    bool m_streamEnded = false;
    std::optional<ZipResult> m_finish;  // outcome of the end-of-entry checks, once made
};

}  // namespace zipdetail
