// SPDX-License-Identifier: GPL-3.0-or-later
// The methods beyond deflate and WinZip AES, entry by entry: entries made by
// the codecs' own libraries, damaged and truncated streams, wrong passwords and
// altered authentication codes, windows too large for the machine, PPMd at
// every order, memory and restore method, and the Deflate64 and PPMd decoders
// fed in the smallest pieces.
#include "EntryDecoder.h"
#include "TestSupport.h"
#include "ZipTestHelpers.h"

#include <functional>

using namespace testsupport;
using namespace ziptest;
using zipdetail::EntryDecoder;

namespace {

struct Staged {
    TempDir dir;
    std::string path;
    explicit Staged(const std::string& bytes) : path((dir / "a.zip").string()) { WriteFileBytes(path, bytes); }
};

RawEntry MethodEntry(std::uint16_t method, const std::string& plain, const std::string& data, std::uint16_t flags = 0)
{
    RawEntry e;
    e.name = "e.bin";
    e.plain = plain;
    e.method = method;
    e.stored = data;
    e.flags = flags;
    return e;
}

Extracted ExtractOnly(const RawEntry& entry, const std::string* password = nullptr)
{
    RawArchive a;
    a.entries.push_back(entry);
    Staged s(BuildArchive(a));
    ReaderHandle r(s.path, password);
    EXPECT_NE(r.handle, nullptr);
    return r.handle ? ExtractAll(r.handle, 0) : Extracted{};
}

// A one-file archive made by 7-Zip, as bytes.
std::string SevenZip(const std::string& options, const std::string& content)
{
    TempDir dir;
    WriteFileBytes(dir / "secret.txt", content);
    const std::string command =
        "cd " + ShellQuote(dir.path().string()) + " && 7zz a -tzip " + options + " out.zip secret.txt >/dev/null";
    EXPECT_EQ(testsupport::Run(command), 0) << command;
    return ReadFileBytes(dir / "out.zip");
}

// Applies `change` to the AES extra block (version, "AE", strength, method),
// found in both the local and the central header.
void PatchAesBlocks(std::string& archive, const std::function<void(char* block)>& change)
{
    const std::string tag("\x01\x99\x07\x00", 4);
    int found = 0;
    for (std::size_t at = archive.find(tag); at != std::string::npos; at = archive.find(tag, at + 1), ++found)
        change(archive.data() + at + 4);
    ASSERT_EQ(found, 2);
}

unsigned Get16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned>(static_cast<std::uint8_t>(bytes.at(at))) |
        static_cast<unsigned>(static_cast<std::uint8_t>(bytes.at(at + 1))) << 8;
}

void PatchCrc(std::string& archive, std::uint32_t crc)
{
    const std::size_t central = archive.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    archive.replace(14, 4, Le32(crc));
    archive.replace(central + 16, 4, Le32(crc));
}

// Feeds a decoder `inPiece` input bytes and `outPiece` bytes of room at a time.
struct Decoded {
    EntryDecoder::Status status = EntryDecoder::Status::Progress;
    std::string data;
};
Decoded DecodeInPieces(EntryDecoder& decoder, const std::string& input, std::size_t inPiece, std::size_t outPiece)
{
    Decoded d;
    std::string room(outPiece, '\0');
    std::size_t at = 0;
    for (;;) {
        const std::size_t give = std::min(inPiece, input.size() - at);
        std::size_t consumed = 0, produced = 0;
        d.status = decoder.Decode(reinterpret_cast<const std::uint8_t*>(input.data()) + at, give, &consumed,
            reinterpret_cast<std::uint8_t*>(room.data()), room.size(), &produced);
        at += consumed;
        d.data.append(room, 0, produced);
        if (d.status != EntryDecoder::Status::Progress)
            return d;
        if (consumed == 0 && produced == 0 && at == input.size())
            return d;  // wants more than there is
    }
}

// Decodes data with `limit` bytes of memory allowed: `status` at the end, all
// of plain delivered when the stream ends, nothing when it is refused.
void ExpectDecodeWithin(std::uint16_t method, const std::string& data, const std::string& plain, std::uint64_t limit,
    EntryDecoder::Status status)
{
    auto decoder = zipdetail::MakeEntryDecoder(method, {plain.size(), limit});
    ASSERT_NE(decoder, nullptr);
    const Decoded d = DecodeInPieces(*decoder, data, 65536, 1 << 20);
    EXPECT_EQ(d.status, status);
    if (status == EntryDecoder::Status::End) {
        EXPECT_TRUE(d.data == plain);
    } else {
        EXPECT_TRUE(d.data.empty());
    }
}

// Deflate64 written by hand (a stored block, then fixed codes), to reach what an
// encoder may never choose: length code 285 with its 16 extra bits, distance
// codes 30 and 31, and a match reaching the whole window back.
class FixedCodeWriter {
public:
    void Bits(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            Bit((value >> i) & 1u);
    }
    void Literal(std::uint32_t symbol)
    {
        if (symbol < 144)
            Code(0x30 + symbol, 8);
        else if (symbol < 256)
            Code(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            Code(symbol - 256, 7);
        else
            Code(0xC0 + symbol - 280, 8);
    }
    // Length with code 285 (3 + 16 bits), distance with code 30 or 31 (14 extra bits).
    void LongMatch(std::uint32_t length, std::uint32_t distance)
    {
        Literal(285);
        Bits(length - 3, 16);
        const std::uint32_t code = distance >= 49153 ? 31 : 30;
        Code(code, 5);
        Bits(distance - (code == 31 ? 49153 : 32769), 14);
    }
    // A whole stored block, not the last one.
    void StoredBlock(const std::string& data)
    {
        Bits(0, 3);
        while (m_count != 0)
            Bit(0);
        const auto length = static_cast<std::uint32_t>(data.size());
        Bits(length, 16);
        Bits(~length & 0xFFFF, 16);
        for (char c : data)
            Bits(static_cast<std::uint8_t>(c), 8);
    }
    std::string Finish()
    {
        while (m_count != 0)
            Bit(0);
        return m_out;
    }

private:
    void Code(std::uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            Bit((code >> i) & 1u);
    }
    void Bit(std::uint32_t bit)
    {
        m_byte |= bit << m_count;
        if (++m_count == 8) {
            m_out += static_cast<char>(m_byte);
            m_byte = 0;
            m_count = 0;
        }
    }
    std::string m_out;
    std::uint32_t m_byte = 0;
    int m_count = 0;
};

struct HandMadeDeflate64 {
    std::string stream, expected;
};

HandMadeDeflate64 MakeDeflate64WithLongMatches()
{
    HandMadeDeflate64 m;
    FixedCodeWriter w;
    m.expected = MakeData(3000, 70, false);
    w.StoredBlock(m.expected);
    w.Bits(1, 1);  // final block
    w.Bits(1, 2);  // fixed codes
    const std::string start = MakeData(40000, 71, false);
    for (char c : start)
        w.Literal(static_cast<std::uint8_t>(c));
    m.expected += start;
    const auto copy = [&](std::uint32_t length, std::uint32_t distance) {
        w.LongMatch(length, distance);
        for (std::uint32_t i = 0; i < length; ++i)
            m.expected += m.expected[m.expected.size() - distance];
    };
    copy(60000, 40000);  // distance code 30, overlapping its own output
    copy(65538, 60000);  // the longest length, distance code 31
    copy(300, 65536);  // the whole window back
    w.Literal('!');
    m.expected += '!';
    w.Literal(256);
    m.stream = w.Finish();
    return m;
}

// Gives the named entry another method in its local and central headers; for a
// WinZip AES entry, the method inside its AES blocks.
void SetMethod(std::string& archive, const std::string& name, std::uint16_t method)
{
    struct Header {
        const char* signature;
        std::size_t fixedSize, methodAt, nameLengthAt;  // the extra field's length follows the name's
    };
    int changed = 0;
    for (const Header h : {Header{"PK\x03\x04", 30, 8, 26}, Header{"PK\x01\x02", 46, 10, 28}}) {
        for (std::size_t at = archive.find(h.signature); at != std::string::npos;
             at = archive.find(h.signature, at + 1)) {
            const std::size_t nameAt = at + h.fixedSize;
            if (nameAt > archive.size() || archive.compare(nameAt, Get16(archive, at + h.nameLengthAt), name) != 0)
                continue;
            std::size_t field = at + h.methodAt;
            if (Get16(archive, field) == 99) {
                std::size_t block = nameAt + name.size();
                const std::size_t end = block + Get16(archive, at + h.nameLengthAt + 2);
                while (block + 4 <= end && Get16(archive, block) != 0x9901)
                    block += 4 + Get16(archive, block + 2);
                ASSERT_LT(block + 4, end);
                field = block + 4 + 5;  // after version, vendor and strength
            }
            archive.replace(field, 2, Le16(method));
            ++changed;
        }
    }
    ASSERT_EQ(changed, 2) << name;
}

// Text, a long run, bytes that do not compress, more text: 720 KB, enough for
// a model that lives long in fragmented memory to reach the allocator's rarer paths.
std::string PpmdInput()
{
    return MakeData(200000, 61) + std::string(20000, 'z') + MakeData(150000, 62, false) + MakeData(350000, 63);
}

// The same LZMA data with 0xFFFFFFFF as its declared window size.
std::string DeclaringLargestWindow(std::string zipLzma)
{
    zipLzma.replace(5, 4, Le32(0xFFFFFFFF));
    return zipLzma;
}

}  // namespace

TEST(ZipReaderMethods, EntriesMadeByTheCodecLibrariesReadBack)
{
    const std::string plain = MakeData(300000, 41);
    struct Row {
        const char* what;
        RawEntry entry;
    };
    const Row rows[] = {
        {"xz", MethodEntry(95, plain, XzCompress(plain))},
        {"zstd", MethodEntry(93, plain, ZstdCompress(plain))},
        // Above the 128 MiB the library accepts unless told otherwise.
        {"zstd with a 256 MiB window", MethodEntry(93, plain, ZstdCompress(plain, 3, 28))},
        {"bzip2", MethodEntry(12, plain, Bzip2Compress(plain))},
        {"LZMA with end marker and flag bit 1", MethodEntry(14, plain, ZipLzma(plain, true), 0x0002)},
        {"LZMA without end marker", MethodEntry(14, plain, ZipLzma(plain, false))},
        {"LZMA with end marker, flag bit 1 clear", MethodEntry(14, plain, ZipLzma(plain, true))},
        // The window is cut to the entry's size, so a huge declared one costs nothing.
        {"LZMA declaring a 4 GiB window", MethodEntry(14, plain, DeclaringLargestWindow(ZipLzma(plain, false)))},
        {"empty xz", MethodEntry(95, "", XzCompress(""))},
        {"empty zstd", MethodEntry(93, "", ZstdCompress(""))},
        {"empty bzip2", MethodEntry(12, "", Bzip2Compress(""))},
        {"empty LZMA", MethodEntry(14, "", ZipLzma("", true), 0x0002)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Extracted x = ExtractOnly(row.entry);
        EXPECT_EQ(x.result, ZIPRESULT_OK);
        EXPECT_TRUE(x.data == row.entry.plain) << x.data.size() << " bytes";
    }
}

TEST(ZipReaderMethods, TruncatedAndDamagedStreamsAreRefused)
{
    SKIP_WITHOUT_TOOL("7zz");
    const std::string plain = MakeData(200000, 43);
    const std::string deflate64 = FirstEntryData(SevenZip("-mm=Deflate64", plain));
    const std::string ppmd = FirstEntryData(SevenZip("-mm=PPMd", plain));
    struct Stream {
        const char* name;
        std::uint16_t method;
        std::string data;
        ZipResult sizeMismatch;  // LZMA is told the size, and its decoder finds the data wrong for it
    };
    const Stream streams[] = {
        {"deflate", 8, RawDeflate(plain), ZIPRESULT_CORRUPT},
        {"Deflate64", 9, deflate64, ZIPRESULT_CORRUPT},
        {"bzip2", 12, Bzip2Compress(plain), ZIPRESULT_CORRUPT},
        {"LZMA", 14, ZipLzma(plain, true), ZIPRESULT_CODEC_FAILED},
        {"zstd", 93, ZstdCompress(plain), ZIPRESULT_CORRUPT},
        {"xz", 95, XzCompress(plain), ZIPRESULT_CORRUPT},
        // One byte more declared meets the end mark early; one byte less finds a symbol where the mark should be.
        {"PPMd", 98, ppmd, ZIPRESULT_CORRUPT},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        ASSERT_GT(s.data.size(), 1000u);
        // Cut in half: the data ends before the stream does.
        Extracted x = ExtractOnly(MethodEntry(s.method, plain, s.data.substr(0, s.data.size() / 2)));
        EXPECT_EQ(x.result, ZIPRESULT_CODEC_FAILED) << "cut in half";
        // A stream of another entry's size: ends early or runs over the declared size.
        x = ExtractOnly(MethodEntry(s.method, plain + "x", s.data));
        EXPECT_EQ(x.result, s.sizeMismatch) << "one byte more declared";
        RawEntry shorter = MethodEntry(s.method, plain, s.data);
        shorter.uncompressedSize = static_cast<std::uint32_t>(plain.size() - 1);
        x = ExtractOnly(shorter);
        EXPECT_EQ(x.result, s.sizeMismatch) << "one byte less declared";
        // Bytes altered inside the stream: the codec or the CRC objects, never silence.
        std::string altered = s.data;
        for (std::size_t i = altered.size() / 3; i < altered.size() / 3 + 8; ++i)
            altered[i] = static_cast<char>(altered[i] ^ 0x55);
        x = ExtractOnly(MethodEntry(s.method, plain, altered));
        EXPECT_TRUE(x.result == ZIPRESULT_CODEC_FAILED || x.result == ZIPRESULT_CORRUPT) << x.result;
    }
}

TEST(ZipReaderMethods, AesPasswordsCodesAndCrcs)
{
    SKIP_WITHOUT_TOOL("7zz");
    const std::string content = MakeData(50000, 45);
    const std::string deflated = SevenZip("-mem=AES256 -pright", content);
    const std::string stored = SevenZip("-mem=AES128 -mm=Copy -pright", content);
    const std::string right = "right", wrong = "wrong";
    struct Row {
        const char* what;
        const std::string& archive;
        std::function<void(std::string&)> change;
        const std::string* password;
        ZipResult get, extract;
        int calls;  // Extract calls until the result; 0: not checked
    };
    const auto flipAt = [](double where) {
        return [where](std::string& a) {
            const std::size_t central = a.find("PK\x01\x02");
            const auto at = static_cast<std::size_t>(static_cast<double>(central) * where);
            a[at] = static_cast<char>(a[at] ^ 0x01);
        };
    };
    const auto nothing = [](std::string&) {};
    const Row rows[] = {
        {"right password", deflated, nothing, &right, ZIPRESULT_OK, ZIPRESULT_OK, 0},
        {"wrong password", deflated, nothing, &wrong, ZIPRESULT_OK, ZIPRESULT_BAD_PASSWORD, 1},
        {"no password", stored, nothing, nullptr, ZIPRESULT_OK, ZIPRESULT_BAD_PASSWORD, 1},
        {"flipped byte in deflated data", deflated, flipAt(0.5), &right, ZIPRESULT_OK, ZIPRESULT_CORRUPT, 0},
        {"flipped byte in stored data", stored, flipAt(0.5), &right, ZIPRESULT_OK, ZIPRESULT_CORRUPT, 0},
        {"flipped byte in the authentication code", stored,
            [](std::string& a) {
                const std::size_t codeEnd = a.find("PK\x01\x02");
                a[codeEnd - 3] = static_cast<char>(a[codeEnd - 3] ^ 0x80);
            },
            &right, ZIPRESULT_OK, ZIPRESULT_CORRUPT, 0},
        {"AE-1 with its CRC", stored,
            [&](std::string& a) {
                PatchAesBlocks(a, [](char* b) { b[0] = 1; });
                PatchCrc(a, Crc(content));
            },
            &right, ZIPRESULT_OK, ZIPRESULT_OK, 0},
        {"AE-1 with a wrong CRC", stored,
            [&](std::string& a) {
                PatchAesBlocks(a, [](char* b) { b[0] = 1; });
                PatchCrc(a, Crc(content) ^ 0x100);
            },
            &right, ZIPRESULT_OK, ZIPRESULT_CORRUPT, 0},
        {"AE-2 ignores the CRC field", stored, [&](std::string& a) { PatchCrc(a, 0x12345678); }, &right, ZIPRESULT_OK,
            ZIPRESULT_OK, 0},
        {"unknown AES version", stored, [](std::string& a) { PatchAesBlocks(a, [](char* b) { b[0] = 3; }); }, &right,
            ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED, 1},
        {"unknown AES strength", stored, [](std::string& a) { PatchAesBlocks(a, [](char* b) { b[4] = 4; }); }, &right,
            ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED, 1},
        {"unsupported method inside", stored, [](std::string& a) { PatchAesBlocks(a, [](char* b) { b[5] = 97; }); },
            &right, ZIPRESULT_CORRUPT, ZIPRESULT_CODEC_FAILED, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string bytes = row.archive;
        row.change(bytes);
        Staged s(bytes);
        ReaderHandle r(s.path, row.password);
        ASSERT_NE(r.handle, nullptr);
        ZipEntryInfo info;
        EXPECT_EQ(ZipReader::GetEntry(r.handle, 0, &info), row.get);
        const Extracted x = ExtractAll(r.handle, 0);
        EXPECT_EQ(x.result, row.extract);
        if (row.calls != 0) {
            EXPECT_EQ(x.calls, row.calls);
        }
        if (x.result == ZIPRESULT_OK) {
            EXPECT_TRUE(x.data == content);
        }
    }
}

TEST(ZipReaderMethods, AesEntryTooShortForItsFramingIsCorrupt)
{
    // Salt (16), verifier (2) and code (10) need 28 bytes before any data.
    RawEntry e = MethodEntry(99, "abc", std::string(27, '\x01'), 0x0001);
    e.localExtra = e.centralExtra = ExtraBlock(0x9901, Le16(2) + "AE" + std::string(1, '\x03') + Le16(0));
    const std::string password = "pw";
    EXPECT_EQ(ExtractOnly(e, &password).result, ZIPRESULT_CORRUPT);
}

// A window larger than the memory an entry may take is refused before it is allocated.
TEST(ZipReaderMethods, WindowsBeyondTheMemoryLimitAreRefused)
{
    // A zstd frame header declaring a 2 TiB window (exponent 31), then one empty raw block.
    const std::string hugeWindow = std::string("\x28\xB5\x2F\xFD\x00\xF8", 6) + std::string("\x01\x00\x00", 3);
    EXPECT_EQ(ExtractOnly(MethodEntry(93, "", hugeWindow)).result, ZIPRESULT_NO_MEMORY);

    const std::string plain = MakeData(256 << 10, 47);
    const std::string lzma = ZipLzma(plain, true, 16u << 20);
    const std::string xz = XzCompress(plain);  // an 8 MiB window
    const std::string zstd = ZstdCompress(plain, 3, 24);
    struct Row {
        const char* what;
        std::uint16_t method;
        const std::string& data;
        std::uint64_t limit;
        EntryDecoder::Status status;
    };
    const Row rows[] = {
        // LZMA's window is cut to the entry's 256 KiB first.
        {"LZMA over a 128 KiB limit", 14, lzma, 128u << 10, EntryDecoder::Status::TooLarge},
        {"LZMA within a 1 MiB limit", 14, lzma, 1u << 20, EntryDecoder::Status::End},
        {"xz over a 4 MiB limit", 95, xz, 4u << 20, EntryDecoder::Status::TooLarge},
        {"xz within a 64 MiB limit", 95, xz, 64u << 20, EntryDecoder::Status::End},
        {"zstd over a 1 MiB limit", 93, zstd, 1u << 20, EntryDecoder::Status::TooLarge},
        {"zstd within a 32 MiB limit", 93, zstd, 32u << 20, EntryDecoder::Status::End},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectDecodeWithin(row.method, row.data, plain, row.limit, row.status);
    }
}

// The fuzz target's seeds of these methods are whole archives, so the fuzzer
// starts from data that reaches every decoder (the AES ones with its password).
TEST(ZipReaderMethods, FuzzSeedsReadWhole)
{
    const fs::path seeds = fs::path(STAVEMERE_SOURCE_DIR) / "tests/fuzz/seeds/zip";
    const std::string password = "stave-pw";
    int archives = 0;
    for (const auto& item : fs::directory_iterator(seeds)) {
        if (item.path().extension() != ".zip")
            continue;
        SCOPED_TRACE(item.path().filename().string());
        ++archives;
        ReaderHandle r(item.path().string(), &password);
        ASSERT_NE(r.handle, nullptr);
        ZipEntryInfo info;
        ASSERT_EQ(ZipReader::GetEntry(r.handle, 0, &info), ZIPRESULT_OK);
        const Extracted x = ExtractAll(r.handle, 0);
        EXPECT_EQ(x.result, ZIPRESULT_OK);
        EXPECT_EQ(x.data.size(), info.uncompressedSize);
        EXPECT_GT(info.uncompressedSize, 0u);
    }
    EXPECT_GE(archives, 7);
}

TEST(Deflate64Decoder, LongLengthsAndFarDistancesInAnyPieces)
{
    const HandMadeDeflate64 m = MakeDeflate64WithLongMatches();
    struct Pieces {
        std::size_t in, out;
    };
    for (const Pieces p : {Pieces{1 << 20, 1 << 20}, Pieces{1, 1}, Pieces{3, 7}, Pieces{4096, 65536}}) {
        SCOPED_TRACE(std::to_string(p.in) + " in, " + std::to_string(p.out) + " out");
        auto decoder = zipdetail::MakeDeflate64Decoder();
        const Decoded d = DecodeInPieces(*decoder, m.stream, p.in, p.out);
        EXPECT_EQ(d.status, EntryDecoder::Status::End);
        ASSERT_EQ(d.data.size(), m.expected.size());
        EXPECT_TRUE(d.data == m.expected);
    }
    // The same stream as an entry of an archive.
    const Extracted x = ExtractOnly(MethodEntry(9, m.expected, m.stream));
    EXPECT_EQ(x.result, ZIPRESULT_OK);
    EXPECT_TRUE(x.data == m.expected);
}

TEST(Deflate64Decoder, SevenZipStreamsInAnyPieces)
{
    SKIP_WITHOUT_TOOL("7zz");
    // Stored, fixed and dynamic blocks: random bytes, text, and long repeats far apart.
    const std::string block = MakeData(50000, 49, false);
    const std::string plain = block + MakeData(150000, 50) + block + std::string(100000, 'z') + block;
    const std::string stream = FirstEntryData(SevenZip("-mm=Deflate64 -mx9", plain));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{65536}}) {
        SCOPED_TRACE(piece);
        auto decoder = zipdetail::MakeDeflate64Decoder();
        const Decoded d = DecodeInPieces(*decoder, stream, piece, piece == 1 ? 3 : 16384);
        EXPECT_EQ(d.status, EntryDecoder::Status::End);
        EXPECT_TRUE(d.data == plain);
    }
}

TEST(Deflate64Decoder, InvalidStreamsAreErrors)
{
    struct Row {
        const char* what;
        std::function<void(FixedCodeWriter&)> write;
    };
    const Row rows[] = {
        {"distance before the start",
            [](FixedCodeWriter& w) {
                w.Literal('a');
                w.LongMatch(10, 40000);
            }},
        {"literal/length symbol 286", [](FixedCodeWriter& w) { w.Literal(286); }},
        {"block type 3", [](FixedCodeWriter& w) { w.Bits(3, 2); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FixedCodeWriter w;
        w.Bits(1, 1);
        if (std::string(row.what) != "block type 3")
            w.Bits(1, 2);
        row.write(w);
        w.Literal(256);
        std::string stream = w.Finish();
        auto decoder = zipdetail::MakeDeflate64Decoder();
        EXPECT_EQ(DecodeInPieces(*decoder, stream, 1 << 20, 1 << 20).status, EntryDecoder::Status::Error);
    }
    // A stored block whose length check does not match.
    auto decoder = zipdetail::MakeDeflate64Decoder();
    EXPECT_EQ(DecodeInPieces(*decoder, std::string("\x01\x05\x00\xfa\xfe", 5) + "hello", 64, 64).status,
        EntryDecoder::Status::Error);
}

// Methods still beyond the reader (WavPack's 97 here, bare or under AES) are
// refused as such, never delivered as garbage; an entry beside them still reads.
TEST(ZipReaderMethods, UnsupportedMethodsAreCorruptNotGarbage)
{
    SKIP_WITHOUT_TOOL("7zz");
    TempDir dir;
    const std::string third = MakeData(7000, 52);
    WriteFileBytes(dir / "a.txt", MakeData(5000, 51));
    WriteFileBytes(dir / "b.txt", MakeData(6000, 53));
    WriteFileBytes(dir / "c.txt", third);
    const std::string password = "stave-aes";
    for (const std::string encryption : {"", " -mem=AES256 -pstave-aes"}) {
        SCOPED_TRACE(encryption);
        const std::string archive = (dir / "p.zip").string();
        fs::remove(archive);
        ASSERT_EQ(testsupport::Run("cd " + ShellQuote(dir.path().string()) + " && 7zz a -tzip -mm=Deflate" +
                      encryption + " p.zip a.txt b.txt c.txt >/dev/null"),
            0);
        std::string bytes = ReadFileBytes(archive);
        SetMethod(bytes, "a.txt", 97);
        SetMethod(bytes, "b.txt", 97);
        WriteFileBytes(archive, bytes);
        ReaderHandle reader(archive, &password);
        ASSERT_NE(reader.handle, nullptr);
        for (std::int32_t i : {0, 1}) {
            ZipEntryInfo info;
            EXPECT_EQ(ZipReader::GetEntry(reader.handle, i, &info), ZIPRESULT_CORRUPT) << i;
            std::vector<std::uint8_t> buffer(ZIP_CHUNK_SIZE);
            EXPECT_EQ(ZipReader::Extract(reader.handle, i, buffer.data()), ZIPRESULT_CODEC_FAILED) << i;
        }
        const Extracted x = ExtractAll(reader.handle, 2);
        EXPECT_EQ(x.result, ZIPRESULT_OK);
        EXPECT_TRUE(x.data == third);
    }
}

// Entries 7-Zip compressed with PPMd read back exactly, whatever the model's
// order, memory and restore method. On this input 1 MiB of model memory fills
// up about a dozen times at every order, so the model restarts, or is cut
// down, again and again; 4 MiB fills twice, 8 MiB and more never.
TEST(ZipReaderPpmd, SevenZipEntriesReadBackExactly)
{
    SKIP_WITHOUT_TOOL("7zz");
    const std::string plain = PpmdInput();
    const std::string password = "stave-ppmd";
    struct Row {
        const char* options;
        unsigned order, megabytes;  // 0: as 7-Zip chooses
        unsigned restore;  // 0 restarts the model when it is full, 1 cuts it down
        bool encrypted;  // the parameters are then encrypted too, and not checked
    };
    const Row rows[] = {
        {"-mo=2 -mmem=1m", 2, 1, 0, false},
        {"-mo=6 -mmem=8m", 6, 8, 0, false},
        {"-mo=16 -mmem=1m", 16, 1, 0, false},
        {"", 0, 0, 0, false},
        {"-mx=9", 0, 0, 1, false},
        {"-mx=9 -mo=2 -mmem=1m", 2, 1, 1, false},
        {"-mx=9 -mo=4 -mmem=4m", 4, 4, 1, false},
        {"-mx=9 -mo=16 -mmem=1m", 16, 1, 1, false},
        {"-mem=AES256 -pstave-ppmd -mx=9 -mo=6 -mmem=1m", 6, 1, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options);
        const std::string archive = SevenZip("-mm=PPMd " + std::string(row.options), plain);
        if (row.encrypted) {
            ASSERT_EQ(Get16(archive, 8), 99u);
            std::string copy = archive;
            PatchAesBlocks(copy, [](char* block) { EXPECT_EQ(block[5], 98); });
        } else {
            // The parameter word: order - 1, MiB - 1 from bit 4, the restore method from bit 12.
            ASSERT_EQ(Get16(archive, 8), 98u);
            const unsigned parameters = Get16(FirstEntryData(archive), 0);
            if (row.order != 0) {
                EXPECT_EQ((parameters & 0x0F) + 1, row.order);
            }
            if (row.megabytes != 0) {
                EXPECT_EQ(((parameters >> 4) & 0xFF) + 1, row.megabytes);
            }
            EXPECT_EQ(parameters >> 12, row.restore);
        }
        Staged s(archive);
        ReaderHandle r(s.path, &password);
        ASSERT_NE(r.handle, nullptr);
        const Extracted x = ExtractAll(r.handle, 0);
        EXPECT_EQ(x.result, ZIPRESULT_OK);
        EXPECT_TRUE(x.data == plain) << x.data.size() << " bytes";
    }
}

// A symbol cut off by the end of the input is taken back and decoded again
// when the rest arrives; the first 300 KB take the model through six cuts.
TEST(ZipReaderPpmd, StreamsDecodeInAnyPieces)
{
    SKIP_WITHOUT_TOOL("7zz");
    const std::string plain = PpmdInput().substr(0, 300000);
    const std::string stream = FirstEntryData(SevenZip("-mm=PPMd -mx=9 -mo=16 -mmem=1m", plain));
    for (const auto& [in, out] : {std::pair<std::size_t, std::size_t>{1, 1}, {2, 5}, {7, 65536}}) {
        SCOPED_TRACE(std::to_string(in) + " in, " + std::to_string(out) + " out");
        auto decoder = zipdetail::MakeEntryDecoder(98, {plain.size(), 1u << 30});
        ASSERT_NE(decoder, nullptr);
        const Decoded d = DecodeInPieces(*decoder, stream, in, out);
        EXPECT_EQ(d.status, EntryDecoder::Status::End);
        EXPECT_TRUE(d.data == plain) << d.data.size() << " bytes";
    }
}

// The model's order, memory and restore method come from the entry's two
// parameter bytes; memory beyond what an entry may take is refused before it
// is allocated, and parameters no writer can mean are errors.
TEST(ZipReaderPpmd, ParametersFromTheEntryHeader)
{
    SKIP_WITHOUT_TOOL("7zz");
    const std::string plain = MakeData(100000, 65);
    const std::string stream = FirstEntryData(SevenZip("-mm=PPMd -mo=6 -mmem=2m", plain));
    ASSERT_EQ(Get16(stream, 0), 0x0015u);
    const auto withParameters = [&](std::uint16_t parameters) { return Le16(parameters) + stream.substr(2); };
    struct Row {
        const char* what;
        std::string data;
        std::uint64_t limit;
        EntryDecoder::Status status;
    };
    const Row rows[] = {
        {"2 MiB within a 2 MiB limit", stream, 2u << 20, EntryDecoder::Status::End},
        {"2 MiB over a limit one byte less", stream, (2u << 20) - 1, EntryDecoder::Status::TooLarge},
        {"256 MiB over a 255 MiB limit", withParameters(0x0FF5), 255u << 20, EntryDecoder::Status::TooLarge},
        {"order 1", withParameters(0x0010), 2u << 20, EntryDecoder::Status::Error},
        {"restore method 2 (freeze)", withParameters(0x2015), 2u << 20, EntryDecoder::Status::Error},
        {"restore method 15", withParameters(0xF015), 2u << 20, EntryDecoder::Status::Error},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ExpectDecodeWithin(98, row.data, plain, row.limit, row.status);
    }
}
