// SPDX-License-Identifier: GPL-3.0-or-later
// LZMA and xz entries through liblzma. Both dictionaries are declared by the
// data, so both are weighed against the memory limit before any is allocated.
#include "EntryDecoder.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zipdetail {

namespace {

// Shared by both: one lzma_stream, ended with its owner.
class LiblzmaDecoder : public EntryDecoder {
public:
    LiblzmaDecoder() = default;
    ~LiblzmaDecoder() override { lzma_end(&m_stream); }
    LiblzmaDecoder(const LiblzmaDecoder&) = delete;
    LiblzmaDecoder& operator=(const LiblzmaDecoder&) = delete;

protected:
    Status Run(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced)
    {
        m_stream.next_in = in;
        m_stream.avail_in = inSize;
        m_stream.next_out = out;
        m_stream.avail_out = outSize;
        const lzma_ret status = lzma_code(&m_stream, LZMA_RUN);
        *consumed += inSize - m_stream.avail_in;
        *produced += outSize - m_stream.avail_out;
        switch (status) {
        case LZMA_OK:
        case LZMA_BUF_ERROR:
            return Status::Progress;
        case LZMA_STREAM_END:
            return Status::End;
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            return Status::TooLarge;
        default:
            return Status::Error;
        }
    }

    lzma_stream m_stream = LZMA_STREAM_INIT;
};

// LZMA as ZIP stores it: two bytes of version, two of properties size (5), the
// five properties, then raw LZMA1. Flag bit 1 tells whether an end marker
// follows the data; the size from the directory is known either way, and the
// decoder accepts the marker exactly there, so the flag need not be trusted.
class LzmaDecoder final : public LiblzmaDecoder {
public:
    explicit LzmaDecoder(const DecoderLimits& limits) : m_limits(limits) {}

    Status Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced) override
    {
        *consumed = *produced = 0;
        if (m_headerHave < m_header.size()) {
            const std::size_t take = std::min(inSize, m_header.size() - m_headerHave);
            std::copy_n(in, take, m_header.begin() + static_cast<std::ptrdiff_t>(m_headerHave));
            m_headerHave += take;
            *consumed = take;
            in += take;
            inSize -= take;
            if (m_headerHave < m_header.size())
                return Status::Progress;
            const Status started = Start();
            if (started != Status::Progress)
                return started;
        }
        return Run(in, inSize, consumed, out, outSize, produced);
    }

private:
    Status Start()
    {
        constexpr std::size_t PROPERTIES_SIZE = 5;
        if (m_header[2] != PROPERTIES_SIZE || m_header[3] != 0)
            return Status::Error;
        lzma_filter filter{LZMA_FILTER_LZMA1, nullptr};
        if (lzma_properties_decode(&filter, nullptr, m_header.data() + 4, PROPERTIES_SIZE) != LZMA_OK)
            return Status::Error;
        auto* options = static_cast<lzma_options_lzma*>(filter.options);
        // Matches never reach further back than the data's own start.
        const std::uint64_t needed = std::max<std::uint64_t>(m_limits.uncompressedSize, LZMA_DICT_SIZE_MIN);
        options->dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(options->dict_size, needed));
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        lzma_set_ext_size(*options, m_limits.uncompressedSize);
        const std::array<lzma_filter, 2> filters = {lzma_filter{LZMA_FILTER_LZMA1EXT, options},
            lzma_filter{LZMA_VLI_UNKNOWN, nullptr}};
        Status result = Status::Progress;
        if (lzma_raw_decoder_memusage(filters.data()) > m_limits.memoryLimit)
            result = Status::TooLarge;
        else if (lzma_raw_decoder(&m_stream, filters.data()) != LZMA_OK)
            result = Status::Error;
        std::free(options);  // allocated by lzma_properties_decode with the default allocator
        return result;
    }

    DecoderLimits m_limits;
    std::array<std::uint8_t, 9> m_header{};
    std::size_t m_headerHave = 0;
};

// An xz stream; its own check is verified by the library as well.
class XzDecoder final : public LiblzmaDecoder {
public:
    explicit XzDecoder(const DecoderLimits& limits)
    {
        m_ready = lzma_stream_decoder(&m_stream, limits.memoryLimit, 0) == LZMA_OK;
    }

    Status Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced) override
    {
        *consumed = *produced = 0;
        if (!m_ready)
            return Status::Error;
        return Run(in, inSize, consumed, out, outSize, produced);
    }

private:
    bool m_ready = false;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeLzmaDecoder(const DecoderLimits& limits)
{
    return std::make_unique<LzmaDecoder>(limits);
}

std::unique_ptr<EntryDecoder> MakeXzDecoder(const DecoderLimits& limits)
{
    return std::make_unique<XzDecoder>(limits);
}

}  // namespace zipdetail
