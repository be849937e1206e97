// SPDX-License-Identifier: GPL-3.0-or-later
// Differential libFuzzer entry: the inflate the ZIP reader uses (ISA-L where
// the build has it) must agree with zlib's on every input, and whatever
// libdeflate compresses must inflate with zlib to the same bytes.
#include "ZipInflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Inputs of a few bytes can describe far more output; beyond this both sides stop.
constexpr std::size_t kOutputLimit = 4u << 20;

enum class Outcome { End, Error, Unfinished, TooLarge };

struct Result {
    Outcome outcome = Outcome::Unfinished;
    std::vector<std::uint8_t> output;
};

Result InflateOurs(const std::uint8_t* data, std::size_t size)
{
    Result r;
    zipdetail::ZipInflater inflater;
    if (!inflater.Reset())
        std::abort();
    std::vector<std::uint8_t> chunk(16384);
    std::size_t at = 0;
    while (true) {
        std::size_t consumed = 0, produced = 0;
        const auto status = inflater.Inflate(data + at, size - at, &consumed, chunk.data(), chunk.size(), &produced);
        at += consumed;
        r.output.insert(r.output.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
        if (r.output.size() > kOutputLimit) {
            r.outcome = Outcome::TooLarge;
            return r;
        }
        if (status == zipdetail::ZipInflater::Status::End || status == zipdetail::ZipInflater::Status::Error) {
            r.outcome = status == zipdetail::ZipInflater::Status::End ? Outcome::End : Outcome::Error;
            return r;
        }
        if (consumed == 0 && produced == 0)
            return r;  // needs input that is not there
    }
}

Result InflateZlib(const std::uint8_t* data, std::size_t size)
{
    Result r;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        std::abort();
    std::vector<std::uint8_t> chunk(16384);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    while (true) {
        z.next_out = chunk.data();
        z.avail_out = static_cast<uInt>(chunk.size());
        const int code = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - z.avail_out;
        r.output.insert(r.output.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(produced));
        if (r.output.size() > kOutputLimit) {
            r.outcome = Outcome::TooLarge;
            break;
        }
        if (code == Z_STREAM_END) {
            r.outcome = Outcome::End;
            break;
        }
        if (code != Z_OK) {
            // Z_BUF_ERROR with input left would be a stall; without input it is a cut stream.
            r.outcome = code == Z_BUF_ERROR && z.avail_in == 0 ? Outcome::Unfinished : Outcome::Error;
            break;
        }
    }
    inflateEnd(&z);
    return r;
}

void CompareInflaters(const std::uint8_t* data, std::size_t size)
{
    const Result ours = InflateOurs(data, size);
    const Result zlib = InflateZlib(data, size);
    if (ours.outcome == Outcome::TooLarge || zlib.outcome == Outcome::TooLarge)
        return;
    // A cut stream may fail on one side and wait for input on the other; a
    // complete one must end the same way with the same bytes.
    const bool oneEnded = ours.outcome == Outcome::End || zlib.outcome == Outcome::End;
    if (oneEnded && (ours.outcome != zlib.outcome || ours.output != zlib.output))
        std::abort();
}

void CompressWithLibdeflate(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const int level = 1 + data[0] % 12;
    using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;
    Compressor compressor(libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    if (!compressor)
        std::abort();
    std::vector<std::uint8_t> packed(libdeflate_deflate_compress_bound(compressor.get(), size - 1));
    const std::size_t n =
        libdeflate_deflate_compress(compressor.get(), data + 1, size - 1, packed.data(), packed.size());
    if (n == 0)
        std::abort();
    const Result back = InflateZlib(packed.data(), n);
    if (back.outcome != Outcome::End || back.output != std::vector<std::uint8_t>(data + 1, data + size))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CompareInflaters(data, size);
    CompressWithLibdeflate(data, size);
    return 0;
}
