// SPDX-License-Identifier: GPL-3.0-or-later
// Raw DEFLATE decoding and CRC-32 for entry data: ISA-L where the build has it
// (about 1.5 times zlib's speed here), zlib otherwise. One inflater serves every
// entry of a reader; Reset starts the next stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zipdetail {

class ZipInflater {
public:
    enum class Status {
        Progress,  // consumed or produced what it could; call again with more input or room
        End,  // the stream's final block is complete
        Error,  // not a valid DEFLATE stream (see LastError)
    };

    ZipInflater();
    ~ZipInflater();
    ZipInflater(const ZipInflater&) = delete;
    ZipInflater& operator=(const ZipInflater&) = delete;

    // Ready for a new stream; false when the codec cannot be set up.
    bool Reset();
    // Decodes from in[0..inSize) into out[0..outSize); reports what was used.
    Status Inflate(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced);
    // The codec's own status code of the last failure.
    int LastError() const { return m_lastError; }

private:
    struct Codec;
    std::unique_ptr<Codec> m_codec;
    int m_lastError = 0;
};

// The ZIP CRC-32 (polynomial 0xEDB88320), continued from `crc`.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace zipdetail
