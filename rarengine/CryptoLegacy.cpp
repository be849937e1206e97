// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoLegacy.h"

#include <bit>
#include <cstring>
#include <utility>

#include "CryptoSecret.h"

namespace rarengine {

namespace {

// The CRC-32 table entries the old ciphers mix into their keys.
constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Eight steps, one for each bit of the index, fold the polynomial in whenever a one bit
        // falls out. Index 0x80 shifts down to 1 in seven steps, and the eighth turns it into
        // 0xEDB88320, which is entry 128.
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}
// Built at compile time, so the table is ready before a decryptor can be constructed.
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// The CRC register after the bytes, started from all ones and not inverted at the end.
std::uint32_t RawCrc(const std::uint8_t* data, std::size_t n)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The RAR 2.0 cipher's starting substitution table, a constant of the format.
constexpr std::array<std::uint8_t, 256> kRar20Subst = {
    215,
    19,
    149,
    35,
    73,
    197,
    192,
    205,
    249,
    28,
    16,
    119,
    48,
    221,
    2,
    42,
    232,
    1,
    177,
    233,
    14,
    88,
    219,
    25,
    223,
    195,
    244,
    90,
    87,
    239,
    153,
    137,
    255,
    199,
    147,
    70,
    92,
    66,
    246,
    13,
    216,
    40,
    62,
    29,
    217,
    230,
    86,
    6,
    71,
    24,
    171,
    196,
    101,
    113,
    218,
    123,
    93,
    91,
    163,
    178,
    202,
    67,
    44,
    235,
    107,
    250,
    75,
    234,
    49,
    167,
    125,
    211,
    83,
    114,
    157,
    144,
    32,
    193,
    143,
    36,
    158,
    124,
    247,
    187,
    89,
    214,
    141,
    47,
    121,
    228,
    61,
    130,
    213,
    194,
    174,
    251,
    97,
    110,
    54,
    229,
    115,
    57,
    152,
    94,
    105,
    243,
    212,
    55,
    209,
    245,
    63,
    11,
    164,
    200,
    31,
    156,
    81,
    176,
    227,
    21,
    76,
    99,
    139,
    188,
    127,
    17,
    248,
    51,
    207,
    120,
    189,
    210,
    8,
    226,
    41,
    72,
    183,
    203,
    135,
    165,
    166,
    60,
    98,
    7,
    122,
    38,
    155,
    170,
    69,
    172,
    252,
    238,
    39,
    134,
    59,
    128,
    236,
    27,
    240,
    80,
    131,
    3,
    85,
    206,
    145,
    79,
    154,
    142,
    159,
    220,
    201,
    133,
    74,
    64,
    20,
    129,
    224,
    185,
    138,
    103,
    173,
    182,
    43,
    34,
    254,
    82,
    198,
    151,
    231,
    180,
    58,
    10,
    118,
    26,
    102,
    12,
    50,
    132,
    22,
    191,
    136,
    111,
    162,
    179,
    45,
    4,
    148,
    108,
    161,
    56,
    78,
    126,
    242,
    222,
    15,
    175,
    146,
    23,
    33,
    241,
    181,
    190,
    77,
    225,
    0,
    46,
    169,
    186,
    68,
    95,
    237,
    65,
    53,
    208,
    253,
    168,
    9,
    18,
    100,
    52,
    116,
    184,
    160,
    96,
    109,
    37,
    30,
    106,
    140,
    104,
    150,
    5,
    204,
    117,
    112,
    84,
};

// A multiple of four, so each of the four key words serves the same number of rounds, eight.
constexpr unsigned kRar20Rounds = 32;
// One less than the 128 bytes of the padded copy, so that pair reads and 16-byte steps both stay
// inside it.
constexpr std::size_t kRar20MaxPassword = 127;

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Shuffles the table with the password's byte pairs, then encrypts the padded password in place.
// That ciphertext is thrown away: what counts is that each EncryptBlock folds it into m_key. The
// shuffle must come first because the encryption looks words up in the finished table. An empty
// password skips both passes and leaves the starting constants.
Rar20Decryptor::Rar20Decryptor(const SecretBuffer& password)
    : m_key{0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u}, m_subst(kRar20Subst)
{
    // The key schedule reads the password in pairs and in whole blocks, past its
    // end into zeros.
    std::array<std::uint8_t, kRar20MaxPassword + 1> psw{};
    // The cut keeps the last byte of psw zero. An odd size pairs its last byte with a zero: size 5
    // gives the pairs 0-1, 2-3 and 4-5, where byte 5 is padding.
    const std::size_t size = std::min(password.size(), kRar20MaxPassword);
    if (size > 0)
        std::memcpy(psw.data(), password.data(), size);
    for (unsigned j = 0; j < 256; ++j) {
        for (std::size_t i = 0; i < size; i += 2) {
            // The subtraction may wrap below zero, and the mask brings it back into the table: 3 -
            // 5 becomes 0xFE.
            unsigned n1 = kCrcTable[(psw[i] - j) & 0xFF] & 0xFF;
            const unsigned n2 = kCrcTable[(psw[i + 1] + j) & 0xFF] & 0xFF;
            // n1 climbs modulo 256 until it meets n2, so equal values swap nothing. The partner
            // moves two places a step, as k grows along with n1. With i = 0, n1 = 254 and n2 = 1,
            // the swaps are 254 with 255, 255 with 1, and 0 with 3.
            for (std::size_t k = 1; n1 != n2; n1 = (n1 + 1) & 0xFF, ++k)
                std::swap(m_subst[n1], m_subst[(n1 + i + k) & 0xFF]);
        }
    }
    // A 20-byte password takes two blocks, the second being four password bytes and twelve zeros.
    for (std::size_t i = 0; i < size; i += kBlock)
        EncryptBlock(psw.data() + i);
    WipeSecret(psw.data(), psw.size());
}

Rar20Decryptor::~Rar20Decryptor()
{
    WipeSecret(m_key.data(), sizeof(m_key));
    WipeSecret(m_subst.data(), m_subst.size());
    // Update decrypts a completed block in this buffer, so it can hold plaintext as well as
    // waiting ciphertext.
    WipeSecret(m_pending.data(), m_pending.size());
}

// Replaces each byte through the table and puts it back at its own position in the word.
std::uint32_t Rar20Decryptor::Substitute(std::uint32_t word) const
{
    return std::uint32_t{m_subst[word & 0xFF]} | std::uint32_t{m_subst[(word >> 8) & 0xFF]} << 8 |
        std::uint32_t{m_subst[(word >> 16) & 0xFF]} << 16 | std::uint32_t{m_subst[word >> 24]} << 24;
}

// Running the rounds with the key words in reverse order undoes them, so one body serves both
// directions. m_key changes after every block, so blocks must be passed in stream order: one
// skipped or repeated spoils those after it.
void Rar20Decryptor::Crypt(std::uint8_t* block, bool encrypt)
{
    // Decryption overwrites the block with plaintext before the key fold at the end, which still
    // needs the ciphertext.
    std::array<std::uint8_t, kBlock> cipherText;
    if (!encrypt)
        std::memcpy(cipherText.data(), block, kBlock);
    std::uint32_t a = Le32(block) ^ m_key[0];
    std::uint32_t b = Le32(block + 4) ^ m_key[1];
    std::uint32_t c = Le32(block + 8) ^ m_key[2];
    std::uint32_t d = Le32(block + 12) ^ m_key[3];
    for (unsigned round = 0; round < kRar20Rounds; ++round) {
        // Encryption takes words 0, 1, 2, 3 and repeats; decryption starts at 31 & 3 = 3 and goes
        // down.
        const std::uint32_t key = m_key[(encrypt ? round : kRar20Rounds - 1 - round) & 3];
        const std::uint32_t ta = a ^ Substitute((c + std::rotl(d, 11)) ^ key);
        const std::uint32_t tb = b ^ Substitute((d ^ std::rotl(c, 17)) + key);
        a = c;
        b = d;
        c = ta;
        d = tb;
    }
    // Writing c and d first undoes the swap of the last round, without which decryption could not
    // use the same rounds. m_key is still unchanged here, so these are the words that were mixed
    // in on entry.
    PutLe32(block, c ^ m_key[0]);
    PutLe32(block + 4, d ^ m_key[1]);
    PutLe32(block + 8, a ^ m_key[2]);
    PutLe32(block + 12, b ^ m_key[3]);
    // The key follows the ciphertext, so both directions fold in the same bytes.
    const std::uint8_t* folded = encrypt ? block : cipherText.data();
    // Bytes 0, 4, 8 and 12 go into word 0, bytes 1, 5, 9 and 13 into word 1, and so on.
    for (std::size_t i = 0; i < kBlock; ++i)
        m_key[i & 3] ^= kCrcTable[folded[i]];
    WipeSecret(cipherText.data(), cipherText.size());
}

void Rar20Decryptor::DecryptBlock(std::uint8_t* block)
{
    Crypt(block, false);
}

void Rar20Decryptor::EncryptBlock(std::uint8_t* block)
{
    Crypt(block, true);
}

// Decrypts whole blocks only and keeps the rest in m_pending for the next call. A first call with
// 20 bytes writes 16 and keeps 4; a second with 30 takes 12 to fill that block, decrypts 16 more,
// writes 32 and keeps 2. The output can thus exceed n by up to 15 bytes, and out must not overlap
// in.
std::ptrdiff_t Rar20Decryptor::Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    std::size_t written = 0;
    if (m_pendingSize > 0) {
        const std::size_t take = std::min(n, kBlock - m_pendingSize);
        std::memcpy(m_pending.data() + m_pendingSize, in, take);
        m_pendingSize += take;
        in += take;
        n -= take;
        // The input ran out before the block was full, so there is nothing to write yet.
        if (m_pendingSize < kBlock)
            return 0;
        DecryptBlock(m_pending.data());
        std::memcpy(out, m_pending.data(), kBlock);
        written = kBlock;
        m_pendingSize = 0;
    }
    const std::size_t whole = n - n % kBlock;
    std::memcpy(out + written, in, whole);
    for (std::size_t i = 0; i < whole; i += kBlock)
        DecryptBlock(out + written + i);
    written += whole;
    m_pendingSize = n - whole;
    if (m_pendingSize > 0)
        std::memcpy(m_pending.data(), in + whole, m_pendingSize);
    return static_cast<std::ptrdiff_t>(written);
}

// Words 0 and 1 are the two halves of the password's CRC register; words 2 and 3 gather each byte
// with the low and high half of its table entry. An empty password leaves 0xFFFF in the first two
// and zero in the others.
Rar15Decryptor::Rar15Decryptor(const SecretBuffer& password)
{
    const std::uint32_t crc = RawCrc(password.data(), password.size());
    m_key[0] = static_cast<std::uint16_t>(crc);
    m_key[1] = static_cast<std::uint16_t>(crc >> 16);
    for (std::size_t i = 0; i < password.size(); ++i) {
        const std::uint8_t p = password.data()[i];
        m_key[2] = static_cast<std::uint16_t>(m_key[2] ^ p ^ kCrcTable[p]);
        m_key[3] = static_cast<std::uint16_t>(m_key[3] + p + (kCrcTable[p] >> 16));
    }
}

Rar15Decryptor::~Rar15Decryptor()
{
    WipeSecret(m_key.data(), sizeof(m_key));
}

// The key words step on without looking at the data, so the same starting state yields the same
// key stream in either direction. They carry over between calls, which must therefore follow the
// stream without gaps.
void Rar15Decryptor::Apply(std::uint8_t* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        // The cast keeps the sum to 16 bits: 0xFFFF + 0x1234 becomes 0x1233.
        m_key[0] = static_cast<std::uint16_t>(m_key[0] + 0x1234);
        const std::uint32_t mix = kCrcTable[(m_key[0] >> 1) & 0xFF];
        // The low half of the table entry goes into word 1 and the high half into word 2. Each
        // line uses words changed just above it, so the order is part of the cipher.
        m_key[1] = static_cast<std::uint16_t>(m_key[1] ^ mix);
        m_key[2] = static_cast<std::uint16_t>(m_key[2] - (mix >> 16));
        m_key[0] ^= m_key[2];
        m_key[3] = static_cast<std::uint16_t>(std::rotr(m_key[3], 1) ^ m_key[1]);
        m_key[3] = std::rotr(m_key[3], 1);
        m_key[0] ^= m_key[3];
        data[i] ^= static_cast<std::uint8_t>(m_key[0] >> 8);
    }
}

std::ptrdiff_t Rar15Decryptor::Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    std::memcpy(out, in, n);
    Apply(out, n);
    return static_cast<std::ptrdiff_t>(n);
}

Rar13Decryptor::Rar13Decryptor(const SecretBuffer& password)
{
    for (std::size_t i = 0; i < password.size(); ++i) {
        const std::uint8_t p = password.data()[i];
        m_key[0] = static_cast<std::uint8_t>(m_key[0] + p);
        m_key[1] ^= p;
        // The sum is an int, and the cast back to a byte makes the rotation wrap at 8 bits.
        m_key[2] = std::rotl(static_cast<std::uint8_t>(m_key[2] + p), 1);
    }
}

Rar13Decryptor::~Rar13Decryptor()
{
    WipeSecret(m_key.data(), m_key.size());
}

std::ptrdiff_t Rar13Decryptor::Update(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    for (std::size_t i = 0; i < n; ++i) {
        // The second sum must move before the first, which takes it in. The password "a" (0x61)
        // gives the key 0x61, 0x61, 0xC2; the first byte makes them 0x84, 0x23, 0xC2, so 0x84 is
        // subtracted from it.
        m_key[1] = static_cast<std::uint8_t>(m_key[1] + m_key[2]);
        m_key[0] = static_cast<std::uint8_t>(m_key[0] + m_key[1]);
        out[i] = static_cast<std::uint8_t>(in[i] - m_key[0]);
    }
    return static_cast<std::ptrdiff_t>(n);
}

std::unique_ptr<StreamDecryptor> MakeLegacyDecryptor(EncryptionScheme scheme, const Password& password)
{
    // The constructors take what they need from the text and keep no reference to it.
    const SecretBuffer& text = password.Utf8();
    switch (scheme) {
    case EncryptionScheme::Rar20:
        return std::make_unique<Rar20Decryptor>(text);
    case EncryptionScheme::Rar15:
        return std::make_unique<Rar15Decryptor>(text);
    case EncryptionScheme::Rar13:
        return std::make_unique<Rar13Decryptor>(text);
    default:
        return nullptr;
    }
}

}  // namespace rarengine
