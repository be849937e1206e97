// SPDX-License-Identifier: GPL-3.0-or-later
// Decoders for the compression methods beyond deflate, behind one streaming
// interface: input and output in pieces of any size, memory bounded per method.
// Deflate itself stays on ZipInflater, whose path this does not touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zipdetail {

class EntryDecoder {
public:
    enum class Status {
        Progress,  // consumed or produced what it could; call again with more input or room
        End,  // the compressed stream is complete
        Error,  // not a valid stream of this method
        TooLarge,  // the stream needs more memory than an entry may take
    };

    virtual ~EntryDecoder() = default;
    // Decodes from in[0..inSize) into out[0..outSize); reports what was used.
    virtual Status Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced) = 0;
};

struct DecoderLimits {
    std::uint64_t uncompressedSize = 0;  // from the directory; a window never needs to be larger
    std::uint64_t memoryLimit = 0;  // bytes a decoder may allocate for its window or state
};

// A decoder for the method, or null when the method is not one of these.
std::unique_ptr<EntryDecoder> MakeEntryDecoder(std::uint16_t method, const DecoderLimits& limits);

std::unique_ptr<EntryDecoder> MakeDeflate64Decoder();
std::unique_ptr<EntryDecoder> MakeBzip2Decoder();
std::unique_ptr<EntryDecoder> MakeLzmaDecoder(const DecoderLimits& limits);
std::unique_ptr<EntryDecoder> MakeXzDecoder(const DecoderLimits& limits);
std::unique_ptr<EntryDecoder> MakeZstdDecoder(const DecoderLimits& limits);
std::unique_ptr<EntryDecoder> MakePpmdDecoder(const DecoderLimits& limits);

// For decoders that copy their input into a buffer of their own, so that they
// can stop between any two steps: moves the unread bytes [*pos, *end) to the
// front of the buffer and appends what fits of in; returns how much it took.
std::size_t RefillInput(std::uint8_t* buffer, std::size_t capacity, std::size_t* pos, std::size_t* end,
    const std::uint8_t* in, std::size_t inSize);

// The memory one entry's decoder may take: half the physical memory.
std::uint64_t EntryMemoryLimit();

}  // namespace zipdetail
