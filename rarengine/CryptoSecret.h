// SPDX-License-Identifier: GPL-3.0-or-later
// Containers for key material and passwords that wipe their bytes when they
// are destroyed, so that nothing secret outlives the archive that needed it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace rarengine {

// Overwrites size bytes in a way the optimiser may not drop.
void WipeSecret(void* data, std::size_t size);

// A fixed-size secret: a key, a password-derived IV, a check value.
template <std::size_t N>
struct SecretBlock {
    std::array<std::uint8_t, N> bytes{};

    SecretBlock() = default;
    SecretBlock(const SecretBlock&) = default;
    SecretBlock& operator=(const SecretBlock&) = default;
    ~SecretBlock() { WipeSecret(bytes.data(), bytes.size()); }

    std::uint8_t* data() { return bytes.data(); }
    const std::uint8_t* data() const { return bytes.data(); }
    static constexpr std::size_t size() { return N; }
};

// A secret of run-time size (password text), on the heap and never copied.
class SecretBuffer {
public:
    SecretBuffer() = default;
    explicit SecretBuffer(std::size_t size);
    SecretBuffer(const std::uint8_t* data, std::size_t size);
    ~SecretBuffer();
    SecretBuffer(SecretBuffer&& other) noexcept;
    SecretBuffer& operator=(SecretBuffer&& other) noexcept;
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    std::uint8_t* data() { return m_data.get(); }
    const std::uint8_t* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool SameBytes(const SecretBuffer& other) const;

private:
    void Release();

    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size = 0;
};

}  // namespace rarengine
