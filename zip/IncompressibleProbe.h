// SPDX-License-Identifier: GPL-3.0-or-later
// Whether deflate would gain nothing on a file (video, photos of some kinds,
// archives, encrypted data), found before it is packed so that such a file can
// be stored at copy speed instead of deflated at a few dozen MB/s for no gain.
#pragma once

#include <cstdint>

namespace zipdetail {

// Files smaller than this are not probed: deflating them costs little.
inline constexpr std::uint64_t INCOMPRESSIBLE_PROBE_MIN_SIZE = 1024 * 1024;

// A few samples spread over the file are deflated quickly; only when none of
// them gets smaller is the file taken as incompressible. Reads with pread, so
// the file position is left as it was; false on any read or codec failure.
bool LooksIncompressible(int fd, std::uint64_t size);

}  // namespace zipdetail
