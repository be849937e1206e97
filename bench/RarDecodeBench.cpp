// SPDX-License-Identifier: GPL-3.0-or-later
// rar-bench-decode: unpacks every entry of one RAR archive in memory, through
// our engine library's C interface or through libarchive, and throws the bytes
// away, so that a run times the decoder and nothing else.
//
//   rar-bench-decode engine|libarchive ARCHIVE EXPECT [--hash]
//
// EXPECT holds "SHA256HEX SIZE" of the bytes the archive unpacks to. The output
// must have that size and, with --hash (the check run, untimed), that SHA-256:
// byte for byte the expected data. Either way the reader's own CRC check must
// pass. Prints "bytes N" (and "sha256 HEX").
#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "DigestHex.h"
#include "rar_engine_api.h"

namespace {

// Counts the decoded bytes and, when asked, feeds them to a SHA-256 digest. A null m_ctx is the
// sign that nothing is hashed, so timed runs pay only for an addition per block.
class Sink {
public:
    explicit Sink(bool hash) : m_ctx(hash ? EVP_MD_CTX_new() : nullptr)
    {
        if (m_ctx)
            EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr);
    }
    void Take(const void* data, std::size_t n)
    {
        m_bytes += n;
        if (m_ctx)
            EVP_DigestUpdate(m_ctx.get(), data, n);
    }
    unsigned long long Bytes() const { return m_bytes; }
    // Finalises the digest, so call it once and only after the last Take(). Without hashing it
    // returns an empty string, which main takes as "print no sha256 line".
    std::string Hex()
    {
        if (!m_ctx)
            return {};
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_DigestFinal_ex(m_ctx.get(), md, &len);
        return DigestHex(md, len);
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> m_ctx;
    unsigned long long m_bytes = 0;
};

// The engine hands back the request's UserData as userData, here the Sink's address. For a data
// message p1 is the block's address and p2 its length. Password requests get -1, since there is no
// password to give; other messages get 0 to carry on.
int EngineCallback(unsigned int msg, ptrdiff_t userData, ptrdiff_t p1, ptrdiff_t p2)
{
    if (msg == UCM_PROCESSDATA)
        reinterpret_cast<Sink*>(userData)->Take(reinterpret_cast<const void*>(p1), static_cast<std::size_t>(p2));
    return msg == UCM_NEEDPASSWORD || msg == UCM_NEEDPASSWORDW ? -1 : 0;
}

bool WithEngine(const char* path, Sink& sink)
{
    // ArcName is set from a non-const pointer, hence this writable copy of the path.
    std::string name = path;
    RarOpenRequest request{};
    request.ArcName = name.data();
    request.OpenMode = RAR_OM_EXTRACT;
    request.Callback = &EngineCallback;
    request.UserData = reinterpret_cast<ptrdiff_t>(&sink);
    void* handle = RAROpenArchiveEx(&request);
    if (!handle) {
        std::fprintf(stderr, "engine: open failed (%u)\n", request.OpenResult);
        return false;
    }
    auto header = std::make_unique<RarEntryHeader>();
    int code = 0;
    while ((code = RARReadHeaderEx(handle, header.get())) == RAR_SUCCESS) {
        // RAR_TEST decodes the entry and checks it without writing a file; the bytes reach the
        // sink through EngineCallback during this call.
        code = RARProcessFile(handle, RAR_TEST, nullptr, nullptr);
        if (code != RAR_SUCCESS) {
            std::fprintf(stderr, "engine: %s: error %d\n", header->FileName, code);
            break;
        }
    }
    RARCloseArchive(handle);
    // The loop leaves either the header read's result or the failed entry's code here, so a
    // damaged entry cannot pass for the end of the archive.
    if (code != RAR_END_ARCHIVE && code != RAR_SUCCESS)
        return false;
    return true;
}

bool WithLibarchive(const char* path, Sink& sink)
{
    struct Free {
        void operator()(archive* a) const { archive_read_free(a); }
    };
    std::unique_ptr<archive, Free> a(archive_read_new());
    // Only the two RAR readers are registered, so input in another format fails instead of being
    // timed.
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    if (archive_read_open_filename(a.get(), path, 1 << 20) != ARCHIVE_OK) {
        std::fprintf(stderr, "libarchive: %s\n", archive_error_string(a.get()));
        return false;
    }
    archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        // r serves both loops. ARCHIVE_EOF here means the end of one entry, and the outer loop
        // then overwrites it with the next header's result; any other code leaves both loops.
        while ((r = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK)
            sink.Take(block, size);
        if (r != ARCHIVE_EOF)
            break;
    }
    // ARCHIVE_EOF can only come from the header read at this point, so it means that every entry
    // was read to its end. A warning counts as a failure too.
    if (r != ARCHIVE_EOF) {
        std::fprintf(stderr, "libarchive: %s\n", archive_error_string(a.get()));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool hash = argc == 5 && std::strcmp(argv[4], "--hash") == 0;
    // The argument count is tested first, so argv[1] is read only when it exists. A fourth
    // argument other than --hash leaves hash false with argc at 5 and ends in the usage text.
    if ((argc != 4 && !hash) || (std::strcmp(argv[1], "engine") != 0 && std::strcmp(argv[1], "libarchive") != 0)) {
        std::fprintf(stderr, "usage: rar-bench-decode engine|libarchive ARCHIVE EXPECT [--hash]\n");
        return 64;
    }
    std::string wantHex;
    unsigned long long wantSize = 0;
    std::ifstream expect(argv[3]);
    if (!(expect >> wantHex >> wantSize)) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 64;
    }
    Sink sink(hash);
    const bool ok = std::strcmp(argv[1], "engine") == 0 ? WithEngine(argv[2], sink) : WithLibarchive(argv[2], sink);
    if (!ok)
        return 1;
    const std::string hex = sink.Hex();
    std::printf("bytes %llu\n", sink.Bytes());
    if (!hex.empty())
        std::printf("sha256 %s\n", hex.c_str());
    // The size is compared in every run, the digest only with --hash and as exact text, so letter
    // case matters. Exit status 2 means wrong output, 1 a failed decode, 64 bad arguments or an
    // unreadable EXPECT.
    if (sink.Bytes() != wantSize || (hash && hex != wantHex)) {
        std::fprintf(stderr, "output differs from the expected bytes\n");
        return 2;
    }
    return 0;
}
