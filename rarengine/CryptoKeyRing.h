// SPDX-License-Identifier: GPL-3.0-or-later
// The password of one open archive and the keys derived from it. Every
// encrypted header and entry of an archive usually shares one salt, and the
// derivations are slow by design, so each (salt, count) is derived once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "CryptoPassword.h"
#include "CryptoRar3.h"
#include "CryptoRar5.h"

namespace rarengine {

class KeyRing {
public:
    // Replaces the password and forgets every key derived from the old one.
    void SetPassword(std::string_view utf8);
    // Forgets password and keys (they are wiped once no caller holds them).
    void Clear();
    bool HasPassword() const { return !m_password.Empty(); }
    // The ciphers before RAR 2.9 take the password itself as their key.
    const Password& Current() const { return m_password; }
    // Takes out a password found wrong and forgets its keys; the caller keeps it
    // only to tell whether the next answer is the same one again.
    Password Reject();
    bool Holds(const Password& password) const { return HasPassword() && m_password.SameAs(password); }

    // Null as DeriveRar5Keys / DeriveRar3Keys, and without a password.
    std::shared_ptr<const Rar5Keys> Rar5(std::span<const std::uint8_t, kRar5SaltSize> salt, unsigned lg2Count);
    std::shared_ptr<const Rar3Keys> Rar3(std::span<const std::uint8_t> salt);

private:
    struct Rar5Entry {
        std::vector<std::uint8_t> salt;
        unsigned lg2Count = 0;
        std::shared_ptr<const Rar5Keys> keys;
    };
    struct Rar3Entry {
        std::vector<std::uint8_t> salt;
        std::shared_ptr<const Rar3Keys> keys;
    };

    Password m_password;
    std::vector<Rar5Entry> m_rar5;
    std::vector<Rar3Entry> m_rar3;
};

}  // namespace rarengine
