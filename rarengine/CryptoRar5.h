// SPDX-License-Identifier: GPL-3.0-or-later
// RAR 5 encryption: the keys derived from the password, the stored password
// check, and the keyed checksums of encrypted entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "CryptoPassword.h"
#include "CryptoSecret.h"

namespace rarengine {

inline constexpr std::size_t kRar5SaltSize = 16;
inline constexpr std::size_t kRar5IvSize = 16;
inline constexpr std::size_t kRar5CheckSize = 8;
// The stored check: the 8-byte check value, then the first 4 bytes of its SHA-256.
inline constexpr std::size_t kRar5CheckRecordSize = 12;
// Larger iteration counts are refused: an archive could otherwise stall the
// program for hours before its first byte.
inline constexpr unsigned kRar5MaxLg2Count = 24;

// PBKDF2-HMAC-SHA256 over the UTF-8 password and the salt, block 1 only: its
// value after 2^lg2Count iterations is the AES-256 key, 16 iterations more give
// the hash key, 16 more the password check (folded from 32 to 8 bytes by XOR).
struct Rar5Keys {
    SecretBlock<32> key;
    SecretBlock<32> hashKey;
    SecretBlock<kRar5CheckSize> check;
};

// Null when lg2Count exceeds kRar5MaxLg2Count or the library fails. Slow by
// design (32768 iterations and more): go through KeyRing, which caches.
std::shared_ptr<const Rar5Keys> DeriveRar5Keys(const Password& password,
    std::span<const std::uint8_t, kRar5SaltSize> salt, unsigned lg2Count);

enum class PasswordCheck {
    Correct,
    Wrong,
    Unknown,  // the stored check record is damaged (its own checksum fails): it cannot tell
};

PasswordCheck CheckRar5Password(const Rar5Keys& keys, std::span<const std::uint8_t, kRar5CheckRecordSize> record);

// An encrypted entry whose encryption record has flag 0x0002 stores its CRC32
// and BLAKE2sp not as computed but converted with the hash key, so that they
// reveal nothing about the content. Convert the computed value and compare it
// with the stored one. Empty only when the library fails (out of memory).
std::optional<std::uint32_t> ConvertRar5Crc32(const Rar5Keys& keys, std::uint32_t crc);
std::optional<std::array<std::uint8_t, 32>> ConvertRar5Blake2sp(const Rar5Keys& keys,
    std::span<const std::uint8_t, 32> digest);

}  // namespace rarengine
