// SPDX-License-Identifier: GPL-3.0-or-later
// bzip2 entries through libbz2. Its largest block needs under 4 MB, so no
// memory check is made beyond the library's own.
#include "EntryDecoder.h"

#include <bzlib.h>

#include <algorithm>
#include <limits>

namespace zipdetail {

namespace {

// Feeds caller-supplied spans to libbz2 and reports how much input was used and output written.
// The library counts in unsigned int, so a longer span is cut to this limit and the consumed and
// produced counts tell the caller where to resume. Stream state lives in the decoder between
// calls.
constexpr std::size_t MAX_SPAN = std::numeric_limits<unsigned int>::max();

class Bzip2Decoder final : public EntryDecoder {
public:
    Bzip2Decoder() { m_ready = BZ2_bzDecompressInit(&m_stream, 0, 0) == BZ_OK; }
    ~Bzip2Decoder() override
    {
        if (m_ready)
            BZ2_bzDecompressEnd(&m_stream);
    }
    // libbz2's state points back to the bz_stream it was opened with, so a copy could not take
    // over the stream.
    Bzip2Decoder(const Bzip2Decoder&) = delete;
    Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

    Status Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced) override
    {
        *consumed = *produced = 0;
        if (!m_ready)
            return Status::Error;
        // Once the stream has ended, libbz2 must not be asked to decompress again, so later calls
        // report End with zero counts.
        if (m_ended)
            return Status::End;
        const auto inGiven = static_cast<unsigned int>(std::min(inSize, MAX_SPAN));
        const auto outGiven = static_cast<unsigned int>(std::min(outSize, MAX_SPAN));
        m_stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
        m_stream.avail_in = inGiven;
        m_stream.next_out = reinterpret_cast<char*>(out);
        m_stream.avail_out = outGiven;
        const int status = BZ2_bzDecompress(&m_stream);
        *consumed = inGiven - m_stream.avail_in;
        *produced = outGiven - m_stream.avail_out;
        if (status == BZ_STREAM_END) {
            m_ended = true;
            return Status::End;
        }
        if (status == BZ_MEM_ERROR)
            return Status::TooLarge;
        return status == BZ_OK ? Status::Progress : Status::Error;
    }

private:
    // Zeroed so that libbz2 sees null allocator hooks and uses its default ones.
    bz_stream m_stream{};
    bool m_ready = false;
    bool m_ended = false;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeBzip2Decoder()
{
    return std::make_unique<Bzip2Decoder>();
}

}  // namespace zipdetail
