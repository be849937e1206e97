// SPDX-License-Identifier: GPL-3.0-or-later
#include "DosTime.h"

namespace rarengine {

// Converts between Unix time and the packed DOS word, and from Unix time to 1601-based file time.
// The DOS conversions use the C library's local-time calls, so their results depend on the
// process's time zone.
std::int64_t DosTimeToUnix(std::uint32_t dos)
{
    std::tm t{};
    t.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
    t.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
    t.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    t.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    t.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    t.tm_sec = static_cast<int>((dos & 0x1F) * 2);
    // The word records no daylight saving, so mktime is left to work it out for that date.
    t.tm_isdst = -1;
    // A stored month of 0 would otherwise make mktime roll back into the previous December.
    if (t.tm_mon < 0)
        t.tm_mon = 0;
    if (t.tm_mday == 0)
        t.tm_mday = 1;
    const std::time_t value = std::mktime(&t);
    return value == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(value);
}

std::uint32_t UnixToDosTime(std::int64_t unixSeconds)
{
    const std::time_t value = static_cast<std::time_t>(unixSeconds);
    std::tm t{};
    if (!localtime_r(&value, &t) || t.tm_year < 80)
        return (1u << 21) | (1u << 16);  // 1980-01-01 00:00, the earliest DOS time
    // Only the year is capped to fit its seven bits; month, day and time stay as they were.
    if (t.tm_year > 80 + 127)
        t.tm_year = 80 + 127;
    return (static_cast<std::uint32_t>(t.tm_year - 80) << 25) | (static_cast<std::uint32_t>(t.tm_mon + 1) << 21) |
        (static_cast<std::uint32_t>(t.tm_mday) << 16) | (static_cast<std::uint32_t>(t.tm_hour) << 11) |
        (static_cast<std::uint32_t>(t.tm_min) << 5) | static_cast<std::uint32_t>(t.tm_sec / 2);
}

std::uint64_t UnixToFileTime(std::int64_t unixSeconds, std::uint32_t nanoseconds)
{
    constexpr std::int64_t kEpochDifference = 11644473600;  // seconds from 1601 to 1970
    // An earlier time would give a negative sum and wrap to a huge unsigned value.
    if (unixSeconds < -kEpochDifference)
        return 0;
    return static_cast<std::uint64_t>(unixSeconds + kEpochDifference) * 10000000u + nanoseconds / 100;
}

}  // namespace rarengine
