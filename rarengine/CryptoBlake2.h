// SPDX-License-Identifier: GPL-3.0-or-later
// BLAKE2sp, the checksum RAR 5 stores in an entry's hash record, over data
// that arrives in blocks of any size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace rarengine {

inline constexpr std::size_t kBlake2spDigestSize = 32;

class Blake2spHasher {
public:
    Blake2spHasher();
    ~Blake2spHasher();
    Blake2spHasher(const Blake2spHasher&) = delete;
    Blake2spHasher& operator=(const Blake2spHasher&) = delete;

    void Update(const std::uint8_t* data, std::size_t size);
    // The digest of everything given since construction or the last Final; the
    // hasher then starts over.
    std::array<std::uint8_t, kBlake2spDigestSize> Final();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace rarengine
