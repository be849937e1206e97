// SPDX-License-Identifier: GPL-3.0-or-later
#include "IncompressibleProbe.h"

#include <zlib.h>

#include <cerrno>
#include <memory>
#include <vector>

#include <unistd.h>

#include "ZlibStream.h"

namespace zipdetail {

namespace {

// Deflates three samples of this size, from the start, middle and end of a file, each as a
// separate raw stream. The first sample that shrinks settles the answer as false, as does any
// failure; true needs all three to stay as large or grow.
constexpr std::size_t SAMPLE_SIZE = 64 * 1024;

bool ReadSample(int fd, std::uint64_t offset, std::vector<std::uint8_t>& sample)
{
    std::size_t done = 0;
    while (done < sample.size()) {
        const ssize_t n = ::pread(fd, sample.data() + done, sample.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the file fails too: a partly filled sample would be measured with stale
        // bytes.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool LooksIncompressible(int fd, std::uint64_t size)
{
    if (size < INCOMPRESSIBLE_PROBE_MIN_SIZE)
        return false;
    // Held through a pointer: zlib keeps the stream's address.
    const auto codec = std::make_unique<DeflateCodec>();
    // The fastest level tells stored-like data from the rest as well as level 8 does.
    if (deflateInit2(codec->Stream(), 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    codec->MarkReady();
    std::vector<std::uint8_t> sample(SAMPLE_SIZE);
    // Room for the worst case, so that a single Z_FINISH call can complete the stream.
    std::vector<std::uint8_t> packed(deflateBound(codec->Stream(), SAMPLE_SIZE));
    // For 1 MiB these are 0, 491520 and 983040. The minimum size checked above keeps the
    // subtractions from wrapping.
    const std::uint64_t offsets[] = {0, size / 2 - SAMPLE_SIZE / 2, size - SAMPLE_SIZE};
    for (const std::uint64_t offset : offsets) {
        // The reset also zeroes total_out, which is compared per sample below.
        if (!ReadSample(fd, offset, sample) || deflateReset(codec->Stream()) != Z_OK)
            return false;
        z_stream* z = codec->Stream();
        z->next_in = sample.data();
        z->avail_in = static_cast<uInt>(sample.size());
        z->next_out = packed.data();
        z->avail_out = static_cast<uInt>(packed.size());
        if (deflate(z, Z_FINISH) != Z_STREAM_END)
            return false;
        if (z->total_out < sample.size())
            return false;  // this part shrinks: deflate the file
    }
    return true;
}

}  // namespace zipdetail
