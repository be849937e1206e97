// SPDX-License-Identifier: GPL-3.0-or-later
// The data of one entry on its way out: stored bytes copied or decoded,
// decrypted when the entry is encrypted, checked against its CRC-32, its
// authentication code and its sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "EntryDecoder.h"
#include "FileWindow.h"
#include "TraditionalCipher.h"
#include "WinZipAes.h"
#include "ZipCoding.h"
#include "ZipInflater.h"
#include "ZipResult.h"

namespace zipdetail {

struct EntryStreamSetup {
    EntryCoding coding;
    std::uint8_t checkByte = 0;  // expected last byte of the traditional encryption header
    std::uint32_t expectedCrc = 0;
    std::uint64_t dataPosition = 0;  // file position of the first stored byte
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t memoryLimit = 0;  // what a decoder may allocate for its window
};

class ZipEntryStream {
public:
    // The inflater and its output buffer (used for every compressed entry) are the
    // reader's, shared by its entries. Decoding in runs as large as that buffer
    // lets the codec write in place instead of through its own history copies.
    ZipEntryStream(FileWindow& window, ZipInflater& inflater, std::span<std::uint8_t> inflated,
        const EntryStreamSetup& setup, std::string_view password);
    // Readies the decoder; ZIPRESULT_OK, or why the entry cannot be read.
    ZipResult Start();
    ZipEntryStream(const ZipEntryStream&) = delete;
    ZipEntryStream& operator=(const ZipEntryStream&) = delete;

    // Fills `out` (chunkSize bytes) with the next data. ZIPRESULT_MORE: a full chunk
    // and more follows; ZIPRESULT_OK: the entry ends with these `*produced` bytes and
    // checked out; anything else is a failure and the bytes are not to be used.
    ZipResult Read(std::uint8_t* out, std::size_t chunkSize, std::size_t* produced);

private:
    ZipResult Refill();
    ZipResult StartAes();
    ZipResult TakeInput();
    ZipResult Failure(ZipResult code);
    bool AuthenticationHolds();
    EntryDecoder::Status Step(std::uint8_t* out, std::size_t space, std::size_t* consumed, std::size_t* produced);
    ZipResult Decode(std::uint8_t* out, std::size_t space, std::size_t* produced);
    ZipResult FinishEntry();
    ZipResult DrainDecoder();

    FileWindow& m_window;
    ZipInflater& m_inflater;
    std::unique_ptr<EntryDecoder> m_decoder;  // every compression but deflate
    std::span<std::uint8_t> m_inflated;  // decoded bytes not yet handed out: [m_inflatedPos, m_inflatedEnd)
    std::size_t m_inflatedPos = 0;
    std::size_t m_inflatedEnd = 0;
    EntryStreamSetup m_setup;
    std::optional<TraditionalCipher> m_cipher;
    std::unique_ptr<WinZipAes> m_aes;
    std::string m_aesPassword;  // the keys are derived when the first data is needed
    std::uint64_t m_codePosition = 0;  // file position of the AES authentication code
    std::unique_ptr<std::uint8_t[]> m_decrypted;  // encrypted input is decrypted here, never in the shared window

    const std::uint8_t* m_inNext = nullptr;
    std::size_t m_inAvailable = 0;
    std::uint64_t m_dataPosition;
    std::uint64_t m_compressedLeft;
    std::uint64_t m_uncompressedLeft;  // still to hand out
    std::uint64_t m_inflateLeft;  // still to come out of the decoder
    std::uint32_t m_crc = 0;
    std::size_t m_headerLeft;
    bool m_streamEnded = false;
    std::optional<ZipResult> m_finish;  // outcome of the end-of-entry checks, once made
};

}  // namespace zipdetail
