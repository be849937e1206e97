// SPDX-License-Identifier: GPL-3.0-or-later
// RAR 3.x/4.x encryption: the AES-128 key and IV derived from the password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "CryptoPassword.h"
#include "CryptoSecret.h"

namespace rarengine {

inline constexpr std::size_t kRar3SaltSize = 8;

// SHA-1 over 2^18 rounds of (UTF-16LE password, salt, round number as 3
// little-endian bytes); one IV byte is taken every 2^14 rounds, and the final
// digest's first 16 bytes, each 32-bit word byte-swapped, are the key.
struct Rar3Keys {
    SecretBlock<16> key;
    SecretBlock<16> iv;
};

// salt is 8 bytes, or empty for an entry stored without one (no salt flag).
// Null for another salt size or a library failure. Slow by design (2^18 SHA-1
// rounds): go through KeyRing, which caches.
std::shared_ptr<const Rar3Keys> DeriveRar3Keys(const Password& password, std::span<const std::uint8_t> salt);

}  // namespace rarengine
