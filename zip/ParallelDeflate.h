// SPDX-License-Identifier: GPL-3.0-or-later
// One entry's data deflated on several cores, as parallel gzip tools do: the
// data is cut into blocks, each block is compressed on its own with the 32 KiB
// before it as its dictionary (so matches still reach back across the cut),
// every block but the last ends with a sync flush, and the pieces are joined
// in order into one raw DEFLATE stream. The cuts cost a few bytes per block.
//
// The caller's thread reads the data into the blocks and receives the
// compressed pieces, in order, through the sink; only compression runs on
// the workers. A stream of one block is one whole DEFLATE stream, made in
// one call (by libdeflate where it is installed, else by zlib).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "DeflateWorkers.h"

namespace zipdetail {

class ParallelDeflate {
public:
    // Files up to one block are compressed whole, in one call, by the faster
    // whole-buffer compressor; at 512 KiB nearly every file of a source tree fits.
    static constexpr std::size_t DEFAULT_BLOCK_SIZE = 512 * 1024;
    static constexpr std::size_t DICTIONARY_SIZE = 32 * 1024;

    // Receives compressed bytes in stream order; false stops the stream.
    using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    explicit ParallelDeflate(DeflateWorkers& workers, std::size_t blockSize = DEFAULT_BLOCK_SIZE);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Starts a new stream; anything of an earlier one is dropped.
    void Begin(Sink sink);
    // Free room in the current block, to be filled by the caller and then committed.
    std::span<std::uint8_t> Room();
    // Takes `size` bytes written into Room(). A full block goes to the workers,
    // and finished blocks go to the sink. False once the sink or the codec failed.
    bool Commit(std::size_t size);
    // Copies data in through Room and Commit.
    bool Write(const std::uint8_t* data, std::size_t size);
    // Compresses what is left as the final block and hands every piece to the
    // sink. False when the sink or the codec failed.
    bool Finish();

    // zlib's code when the codec failed; 0 when the sink did (or nothing did).
    int ZlibStatus() const { return m_zlibStatus; }

private:
    std::shared_ptr<DeflateTask> NewTask();
    void Submit(bool final);
    bool Deliver(bool wait);
    bool DeliverHead();
    void Drop();

    DeflateWorkers& m_workers;
    std::size_t m_blockSize;
    std::size_t m_maxInFlight;
    Sink m_sink;
    std::shared_ptr<DeflateTask> m_current;  // being filled
    std::size_t m_filled = 0;  // data bytes in it, after its dictionary
    std::deque<std::shared_ptr<DeflateTask>> m_inFlight;  // submitted, in stream order
    std::vector<std::shared_ptr<DeflateTask>> m_spare;  // finished, buffers kept for reuse
    bool m_failed = false;
    int m_zlibStatus = 0;
};

}  // namespace zipdetail
