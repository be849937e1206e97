// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between the time formats of the ZIP format and FILETIME.
#pragma once

#include <cstdint>

namespace zipdetail {

// Unix seconds to FILETIME (100-ns units since 1601-01-01 UTC); times before 1601 give 0.
std::uint64_t FileTimeFromUnix(std::int64_t unixSeconds);

// A DOS date (high 16 bits) and time (low 16 bits), taken as local time. A value
// that is no calendar time (month 0, second 60...) reads as 1980-01-01 00:00.
std::uint64_t FileTimeFromDos(std::uint32_t dosDateTime);

// The local calendar time of a Unix time, packed as DOS date and time. DOS
// cannot show years outside 1980..2107; such times are pinned to the nearest end.
std::uint32_t DosFromUnix(std::int64_t unixSeconds);

}  // namespace zipdetail
