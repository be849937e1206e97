// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the cryptography tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "CryptoInput.h"
#include "Decoder.h"
#include "TestSupport.h"

namespace cryptotest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes FromHex(std::string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Reproducible bytes of no pattern, seeded.
inline Bytes Pseudo(std::size_t size, std::uint32_t seed)
{
    const std::string s = testsupport::MakeData(size, seed, false);
    return Bytes(s.begin(), s.end());
}

// How a decrypting input is read in a table of cases: the plaintext's size,
// the pieces its source hands out, and the reads made of it.
struct InputCase {
    std::size_t plainSize;
    std::size_t sourceChunk;
    std::size_t readSize;
};

// "plain1000_chunk7_read13"; a chunk of SIZE_MAX is the whole source at once.
inline std::string InputCaseName(const ::testing::TestParamInfo<InputCase>& param)
{
    const InputCase& c = param.param;
    return "plain" + std::to_string(c.plainSize) + "_chunk" +
        (c.sourceChunk == SIZE_MAX ? std::string("all") : std::to_string(c.sourceChunk)) + "_read" +
        std::to_string(c.readSize);
}

inline Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Packed data from memory, handed out at most chunk bytes per read; counts what was taken.
class MemoryInput : public rarengine::PackedInput {
public:
    MemoryInput(const std::uint8_t* data, std::size_t size, std::size_t chunk = SIZE_MAX)
        : m_data(data), m_size(size), m_chunk(chunk)
    {
    }

    std::ptrdiff_t Read(std::uint8_t* buf, std::size_t n) override
    {
        if (m_failAt != SIZE_MAX && m_pos >= m_failAt)
            return -1;
        const std::size_t take = std::min({n, m_size - m_pos, m_chunk});
        std::memcpy(buf, m_data + m_pos, take);
        m_pos += take;
        return static_cast<std::ptrdiff_t>(take);
    }

    std::size_t Consumed() const { return m_pos; }
    void FailFrom(std::size_t pos) { m_failAt = pos; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_chunk;
    std::size_t m_pos = 0;
    std::size_t m_failAt = SIZE_MAX;
};

// Everything a PackedInput delivers, read n bytes at a time; -1 ends with what was read and sets failed.
inline Bytes ReadAll(rarengine::PackedInput& in, std::size_t n, bool* failed = nullptr)
{
    Bytes out;
    Bytes buf(n);
    for (;;) {
        const std::ptrdiff_t got = in.Read(buf.data(), n);
        if (got < 0) {
            if (failed)
                *failed = true;
            return out;
        }
        if (got == 0)
            return out;
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
}

// Reads input as the case says: it must give exactly the first plainSize bytes
// of plain, take exactly encryptedSize bytes from source and then end.
inline void ExpectDecryptsExactly(rarengine::DecryptingInput& input, const MemoryInput& source, const InputCase& c,
    const Bytes& plain, std::size_t encryptedSize)
{
    ASSERT_TRUE(input.Ready());
    bool failed = false;
    const Bytes out = ReadAll(input, c.readSize, &failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(out, Bytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(c.plainSize)));
    EXPECT_EQ(source.Consumed(), encryptedSize);
    std::uint8_t extra[4];
    EXPECT_EQ(input.Read(extra, sizeof extra), 0);
}

}  // namespace cryptotest
