// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreeSpaceCheck.h"

#include "FileSystem.h"

#include <algorithm>

// Weighs what an unpacking will write against the disk's free space, once for the counted total
// and then block by block, where StartEntry must come before an entry's Take calls so that its
// count is the one used.
std::string FreeSpaceShortfallLine(std::int64_t bytes, const std::string& folder)
{
    return FreeSpaceBudget(platform::FreeSpace(folder), bytes).ShortfallLine();
}

FreeSpaceBudget::FreeSpaceBudget(std::int64_t freeBytes, std::int64_t countedBytes)
    : m_capped(freeBytes >= 0), m_spare(freeBytes - std::max<std::int64_t>(countedBytes, 0))
{
}

std::string FreeSpaceBudget::ShortfallLine() const
{
    return m_capped && m_spare < 0 ? kLine : std::string();
}

void FreeSpaceBudget::StartEntry(std::int64_t countedBytes)
{
    m_entryCounted = std::max<std::int64_t>(countedBytes, 0);
    m_entryWritten = 0;
}

bool FreeSpaceBudget::Take(std::int64_t bytes)
{
    if (!m_capped || bytes <= 0)
        return true;
    // Only what goes past the entry's own count draws on the spare.
    const std::int64_t before = std::max<std::int64_t>(m_entryWritten - m_entryCounted, 0);
    // With 100 bytes counted, 90 written and 30 more coming, before is 0 and after is 20, so 20
    // come out of the spare.
    const std::int64_t after = std::max<std::int64_t>(m_entryWritten + bytes - m_entryCounted, 0);
    if (after - before > m_spare)
        return false;
    m_spare -= after - before;
    m_entryWritten += bytes;
    return true;
}
