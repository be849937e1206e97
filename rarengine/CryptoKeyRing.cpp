// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoKeyRing.h"

#include <algorithm>

namespace rarengine {

namespace {

// Archives that give every entry its own salt would otherwise grow the cache
// without bound; the oldest keys go first.
constexpr std::size_t kMaxCached = 16;

template <typename Entry>
void Remember(std::vector<Entry>& cache, Entry entry)
{
    if (cache.size() >= kMaxCached)
        cache.erase(cache.begin());
    cache.push_back(std::move(entry));
}

bool SameSalt(const std::vector<std::uint8_t>& a, std::span<const std::uint8_t> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

void KeyRing::SetPassword(std::string_view utf8)
{
    Password next(utf8);
    if (next.SameAs(m_password))
        return;
    Clear();
    m_password = std::move(next);
}

Password KeyRing::Reject()
{
    Password rejected = std::move(m_password);
    Clear();
    return rejected;
}

void KeyRing::Clear()
{
    m_password = Password();
    m_rar5.clear();
    m_rar3.clear();
}

std::shared_ptr<const Rar5Keys> KeyRing::Rar5(std::span<const std::uint8_t, kRar5SaltSize> salt, unsigned lg2Count)
{
    if (!HasPassword())
        return nullptr;
    for (const Rar5Entry& e : m_rar5)
        if (e.lg2Count == lg2Count && SameSalt(e.salt, salt))
            return e.keys;
    auto keys = DeriveRar5Keys(m_password, salt, lg2Count);
    if (keys)
        Remember(m_rar5, Rar5Entry{std::vector<std::uint8_t>(salt.begin(), salt.end()), lg2Count, keys});
    return keys;
}

std::shared_ptr<const Rar3Keys> KeyRing::Rar3(std::span<const std::uint8_t> salt)
{
    if (!HasPassword())
        return nullptr;
    for (const Rar3Entry& e : m_rar3)
        if (SameSalt(e.salt, salt))
            return e.keys;
    auto keys = DeriveRar3Keys(m_password, salt);
    if (keys)
        Remember(m_rar3, Rar3Entry{std::vector<std::uint8_t>(salt.begin(), salt.end()), keys});
    return keys;
}

}  // namespace rarengine
