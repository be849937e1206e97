// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipInflater.h"

#include <algorithm>
#include <limits>

#ifdef STAVEMERE_HAVE_ISAL
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#else
#include "ZlibStream.h"
#endif

namespace zipdetail {

namespace {

// Both codecs take 32-bit lengths; larger spans are fed in pieces by the callers' loops.
constexpr std::size_t MAX_SPAN = std::numeric_limits<std::uint32_t>::max();

}  // namespace

#ifdef STAVEMERE_HAVE_ISAL

struct ZipInflater::Codec {
    inflate_state state;
};

ZipInflater::ZipInflater() = default;
ZipInflater::~ZipInflater() = default;

bool ZipInflater::Reset()
{
    if (!m_codec)
        m_codec = std::make_unique<Codec>();
    isal_inflate_init(&m_codec->state);
    m_codec->state.crc_flag = ISAL_DEFLATE;  // raw stream; the CRC is checked by the caller
    return true;
}

ZipInflater::Status ZipInflater::Inflate(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed,
    std::uint8_t* out, std::size_t outSize, std::size_t* produced)
{
    inflate_state& s = m_codec->state;
    s.next_in = const_cast<std::uint8_t*>(in);
    s.avail_in = static_cast<std::uint32_t>(std::min(inSize, MAX_SPAN));
    s.next_out = out;
    s.avail_out = static_cast<std::uint32_t>(std::min(outSize, MAX_SPAN));
    const std::uint32_t inGiven = s.avail_in, outGiven = s.avail_out;
    const int status = isal_inflate(&s);
    *consumed = inGiven - s.avail_in;
    *produced = outGiven - s.avail_out;
    if (status < 0) {
        m_lastError = status;
        return Status::Error;
    }
    return s.block_state == ISAL_BLOCK_FINISH ? Status::End : Status::Progress;
}

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const std::size_t n = std::min(size, MAX_SPAN);
        crc = crc32_gzip_refl(crc, const_cast<std::uint8_t*>(data), n);
        data += n;
        size -= n;
    }
    return crc;
}

#else

struct ZipInflater::Codec {
    InflateCodec zlib;
};

ZipInflater::ZipInflater() = default;
ZipInflater::~ZipInflater() = default;

bool ZipInflater::Reset()
{
    if (m_codec) {
        const int status = inflateReset(m_codec->zlib.Stream());
        m_lastError = status;
        return status == Z_OK;
    }
    auto codec = std::make_unique<Codec>();
    const int status = inflateInit2(codec->zlib.Stream(), -MAX_WBITS);
    if (status != Z_OK) {
        m_lastError = status;
        return false;
    }
    codec->zlib.MarkReady();
    m_codec = std::move(codec);
    return true;
}

ZipInflater::Status ZipInflater::Inflate(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed,
    std::uint8_t* out, std::size_t outSize, std::size_t* produced)
{
    z_stream* z = m_codec->zlib.Stream();
    z->next_in = const_cast<Bytef*>(in);
    z->avail_in = static_cast<uInt>(std::min(inSize, MAX_SPAN));
    z->next_out = out;
    z->avail_out = static_cast<uInt>(std::min(outSize, MAX_SPAN));
    const uInt inGiven = z->avail_in, outGiven = z->avail_out;
    const int status = inflate(z, Z_NO_FLUSH);
    *consumed = inGiven - z->avail_in;
    *produced = outGiven - z->avail_out;
    if (status == Z_STREAM_END)
        return Status::End;
    if (status == Z_OK || status == Z_BUF_ERROR)
        return Status::Progress;
    m_lastError = status;
    return Status::Error;
}

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

#endif

}  // namespace zipdetail
