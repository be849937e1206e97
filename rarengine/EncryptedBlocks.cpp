// SPDX-License-Identifier: GPL-3.0-or-later
// Reading headers that are encrypted: RAR 5 archives with an archive
// encryption header, and RAR 3.x/4.x archives whose main header says so.
#include <array>
#include <cstring>
#include <vector>

#include "ArchiveSession.h"
#include "Crc32.h"
#include "CryptoAes.h"
#include "CryptoSecret.h"
#include "FieldReader.h"
#include "Rar4Blocks.h"
#include "Rar5Blocks.h"

namespace rarengine {
namespace {

// Reads one encrypted header block, decrypts it with AES-CBC under a key made from the password,
// and hands the plaintext to the format's parser. Both readers decrypt the first 16 bytes to learn
// the header's size, then read the rest, padded to whole cipher blocks, and check the CRC before
// parsing. They share m_headerPasswordChecked, which decides whether nonsense is reported as a
// wrong password or as damage.
std::uint64_t RoundUp16(std::uint64_t n)
{
    return (n + 15) & ~std::uint64_t{15};
}

}  // namespace

// False for None too, so callers test for encryption first. PrepareDecryption calls this before
// asking for a password, so an excessive RAR 5 iteration exponent is refused without a prompt.
bool ArchiveSession::CanDecrypt(const EncryptionParams& encryption)
{
    switch (encryption.scheme) {
    case EncryptionScheme::None:
        return false;
    case EncryptionScheme::Rar5Aes:
        return encryption.kdfLog2 <= kRar5MaxLg2Count;
    default:
        return true;
    }
}

BlockStatus ArchiveSession::ReadEncryptedRar5Block(std::uint64_t pos, Block& block, int& code, bool& wrongPassword)
{
    wrongPassword = false;
    // Nonsense after decryption means a wrong password until the password has
    // proven itself; after that it is damage.
    const auto garbled = [&] {
        wrongPassword = !m_headerPasswordChecked;
        return BlockStatus::Broken;
    };
    const EncryptionParams& enc = m_volume.main.headerEncryption;
    std::array<std::uint8_t, 32> start{};  // IV, then the first cipher block
    // A short read here is plain damage: nothing has been decrypted yet, so the password is not in
    // question.
    if (m_volume.file.ReadAt(pos, start.data(), start.size()) != static_cast<std::ptrdiff_t>(start.size()))
        return BlockStatus::Broken;
    const auto keys =
        m_keys.Rar5(std::span<const std::uint8_t, kRar5SaltSize>(enc.salt.data(), kRar5SaltSize), enc.kdfLog2);
    if (!keys) {
        code = RAR_UNKNOWN_FORMAT;
        return BlockStatus::Encrypted;
    }
    // Without a check value the proof is left to the header's CRC further down.
    if (!m_headerPasswordChecked && enc.hasCheck) {
        // A wrong password is known here, before any header is misread.
        if (CheckRar5Password(*keys, std::span<const std::uint8_t, kRar5CheckRecordSize>(enc.check.data(), 12)) ==
            PasswordCheck::Wrong) {
            wrongPassword = true;
            return BlockStatus::Encrypted;
        }
        m_headerPasswordChecked = true;
    }
    AesCbcDecryptor aes;
    if (!aes.Start(keys->key.bytes, std::span<const std::uint8_t, kAesBlockSize>(start.data(), kAesBlockSize))) {
        code = RAR_NO_MEMORY;
        return BlockStatus::Encrypted;
    }
    std::array<std::uint8_t, 16> first{};
    if (aes.Update(start.data() + 16, 16, first.data()) != 16)
        return BlockStatus::Broken;
    FieldReader prefix(first.data(), first.size());
    const std::uint32_t crc = prefix.U32();
    const std::uint64_t headerSize = prefix.VInt();
    // The size is bounded before it determines the buffers allocated below.
    if (!prefix.Ok() || headerSize == 0 || headerSize > kRar5MaxHeaderSize)
        return garbled();
    // Position() also counts the four CRC bytes. A header size of 30 held in a one-byte field
    // gives a total of 35, padded to 48, so 32 more bytes are read.
    const std::size_t sizeFieldLength = prefix.Position() - 4;
    const std::size_t total = 4 + sizeFieldLength + static_cast<std::size_t>(headerSize);
    const std::size_t padded = static_cast<std::size_t>(RoundUp16(total));
    std::vector<std::uint8_t> cipher(padded - 16);
    std::vector<std::uint8_t> plain(padded);
    std::memcpy(plain.data(), first.data(), 16);
    // Nothing more to read when the whole header fits in the first cipher block.
    if (!cipher.empty()) {
        // A garbled size may point past the end of the file.
        if (m_volume.file.ReadAt(pos + 32, cipher.data(), cipher.size()) != static_cast<std::ptrdiff_t>(cipher.size()))
            return garbled();
        // This must be the same decryptor that took the first block, because CBC chains each block
        // to the ciphertext before it.
        if (aes.Update(cipher.data(), cipher.size(), plain.data() + 16) != static_cast<std::ptrdiff_t>(cipher.size()))
            return BlockStatus::Broken;
    }
    // The CRC covers the size field and the header, but neither itself nor the padding.
    if (Crc32(0, plain.data() + 4, total - 4) != crc) {
        WipeSecret(plain.data(), plain.size());
        return garbled();
    }
    m_headerPasswordChecked = true;
    std::uint64_t dataSize = 0;
    const BlockStatus status = ParseRar5Header(plain.data() + 4 + sizeFieldLength, static_cast<std::size_t>(headerSize),
        block, m_volume.main, dataSize);
    // Wiped before the status is looked at, so a failed parse leaves no plaintext behind either.
    WipeSecret(plain.data(), plain.size());
    if (status != BlockStatus::Ok)
        return status;
    // The 16 is the IV in front of the ciphertext; with 48 padded bytes the data starts at pos +
    // 64.
    block.dataPos = pos + 16 + padded;
    // Keeps the end of the data within 2^62; comparing by subtraction stops a huge dataSize from
    // wrapping the sum.
    if (dataSize > (std::uint64_t{1} << 62) - block.dataPos)
        return BlockStatus::Broken;
    block.nextPos = block.dataPos + dataSize;
    return BlockStatus::Ok;
}

BlockStatus ArchiveSession::ReadEncryptedRar4Block(std::uint64_t pos, Block& block, int& code, bool& wrongPassword)
{
    wrongPassword = false;
    // Without a check value in the format, a header that decrypts to nonsense is
    // how a wrong password shows, until one header has decrypted soundly.
    const auto garbled = [&] {
        wrongPassword = !m_headerPasswordChecked;
        return BlockStatus::Broken;
    };
    std::array<std::uint8_t, 24> start{};  // salt, then the first cipher block
    if (m_volume.file.ReadAt(pos, start.data(), start.size()) != static_cast<std::ptrdiff_t>(start.size()))
        return BlockStatus::Broken;
    // Each header carries its own salt, and both the key and the IV come from it and the password,
    // so no IV is stored.
    const auto keys = m_keys.Rar3(std::span<const std::uint8_t>(start.data(), kRar3SaltSize));
    if (!keys) {
        code = RAR_NO_MEMORY;
        return BlockStatus::Encrypted;
    }
    AesCbcDecryptor aes;
    if (!aes.Start(keys->key.bytes,
            std::span<const std::uint8_t, kAesBlockSize>(keys->iv.bytes.data(), kAesBlockSize))) {
        code = RAR_NO_MEMORY;
        return BlockStatus::Encrypted;
    }
    std::array<std::uint8_t, 16> first{};
    if (aes.Update(start.data() + 8, 16, first.data()) != 16)
        return BlockStatus::Broken;
    // The little-endian size counts the whole header, CRC included. Bytes 2D 00 mean 45, padded to
    // 48, so 32 more bytes follow the first block.
    const std::size_t size = static_cast<std::size_t>(first[5] | (first[6] << 8));
    // The size field itself ends at byte 7, so a smaller value cannot be genuine; it would also
    // let size - 2 below underflow.
    if (size < 7)
        return garbled();
    const std::size_t padded = static_cast<std::size_t>(RoundUp16(size));
    std::vector<std::uint8_t> plain(padded);
    std::memcpy(plain.data(), first.data(), 16 < padded ? 16 : padded);
    if (padded > 16) {
        std::vector<std::uint8_t> cipher(padded - 16);
        // A garbled size may point past the end of the file.
        if (m_volume.file.ReadAt(pos + 24, cipher.data(), cipher.size()) != static_cast<std::ptrdiff_t>(cipher.size()))
            return garbled();
        if (aes.Update(cipher.data(), cipher.size(), plain.data() + 16) != static_cast<std::ptrdiff_t>(cipher.size()))
            return BlockStatus::Broken;
    }
    const std::uint16_t storedCrc = static_cast<std::uint16_t>(plain[0] | (plain[1] << 8));
    // Only the low 16 bits of the CRC-32 are stored, and they cover everything after the CRC
    // field.
    if ((Crc32(0, plain.data() + 2, size - 2) & 0xFFFF) != storedCrc) {
        WipeSecret(plain.data(), plain.size());
        return garbled();
    }
    // From here on, a header that fails its checks counts as damage.
    m_headerPasswordChecked = true;
    // The position passed is just past the 8-byte salt and the padded header, not past the
    // header's unpadded size.
    const BlockStatus status = ParseRar4Header(plain.data(), size, pos + 8 + padded, block, m_volume.main, m_names);
    WipeSecret(plain.data(), plain.size());
    return status;
}

}  // namespace rarengine
