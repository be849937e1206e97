// SPDX-License-Identifier: GPL-3.0-or-later
#include "RarMessages.h"

#include "ShownNames.h"
#include "rar_engine_api.h"

#include <iterator>

namespace {
// Holds the fixed line templates for engine codes and fills them in. A caller gets a template from
// RarLineTemplate, which picks a row by code and a column by place, then hands it to RarLine with
// the names, and with a figure from MemoryFigure where the template has %M. The templates are
// constants and no state is kept between calls, so the returned pointers stay valid for the life
// of the program.
constexpr const char* kBadFormat = "%V: unsupported format or encryption";
constexpr const char* kOutOfMemory = "%V: out of memory";
constexpr const char* kNeedsMemory = "%V: needs %M of memory to unpack";
constexpr const char* kCannotOpenRar = "%V: Could not open the RAR file";

// A new code goes above the -1 row, which has to stay last. That row's four templates must not be
// null, because null cells in other rows are filled from it.
constexpr RarCodeRow kRows[] = {
    {RAR_NO_MEMORY, false, "Not enough memory", "%E: out of memory", kOutOfMemory, kOutOfMemory},
    {RAR_BAD_DATA, false, "%V: Archive header broken", "%V: CRC error", "%V: File header broken", "%V: File is broken"},
    {RAR_BAD_ARCHIVE, false, "%V Is not RAR archive", "%V: Bad volume", kBadFormat, kBadFormat},
    {RAR_UNKNOWN_FORMAT, false, nullptr, "%V: Unknown archive format", kBadFormat, kBadFormat},
    // Not told again after the volume callback's "File missing:" line for the same cause.
    {RAR_EOPEN, false, "Cannot open %V", kCannotOpenRar, kCannotOpenRar, kCannotOpenRar},
    {RAR_ECREATE, false, nullptr, "Unable to create \"%E\" on the hard disk drive.", nullptr, nullptr},
    {RAR_ECLOSE, false, nullptr, "%V: File close error", nullptr, nullptr},
    {RAR_EREAD, false, nullptr, "Unable to extract \"%E\" because of a read error.", "%V: read error",
        "%V: read error"},
    {RAR_EWRITE, false, nullptr, "Unable to write %E to the hard disk drive.", nullptr, nullptr},
    {RAR_UNKNOWN, false, "%V: Unknown error", "%V: Unknown error", nullptr, nullptr},
    // However the engine came to give up on the password, the user is asked.
    {RAR_MISSING_PASSWORD, true, nullptr, nullptr, nullptr, nullptr},
    {RAR_BAD_PASSWORD, true, nullptr, nullptr, nullptr, nullptr},
    {RAR_LARGE_DICT, false, nullptr, "%E: needs %M of memory to unpack", kNeedsMemory, kNeedsMemory},
    // Every other code.
    {-1, false, "%V: Error opening archive", "%E: damaged or unsupported data", "%V: damaged or unsupported data",
        "%V: damaged or unsupported data"},
};

const char* At(const RarCodeRow& row, RarCodeAt at)
{
    switch (at) {
    case RarCodeAt::Open:
        return row.open;
    case RarCodeAt::Entry:
        return row.entry;
    case RarCodeAt::ListWalk:
        return row.listWalk;
    case RarCodeAt::ExtractWalk:
        return row.extractWalk;
    }
    return nullptr;
}

const RarCodeRow& RowOf(int code)
{
    for (const RarCodeRow& row : kRows)
        if (row.code == code)
            return row;
    // No row matched, so the default row stands in and the reference returned is valid for
    // whatever code comes in.
    return kRows[std::size(kRows) - 1];
}

}  // namespace

std::span<const RarCodeRow> RarCodeTable()
{
    return kRows;
}

const char* RarLineTemplate(int code, RarCodeAt at)
{
    const RarCodeRow& row = RowOf(code);
    // RAR_BAD_PASSWORD at Entry gives null, which tells the caller to ask. At Open the same code
    // goes on, finds a null cell and ends up with "%V: Error opening archive".
    if (row.asksPassword && at != RarCodeAt::Open)
        return nullptr;
    const char* line = At(row, at);
    return line ? line : At(kRows[std::size(kRows) - 1], at);
}

std::string RarLine(const char* lineTemplate, const std::string& volume, const std::string& entry,
    const std::string& memory)
{
    // One pass over the template: a name holding "%E" is never filled in again.
    std::string line;
    const std::string shownVolume = entrynames::ShownName(volume);
    const std::string shownEntry = entrynames::ShownName(entry);
    for (const char* p = lineTemplate; *p != '\0'; ++p) {
        // Reading p[1] stays inside the string even for a trailing '%', where it is the
        // terminator. Such a '%' is copied as it stands, and so is one before another letter.
        const char mark = p[0] == '%' ? p[1] : '\0';
        if (mark == 'V' || mark == 'E' || mark == 'M') {
            line += mark == 'V' ? shownVolume : mark == 'E' ? shownEntry : memory;
            ++p;
        } else {
            line += *p;
        }
    }
    return line;
}

std::string MemoryFigure(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    // One byte under 1 GiB is still told in MiB and rounds up to "1024 MiB"; 1.5 GiB gives "2
    // GiB".
    if (bytes >= kGiB)
        return std::to_string(bytes / kGiB + (bytes % kGiB != 0 ? 1 : 0)) + " GiB";
    return std::to_string(bytes / kMiB + (bytes % kMiB != 0 ? 1 : 0)) + " MiB";
}
