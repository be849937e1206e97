// SPDX-License-Identifier: GPL-3.0-or-later
// Bounds-checked reading of little-endian fields and RAR 5 variable-length
// integers from a header held in memory. A read past the end sets the reader
// to failed and yields zeros, so parsers check Ok() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rarengine {

class FieldReader {
public:
    FieldReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_ok ? m_size - m_pos : 0; }
    const std::uint8_t* Here() const { return m_data + m_pos; }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Fixed(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Fixed(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Fixed(4)); }
    std::uint64_t U64() { return Fixed(8); }

    // At most 10 bytes of 7 bits each; anything longer is a broken header.
    std::uint64_t VInt()
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            if (!Need(1))
                return 0;
            const std::uint8_t b = m_data[m_pos++];
            if (shift < 64)
                value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
        m_ok = false;
        return 0;
    }

    bool Bytes(void* out, std::size_t n)
    {
        if (!Need(n))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            static_cast<std::uint8_t*>(out)[i] = m_data[m_pos + i];
        m_pos += n;
        return true;
    }

    std::string Text(std::size_t n)
    {
        if (!Need(n))
            return {};
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }

    void Skip(std::uint64_t n)
    {
        if (Need(n))
            m_pos += static_cast<std::size_t>(n);
    }

private:
    bool Need(std::uint64_t n)
    {
        if (!m_ok || n > m_size - m_pos) {
            m_ok = false;
            return false;
        }
        return true;
    }

    std::uint64_t Fixed(int n)
    {
        if (!Need(static_cast<std::uint64_t>(n)))
            return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(m_data[m_pos + static_cast<std::size_t>(i)]) << (8 * i);
        m_pos += static_cast<std::size_t>(n);
        return v;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace rarengine
