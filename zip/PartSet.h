// SPDX-License-Identifier: GPL-3.0-or-later
// The files an archive is stored in, read as one run of bytes: a single file,
// the pieces of one archive cut apart, or the disks of a spanned set in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Handles.h"
#include "ZipResult.h"

namespace zipdetail {

class PartSet {
public:
    PartSet() = default;
    PartSet(PartSet&&) noexcept = default;
    PartSet& operator=(PartSet&&) noexcept = default;

    // Opens each path (non-blocking, so a FIFO cannot hang the open); every
    // part must be a regular file. ZIPRESULT_OPEN_FAILED otherwise.
    static ZipResult Open(const std::vector<std::string>& paths, PartSet* out);
    // A single descriptor already open.
    static ZipResult Adopt(UniqueFd fd, PartSet* out);
    // The same files through descriptors of its own (reads are positional, so
    // two readers never disturb each other).
    ZipResult Duplicate(PartSet* out) const;

    std::size_t Count() const { return m_parts.size(); }
    std::uint64_t Size() const { return m_size; }
    // Where a part's first byte lies in the run.
    std::uint64_t Start(std::size_t part) const { return m_parts[part].start; }

    // Reads until `size` bytes or the end of the last part, across parts; the
    // count read, or -1 with errno.
    long long Read(std::uint8_t* out, std::size_t size, std::uint64_t position) const;

private:
    struct Part {
        UniqueFd fd;
        std::uint64_t start = 0;
        std::uint64_t size = 0;
    };
    ZipResult Add(UniqueFd fd);
    long long ReadAcross(std::uint8_t* out, std::size_t size, std::uint64_t position) const;

    std::vector<Part> m_parts;
    std::uint64_t m_size = 0;
};

}  // namespace zipdetail
