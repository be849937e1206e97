// SPDX-License-Identifier: GPL-3.0-or-later
// Compression of one entry's data into a raw DEFLATE stream at level 8, spread
// over the machine's cores in blocks (see ParallelDeflate); the source is read
// and the stream written on the caller's thread, in order.
#pragma once

#include <cstdint>
#include <memory>

#include "DeflateWorkers.h"
#include "ParallelDeflate.h"
#include "ZipOutputFile.h"
#include "ZipResult.h"
#include "ZipSource.h"

namespace zipdetail {

struct EntryLimits {
    std::uint64_t maxSourceBytes = 0;  // more from the source fails the entry
    std::uint64_t maxDataBytes = 0;  // more compressed output fails the entry
};

class ZipDeflater {
public:
    // Reads the source to its end and appends the compressed stream to `out`.
    // ZIPRESULT_OK, ZIPRESULT_READ_FAILED (source read failed) or
    // ZIPRESULT_WRITE_FAILED (output, compressor or a limit failed).
    ZipResult Compress(ZipSourceReader& source, ZipOutputFile& out, const EntryLimits& limits,
        std::uint64_t* compressedSize);

    // The compressor threads, made at the first deflated entry and kept for the archive.
    DeflateWorkers& Workers();

private:
    std::unique_ptr<DeflateWorkers> m_workers;
    std::unique_ptr<ParallelDeflate> m_stream;
};

}  // namespace zipdetail
