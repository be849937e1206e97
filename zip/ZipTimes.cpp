// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipTimes.h"

#include <ctime>
#include <iterator>

namespace zipdetail {

namespace {

// Converts between Unix seconds, packed DOS date and time, and FILETIME ticks. DOS values carry no
// zone, so both directions go through the local one: unpacked fields are checked, turned into Unix
// seconds with a cached zone offset and scaled to ticks, while packing starts from localtime_r.
// The offset cache is static and lives on between calls.
constexpr std::int64_t SECONDS_1601_TO_1970 = 11644473600;
constexpr std::int64_t TICKS_PER_SECOND = 10000000;
constexpr std::uint32_t DOS_EARLIEST = (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
// 2107-12-31 23:59:58: the 7-bit year counts from 1980 and seconds are stored halved, so 127 and
// 29 are the last values.
constexpr std::uint32_t DOS_LATEST = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

bool IsCalendarTime(int year, int month, int day, int hour, int minute, int second)
{
    // The month is tested before DaysInMonth runs, which indexes its table with month - 1.
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) && hour < 24 && minute < 60 &&
        second < 60;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day)
{
    // January and February count towards the year before, which puts the leap day at the end of
    // the counted year.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 counts as year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080
    // - 719468 = 0.
    return era * 146097 + doe - 719468;
}

std::int64_t LocalToUnixUncached(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // let the zone rules decide whether summer time applied then
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// mktime looks at the zone file on every call, one system call per entry; the
// zone's offset is the same for a whole local hour, so it is asked once per hour.
std::int64_t LocalToUnix(int year, int month, int day, int hour, int minute, int second)
{
    struct Slot {
        std::int64_t key = -1;
        std::int64_t offset = 0;  // Unix time minus the same fields read as UTC
    };
    static Slot cache[64];
    const std::int64_t asUtcHour = (DaysFromCivil(year, month, day) * 24 + hour) * 3600;
    const std::int64_t key = asUtcHour / 3600;
    // Hours 64 apart share a slot and replace each other; the stored key tells whose offset it
    // holds.
    Slot& slot = cache[static_cast<std::size_t>(key) % std::size(cache)];
    if (slot.key != key) {
        // In a zone two hours ahead of UTC, mktime gives 7200 less than the UTC reading, so the
        // offset is -7200.
        slot.offset = LocalToUnixUncached(year, month, day, hour, 0, 0) - asUtcHour;
        slot.key = key;
    }
    return asUtcHour + minute * 60 + second + slot.offset;
}

}  // namespace

std::uint64_t FileTimeFromUnix(std::int64_t unixSeconds)
{
    // A negative sum would wrap to a huge value in the unsigned cast below.
    if (unixSeconds < -SECONDS_1601_TO_1970)
        return 0;
    return static_cast<std::uint64_t>(unixSeconds + SECONDS_1601_TO_1970) * TICKS_PER_SECOND;
}

std::uint64_t FileTimeFromDos(std::uint32_t dosDateTime)
{
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFF;
    int year = static_cast<int>(date >> 9) + 1980;
    int month = static_cast<int>((date >> 5) & 15);
    int day = static_cast<int>(date & 31);
    int hour = static_cast<int>(time >> 11);
    int minute = static_cast<int>((time >> 5) & 63);
    int second = static_cast<int>(time & 31) * 2;
    // The bit fields can hold more than a calendar allows, such as month 15 or second 62.
    if (!IsCalendarTime(year, month, day, hour, minute, second)) {
        year = 1980;
        month = day = 1;
        hour = minute = second = 0;
    }
    return FileTimeFromUnix(LocalToUnix(year, month, day, hour, minute, second));
}

std::uint32_t DosFromUnix(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return DOS_EARLIEST;
    const int year = tm.tm_year + 1900;
    if (year < 1980)
        return DOS_EARLIEST;
    if (year > 2107)
        return DOS_LATEST;
    // 2024-03-15 packs as 44, 3 and 15, giving 0x586F.
    const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
        (static_cast<std::uint32_t>(tm.tm_mon + 1) << 5) | static_cast<std::uint32_t>(tm.tm_mday);
    // A leap second (60) would overflow the 5-bit field.
    const int second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    // 13:45:31 packs to 0x6DAF; halving drops the odd second, so it reads back as 13:45:30.
    const std::uint32_t time = (static_cast<std::uint32_t>(tm.tm_hour) << 11) |
        (static_cast<std::uint32_t>(tm.tm_min) << 5) | static_cast<std::uint32_t>(second / 2);
    return (date << 16) | time;
}

}  // namespace zipdetail
