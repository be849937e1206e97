// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the archive reader and the decompressors: the reader hands
// a decoder the packed bytes of one entry (already joined across volumes and
// decrypted) and receives the unpacked bytes in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rarengine {

class PackedInput {
public:
    virtual ~PackedInput() = default;
    // Up to n bytes of the entry's packed data; 0 at its end; -1 on a read error.
    virtual std::ptrdiff_t Read(std::uint8_t* buf, std::size_t n) = 0;
};

class UnpackedOutput {
public:
    virtual ~UnpackedOutput() = default;
    // False stops decoding (cancel or a failed write).
    virtual bool Write(const std::uint8_t* data, std::size_t n) = 0;
};

enum class DecodeResult {
    Ok,  // exactly the requested number of bytes was produced
    DataError,  // the packed data is damaged or truncated
    Stopped,  // the output refused more data
    ReadError,  // the input reported a read error
    NoMemory,  // the dictionary could not be allocated
    TooLarge,  // the window or model asked for exceeds the memory limit; nothing was allocated for it
};

// How a decoder's work on one entry ended, before it is reported.
enum class DecodeStop { Ok, DataError, Output, NoMemory, TooLarge };

// The result to report for a stop; readError (the input failed) outranks it.
// Every ending but a clean one leaves the decoder's state unusable: broken is set.
inline DecodeResult ResultOfStop(DecodeStop stop, bool readError, bool& broken)
{
    if (readError) {
        broken = true;
        return DecodeResult::ReadError;
    }
    switch (stop) {
    case DecodeStop::Ok:
        return DecodeResult::Ok;
    case DecodeStop::DataError:
        broken = true;
        return DecodeResult::DataError;
    case DecodeStop::Output:
        broken = true;
        return DecodeResult::Stopped;
    case DecodeStop::TooLarge:
        broken = true;
        return DecodeResult::TooLarge;
    case DecodeStop::NoMemory:
        break;
    }
    broken = true;
    return DecodeResult::NoMemory;
}

class Decoder {
public:
    virtual ~Decoder() = default;
    // Unpacks one entry of unpackedSize bytes. With solid set, the state left by
    // the previous entry (window, tables, filters, models) carries over, as solid
    // archives require; otherwise the decoder starts fresh.
    virtual DecodeResult Decode(PackedInput& in, UnpackedOutput& out, std::uint64_t unpackedSize, bool solid) = 0;
};

// The most memory one window or model may take: half the physical memory, so a
// header cannot make the engine claim what the machine does not have.
std::uint64_t DecoderMemoryLimit();

// unpackVersion is the archive's algorithm number: 15 (RAR 1.5), 20 and 26 (RAR 2.x),
// 29 and 36 (RAR 2.9/3.x/4.x), 50 and 70 (RAR 5 formats). dictionarySize is in bytes
// and is taken only as the archive declares it. A window or model beyond
// memoryLimit is refused with TooLarge before it is allocated. Null for an unknown version.
std::unique_ptr<Decoder> MakeDecoder(int unpackVersion, std::uint64_t dictionarySize,
    std::uint64_t memoryLimit = DecoderMemoryLimit());

// One factory per family; MakeDecoder dispatches to them.
std::unique_ptr<Decoder> MakeRar5Decoder(std::uint64_t dictionarySize);
std::unique_ptr<Decoder> MakeRar29Decoder(std::uint64_t dictionarySize,
    std::uint64_t memoryLimit = DecoderMemoryLimit());
std::unique_ptr<Decoder> MakeRar20Decoder();
std::unique_ptr<Decoder> MakeRar15Decoder();

}  // namespace rarengine
