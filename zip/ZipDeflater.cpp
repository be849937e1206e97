// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipDeflater.h"

#include "ZipFailureCause.h"

namespace zipdetail {

DeflateWorkers& ZipDeflater::Workers()
{
    if (!m_workers)
        m_workers = std::make_unique<DeflateWorkers>();
    return *m_workers;
}

ZipResult ZipDeflater::Compress(ZipSourceReader& source, ZipOutputFile& out, const EntryLimits& limits,
    std::uint64_t* compressedSize)
{
    *compressedSize = 0;
    if (!m_stream)
        m_stream = std::make_unique<ParallelDeflate>(Workers());
    bool writeFailed = false;
    m_stream->Begin([&](const std::uint8_t* data, std::size_t size) {
        *compressedSize += size;
        writeFailed = *compressedSize > limits.maxDataBytes || !out.Append(data, size);
        return !writeFailed;
    });
    for (;;) {
        // The source is read straight into the block being filled.
        const std::span<std::uint8_t> room = m_stream->Room();
        const std::size_t n = source.Read(room.data(), room.size());
        if (source.Failed()) {
            m_stream->Begin({});
            return ZIPRESULT_READ_FAILED;
        }
        if (source.BytesRead() > limits.maxSourceBytes) {
            m_stream->Begin({});
            return ZIPRESULT_WRITE_FAILED;
        }
        if (n == 0)
            break;  // the end, or a Cancel: what was read is kept
        if (!m_stream->Commit(n))
            break;
    }
    if (!m_stream->Finish()) {
        if (!writeFailed)
            NoteZlibStatus(m_stream->ZlibStatus());
        return ZIPRESULT_WRITE_FAILED;
    }
    return ZIPRESULT_OK;
}

}  // namespace zipdetail
