// SPDX-License-Identifier: GPL-3.0-or-later
// Whether what a job is about to unpack fits on the disk it goes to.
#pragma once

#include <cstdint>
#include <string>

// The line a job records when bytes will not fit on the file system holding
// folder; empty when they fit or its free space cannot be known.
std::string FreeSpaceShortfallLine(std::int64_t bytes, const std::string& folder);

// A running cap on what an unpacking writes, for archives whose entries need
// not declare their sizes. The sizes counted up front are set aside; whatever
// an entry writes beyond what was counted for it comes out of the rest of the
// free space, the spare, and the block that would need more than is left is
// refused before it is written.
class FreeSpaceBudget {
public:
    // Caps nothing: the free space is not known.
    FreeSpaceBudget() = default;
    // freeBytes: the destination's free space (negative: not known, nothing is
    // capped); countedBytes: the sizes counted for all the entries.
    FreeSpaceBudget(std::int64_t freeBytes, std::int64_t countedBytes);

    // The job's line when the counted sizes alone do not fit; empty otherwise.
    std::string ShortfallLine() const;
    // The next entry, counted at countedBytes (a negative count is none).
    void StartEntry(std::int64_t countedBytes);
    // Bytes the current entry is about to write; false, and nothing taken,
    // when they would pass the cap. The job then ends with ShortfallLine's text.
    bool Take(std::int64_t bytes);

    static constexpr const char* kLine = "Not enough free disk space to unpack this archive";

private:
    bool m_capped = false;
    std::int64_t m_spare = 0;  // free bytes beyond every counted size, not yet used
    std::int64_t m_entryCounted = 0;
    std::int64_t m_entryWritten = 0;
};
