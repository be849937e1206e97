// SPDX-License-Identifier: GPL-3.0-or-later
// The DOS date-and-time word of RAR 1.5-4.x headers (local time) and its
// conversions to and from Unix time.
#pragma once

#include <cstdint>
#include <ctime>

namespace rarengine {

std::int64_t DosTimeToUnix(std::uint32_t dos);
std::uint32_t UnixToDosTime(std::int64_t unixSeconds);
// 100-nanosecond units since 1601, as the entry header's Mtime fields carry it.
std::uint64_t UnixToFileTime(std::int64_t unixSeconds, std::uint32_t nanoseconds);

}  // namespace rarengine
