// SPDX-License-Identifier: GPL-3.0-or-later
// The sliding window of the RAR 1.5 and RAR 2.x decoders.
//
// Positions count from the start of the (solid) stream, so a distance is checked
// against what was really decoded instead of against stale window memory. The
// buffer grows with the stream up to the format's fixed window size, and decoded
// bytes are handed on in order, clipped to the entry being unpacked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Decoder.h"

namespace rarengine {

class OldLzWindow {
public:
    // Room kept free for one symbol's output: the longest match of either format
    // is under 270 bytes.
    static constexpr std::uint32_t kSymbolRoom = 512;
    static constexpr std::uint32_t kMinSize = 0x10000;

    explicit OldLzWindow(std::uint32_t maxSize) : m_maxSize(maxSize) {}

    // Starts a new stream; the memory already taken is kept for it.
    void Reset()
    {
        m_pos = 0;
        m_written = 0;
    }

    std::uint64_t Pos() const { return m_pos; }

    // Makes the buffer hold a stream of upTo bytes plus a symbol's room, up to the
    // maximum size. False when the memory cannot be had.
    bool Reserve(std::uint64_t upTo)
    {
        upTo += kSymbolRoom;
        std::uint64_t want = kMinSize;
        while (want < upTo && want < m_maxSize)
            want <<= 1;
        if (m_data.size() >= want)
            return true;
        std::vector<std::uint8_t> grown;
        try {
            grown.resize(static_cast<std::size_t>(want));
        } catch (const std::bad_alloc&) {
            return false;
        }
        // The history the old buffer holds moves to its place in the new one.
        const std::uint64_t oldSize = m_data.size();
        for (std::uint64_t p = m_pos > oldSize ? m_pos - oldSize : 0; p < m_pos; ++p)
            grown[static_cast<std::size_t>(p & (want - 1))] = m_data[static_cast<std::size_t>(p & (oldSize - 1))];
        m_data.swap(grown);
        m_mask = static_cast<std::size_t>(want - 1);
        return true;
    }

    void Put(std::uint8_t b)
    {
        m_data[static_cast<std::size_t>(m_pos) & m_mask] = b;
        ++m_pos;
    }

    // Repeats length bytes from distance back. False when the distance reaches
    // before the stream's start or beyond the window.
    bool Copy(std::uint32_t distance, std::uint32_t length)
    {
        if (length == 0)
            return true;
        if (distance == 0 || distance > m_pos || distance > m_data.size())
            return false;
        std::uint8_t* w = m_data.data();
        const std::size_t dst = static_cast<std::size_t>(m_pos) & m_mask;
        const std::size_t src = static_cast<std::size_t>(m_pos - distance) & m_mask;
        const bool apart = src + length <= dst || dst + length <= src;
        if (apart && dst + length <= m_data.size() && src + length <= m_data.size()) {
            std::memcpy(w + dst, w + src, length);
        } else {
            // Overlapping or wrapping: byte by byte, so a short distance repeats.
            for (std::uint32_t i = 0; i < length; ++i)
                w[(dst + i) & m_mask] = w[(src + i) & m_mask];
        }
        m_pos += length;
        return true;
    }

    // True when the bytes not yet handed on leave no room for another symbol.
    bool NeedsFlush() const { return m_pos - m_written + kSymbolRoom > m_data.size(); }

    // Hands on the bytes decoded since the last flush, leaving out any at or past
    // end (the entry's end). False when the output refuses them.
    bool Flush(UnpackedOutput& out, std::uint64_t end)
    {
        std::uint64_t from = m_written;
        const std::uint64_t to = std::min(m_pos, end);
        m_written = m_pos;
        while (from < to) {
            const std::size_t at = static_cast<std::size_t>(from) & m_mask;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, m_data.size() - at));
            if (!out.Write(m_data.data() + at, n))
                return false;
            from += n;
        }
        return true;
    }

    std::size_t Size() const { return m_data.size(); }

private:
    std::uint32_t m_maxSize;
    std::vector<std::uint8_t> m_data;
    std::size_t m_mask = 0;
    std::uint64_t m_pos = 0;
    std::uint64_t m_written = 0;
};

}  // namespace rarengine
