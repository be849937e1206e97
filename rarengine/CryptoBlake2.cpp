// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptoBlake2.h"

#include <cstring>
#include <vector>

#include <blake2.h>

namespace rarengine {

namespace {

// The library's update has a large fixed cost per call (it starts its parallel
// leaves every time), so small pieces are gathered first: 4 KiB pieces cost
// five times what 64 KiB ones do.
constexpr std::size_t kGather = 64 * 1024;

}  // namespace

struct Blake2spHasher::State {
    blake2sp_state s;
    std::vector<std::uint8_t> gathered = std::vector<std::uint8_t>(kGather);
    std::size_t fill = 0;
};

Blake2spHasher::Blake2spHasher() : m_state(std::make_unique<State>())
{
    blake2sp_init(&m_state->s, kBlake2spDigestSize);
}

Blake2spHasher::~Blake2spHasher() = default;

void Blake2spHasher::Update(const std::uint8_t* data, std::size_t size)
{
    State& st = *m_state;
    if (size < kGather - st.fill) {
        if (size != 0)
            std::memcpy(st.gathered.data() + st.fill, data, size);
        st.fill += size;
        return;
    }
    if (st.fill != 0) {
        const std::size_t top = kGather - st.fill;
        std::memcpy(st.gathered.data() + st.fill, data, top);
        blake2sp_update(&st.s, st.gathered.data(), kGather);
        st.fill = 0;
        data += top;
        size -= top;
    }
    const std::size_t direct = size - size % kGather;
    if (direct != 0)
        blake2sp_update(&st.s, data, direct);
    st.fill = size - direct;
    if (st.fill != 0)
        std::memcpy(st.gathered.data(), data + direct, st.fill);
}

std::array<std::uint8_t, kBlake2spDigestSize> Blake2spHasher::Final()
{
    State& st = *m_state;
    if (st.fill != 0)
        blake2sp_update(&st.s, st.gathered.data(), st.fill);
    st.fill = 0;
    std::array<std::uint8_t, kBlake2spDigestSize> digest{};
    blake2sp_final(&st.s, digest.data(), digest.size());
    blake2sp_init(&st.s, kBlake2spDigestSize);
    return digest;
}

}  // namespace rarengine
