// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipTestHelpers.h"

#include "Handles.h"

#include <gtest/gtest.h>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <fcntl.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace ziptest {

// Drives the ZIP writer and reader for tests and produces the raw bytes those tests need. AddPath
// fills an archive, and ExtractAll drains one entry of a reader handle, chunk by chunk, into an
// Extracted. The compressors size one output buffer for the worst case up front and throw
// std::runtime_error when the library reports that encoding failed. BuildArchive lays out local
// entries, central directory and end records with the little-endian writers and takes each
// override that is set in place of the computed value, so a field can contradict the data.
ZipResult AddPath(ZipHandle* handle, const std::string& entryName, const std::string& path, ZipSourceKind kind)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. The descriptor
    // closes when this function returns, after Add is done with it.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        ADD_FAILURE() << "cannot open " << path;
        return ZIPRESULT_OPEN_FAILED;
    }
    return ZipWriter::Add(handle, entryName, fd.Get(), kind);
}

Extracted ExtractAll(ZipHandle* handle, std::int32_t index)
{
    Extracted out;
    std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
    std::uint64_t declared = 0;
    ZipEntryInfo info;
    // If the lookup fails, declared stays 0 and the final chunk adds no bytes.
    if (ZipReader::GetEntry(handle, index, &info) == ZIPRESULT_OK)
        declared = info.uncompressedSize;
    // MORE stands for a full chunk and another call. Any result but MORE and OK ends the loop
    // without using the buffer, so data keeps the chunks delivered before the failure.
    for (;;) {
        const ZipResult r = ZipReader::Extract(handle, index, buffer.data());
        ++out.calls;
        out.results.push_back(r);
        out.result = r;
        if (r == ZIPRESULT_MORE) {
            out.data.append(reinterpret_cast<const char*>(buffer.data()), ZIP_CHUNK_SIZE);
            continue;
        }
        if (r == ZIPRESULT_OK) {
            // The final chunk holds whatever the entry's declared size still owes.
            const std::size_t rest = declared > out.data.size() ? declared - out.data.size() : 0;
            // An entry declared as two chunks and 10 bytes already has two chunks in data, so 10
            // bytes are taken here. The cap keeps the read inside the buffer when the declared
            // size exceeds what was delivered.
            out.data.append(reinterpret_cast<const char*>(buffer.data()), std::min(rest, ZIP_CHUNK_SIZE));
        }
        return out;
    }
}

ReaderHandle::ReaderHandle(const std::string& path, const std::string* password)
{
    handle = ZipReader::Open(path, password);
    // Copied at once, so openResult keeps the outcome of this Open whatever later reader calls
    // leave in LastReaderResult.
    openResult = LastReaderResult;
}

ReaderHandle::~ReaderHandle()
{
    if (handle)
        ZipReader::Close(handle);
}

std::string RawDeflate(const std::string& data)
{
    z_stream z{};
    // Negative window bits make zlib write bare deflate data without its header and checksum
    // trailer, which is the form ZIP method 8 holds.
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::uint32_t Crc(const std::string& data)
{
    return static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

namespace {

std::string RunLzma(lzma_stream* z, const std::string& data)
{
    // lzma_code runs just once, so there must be room for data that does not shrink: 1000 bytes
    // get 1000 + 500 + 4096 = 5596.
    std::string out(data.size() + data.size() / 2 + 4096, '\0');
    z->next_in = reinterpret_cast<const std::uint8_t*>(data.data());
    z->avail_in = data.size();
    z->next_out = reinterpret_cast<std::uint8_t*>(out.data());
    z->avail_out = out.size();
    const lzma_ret r = lzma_code(z, LZMA_FINISH);
    const std::size_t written = out.size() - z->avail_out;
    // Ended before the result is checked, so the caller's encoder is released on the throwing path
    // too.
    lzma_end(z);
    if (r != LZMA_STREAM_END)
        throw std::runtime_error("lzma_code");
    out.resize(written);
    return out;
}

}  // namespace

std::string XzCompress(const std::string& data, std::uint32_t preset)
{
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_easy_encoder(&z, preset, LZMA_CHECK_CRC64) != LZMA_OK)
        throw std::runtime_error("lzma_easy_encoder");
    return RunLzma(&z, data);
}

std::string ZipLzma(const std::string& data, bool endMarker, std::uint32_t dictionarySize)
{
    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, 1))
        throw std::runtime_error("lzma_lzma_preset");
    // Set after the preset, which fills in a dictionary size of its own.
    options.dict_size = dictionarySize;
    // LZMA1 always ends with the marker; the extended filter leaves it out unless asked.
    const lzma_filter filters[] = {{endMarker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
        {LZMA_VLI_UNKNOWN, nullptr}};
    std::array<std::uint8_t, 5> properties{};
    if (lzma_properties_encode(filters, properties.data()) != LZMA_OK)
        throw std::runtime_error("lzma_properties_encode");
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&z, filters) != LZMA_OK)
        throw std::runtime_error("lzma_raw_encoder");
    // The length 4 is passed because the last header byte is zero and would otherwise be lost as a
    // string terminator.
    return std::string("\x10\x02\x05\x00", 4) + std::string(properties.begin(), properties.end()) + RunLzma(&z, data);
}

std::string Bzip2Compress(const std::string& data)
{
    std::string out(data.size() + data.size() / 100 + 1024, '\0');
    // Goes in as the room available and comes back as the bytes written.
    auto size = static_cast<unsigned int>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
            static_cast<unsigned int>(data.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("BZ2_bzBuffToBuffCompress");
    out.resize(size);
    return out;
}

std::string ZstdCompress(const std::string& data, int level, int windowLog)
{
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> ctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, level);
    if (windowLog != 0)
        ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_windowLog, windowLog);
    std::string out(ZSTD_compressBound(data.size()) + 1024, '\0');
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    ZSTD_inBuffer input{data.data(), data.size(), 0};
    // Continue first, so the size is not known when the frame header is made.
    if (windowLog != 0 && ZSTD_isError(ZSTD_compressStream2(ctx.get(), &output, &input, ZSTD_e_continue)))
        throw std::runtime_error("ZSTD_compressStream2");
    for (;;) {
        // Returns how many bytes are still to be flushed, and 0 once the frame is complete. With
        // windowLog 0 this is the first call and sees the whole input, so zstd knows the content
        // size.
        const std::size_t left = ZSTD_compressStream2(ctx.get(), &output, &input, ZSTD_e_end);
        if (ZSTD_isError(left))
            throw std::runtime_error("ZSTD_compressStream2");
        if (left == 0)
            break;
    }
    out.resize(output.pos);
    return out;
}

std::string FirstEntryData(const std::string& archive)
{
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(
            static_cast<std::uint8_t>(archive.at(at)) | static_cast<std::uint8_t>(archive.at(at + 1)) << 8);
    };
    const std::size_t compressed = u16(18) | u16(20) << 16;
    // Data starts after 30 fixed bytes, the name and the extra field: a 5-byte name and a 17-byte
    // extra put it at 52.
    return archive.substr(30 + u16(26) + u16(28), compressed);
}

std::string Le16(std::uint16_t v)
{
    // Low byte first, so 0x1234 becomes 34 12. Le32 and Le64 keep that order by writing their low
    // half first.
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string Le32(std::uint32_t v)
{
    return Le16(static_cast<std::uint16_t>(v)) + Le16(static_cast<std::uint16_t>(v >> 16));
}

std::string Le64(std::uint64_t v)
{
    return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}

std::string ExtraBlock(std::uint16_t tag, const std::string& data)
{
    return Le16(tag) + Le16(static_cast<std::uint16_t>(data.size())) + data;
}

std::string BuildArchive(const RawArchive& archive)
{
    std::string body;
    std::string directory;
    for (const RawEntry& e : archive.entries) {
        // Explicit stored bytes win over the method. The CRC and uncompressed size below still
        // come from plain, so they describe the content and not these bytes.
        const std::string data = e.stored ? *e.stored : (e.method == 8 ? RawDeflate(e.plain) : e.plain);
        const std::uint32_t crc = e.crc.value_or(Crc(e.plain));
        const std::uint32_t csize = e.compressedSize.value_or(static_cast<std::uint32_t>(data.size()));
        const std::uint32_t usize = e.uncompressedSize.value_or(static_cast<std::uint32_t>(e.plain.size()));
        // Taken before the entry is appended, so it is where the local header will start. It does
        // not count archive.prefix.
        const std::uint32_t offset = e.localOffset.value_or(static_cast<std::uint32_t>(body.size()));
        body += Le32(0x04034b50) + Le16(20) + Le16(e.localFlags.value_or(e.flags)) +
            Le16(e.localMethod.value_or(e.method)) + Le32(e.dosDateTime) + Le32(e.localCrc.value_or(crc)) +
            Le32(e.localCompressedSize.value_or(csize)) + Le32(e.localUncompressedSize.value_or(usize)) +
            Le16(e.localNameLength.value_or(static_cast<std::uint16_t>(e.name.size()))) +
            Le16(static_cast<std::uint16_t>(e.localExtra.size())) + e.name + e.localExtra + data;
        directory += Le32(e.badCentralSignature ? 0x02014b51 : 0x02014b50) + Le16(e.versionMadeBy) + Le16(20) +
            Le16(e.flags) + Le16(e.method) + Le32(e.dosDateTime) + Le32(crc) + Le32(csize) + Le32(usize) +
            Le16(static_cast<std::uint16_t>(e.name.size())) + Le16(static_cast<std::uint16_t>(e.centralExtra.size())) +
            Le16(0) + Le16(0) + Le16(0) + Le32(e.externalAttributes) + Le32(offset) + e.name + e.centralExtra;
    }
    const auto count = archive.countOverride.value_or(static_cast<std::uint16_t>(archive.entries.size()));
    const std::string end = Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(count) + Le16(count) +
        Le32(archive.directorySizeOverride.value_or(static_cast<std::uint32_t>(directory.size()))) +
        Le32(archive.directoryOffsetOverride.value_or(static_cast<std::uint32_t>(body.size()))) +
        Le16(static_cast<std::uint16_t>(archive.comment.size())) + archive.comment;
    std::string zip64;
    if (archive.zip64End) {
        const std::uint64_t n = archive.entries.size();
        const std::uint64_t recordOffset = body.size() + directory.size();
        // 44 is the record's size without its first 12 bytes (signature and this field). The
        // locator follows directly and points back at recordOffset, which leaves out the prefix as
        // well.
        zip64 = Le32(0x06064b50) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(n) + Le64(n) +
            Le64(directory.size()) + Le64(body.size()) + Le32(0x07064b50) + Le32(archive.zip64LocatorDisk) +
            Le64(recordOffset) + Le32(1);
    }
    return archive.prefix + body + directory + zip64 + end + archive.trailer;
}

}  // namespace ziptest
