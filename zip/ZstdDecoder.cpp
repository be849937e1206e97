// SPDX-License-Identifier: GPL-3.0-or-later
// zstd entries through libzstd. The library's default refuses windows above
// 128 MiB; here the bound is the memory an entry may take instead (up to the
// largest window the library can decode).
#include "EntryDecoder.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <bit>

namespace zipdetail {

namespace {

struct DctxFree {
    void operator()(ZSTD_DCtx* ctx) const { ZSTD_freeDCtx(ctx); }
};

// The largest window exponent whose window fits the limit, within the library's bounds.
int WindowLogFor(std::uint64_t limit)
{
    const ZSTD_bounds bounds = ZSTD_dParam_getBounds(ZSTD_d_windowLogMax);
    const int fits = limit == 0 ? 0 : static_cast<int>(std::bit_width(limit)) - 1;
    if (fits < bounds.lowerBound)
        return bounds.lowerBound;
    return fits > bounds.upperBound ? bounds.upperBound : fits;
}

class ZstdDecoder final : public EntryDecoder {
public:
    explicit ZstdDecoder(const DecoderLimits& limits) : m_ctx(ZSTD_createDCtx())
    {
        m_ready = m_ctx &&
            !ZSTD_isError(ZSTD_DCtx_setParameter(m_ctx.get(), ZSTD_d_windowLogMax, WindowLogFor(limits.memoryLimit)));
    }

    Status Decode(const std::uint8_t* in, std::size_t inSize, std::size_t* consumed, std::uint8_t* out,
        std::size_t outSize, std::size_t* produced) override
    {
        *consumed = *produced = 0;
        if (!m_ready)
            return Status::Error;
        if (m_ended)
            return Status::End;
        ZSTD_inBuffer input{in, inSize, 0};
        ZSTD_outBuffer output{out, outSize, 0};
        const std::size_t status = ZSTD_decompressStream(m_ctx.get(), &output, &input);
        *consumed = input.pos;
        *produced = output.pos;
        if (ZSTD_isError(status)) {
            const ZSTD_ErrorCode code = ZSTD_getErrorCode(status);
            return code == ZSTD_error_frameParameter_windowTooLarge || code == ZSTD_error_memory_allocation
                ? Status::TooLarge
                : Status::Error;
        }
        // 0: the frame is complete and all of it has been handed out.
        if (status == 0) {
            m_ended = true;
            return Status::End;
        }
        return Status::Progress;
    }

private:
    std::unique_ptr<ZSTD_DCtx, DctxFree> m_ctx;
    bool m_ready = false;
    bool m_ended = false;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeZstdDecoder(const DecoderLimits& limits)
{
    return std::make_unique<ZstdDecoder>(limits);
}

}  // namespace zipdetail
