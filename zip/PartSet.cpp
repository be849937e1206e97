// SPDX-License-Identifier: GPL-3.0-or-later
#include "PartSet.h"

#include "FileWindow.h"
#include "ZipFailureCause.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace zipdetail {

ZipResult PartSet::Add(UniqueFd fd)
{
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        NoteOsError(errno);
        return ZIPRESULT_OPEN_FAILED;
    }
    if (!S_ISREG(st.st_mode))
        return ZIPRESULT_OPEN_FAILED;
    Part part;
    part.fd = std::move(fd);
    part.start = m_size;
    part.size = static_cast<std::uint64_t>(st.st_size);
    m_size += part.size;
    m_parts.push_back(std::move(part));
    return ZIPRESULT_OK;
}

ZipResult PartSet::Open(const std::vector<std::string>& paths, PartSet* out)
{
    PartSet set;
    set.m_parts.reserve(paths.size());
    for (const std::string& path : paths) {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!fd) {
            NoteOsError(errno);
            return ZIPRESULT_OPEN_FAILED;
        }
        if (const ZipResult added = set.Add(std::move(fd)); added != ZIPRESULT_OK)
            return added;
    }
    if (set.m_parts.empty())
        return ZIPRESULT_OPEN_FAILED;
    *out = std::move(set);
    return ZIPRESULT_OK;
}

ZipResult PartSet::Adopt(UniqueFd fd, PartSet* out)
{
    PartSet set;
    if (const ZipResult added = set.Add(std::move(fd)); added != ZIPRESULT_OK)
        return added;
    *out = std::move(set);
    return ZIPRESULT_OK;
}

ZipResult PartSet::Duplicate(PartSet* out) const
{
    PartSet set;
    set.m_parts.reserve(m_parts.size());
    for (const Part& part : m_parts) {
        UniqueFd fd(::fcntl(part.fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (!fd) {
            NoteOsError(errno);
            return ZIPRESULT_OPEN_FAILED;
        }
        // The sizes stay those seen at the first open: they fix where each part's bytes lie.
        set.m_parts.push_back(Part{std::move(fd), part.start, part.size});
    }
    set.m_size = m_size;
    *out = std::move(set);
    return ZIPRESULT_OK;
}

long long PartSet::Read(std::uint8_t* out, std::size_t size, std::uint64_t position) const
{
    // A single file reads as it always did, to its real end.
    if (m_parts.size() == 1)
        return ReadFully(m_parts.front().fd.Get(), out, size, position);
    return ReadAcross(out, size, position);
}

long long PartSet::ReadAcross(std::uint8_t* out, std::size_t size, std::uint64_t position) const
{
    // The last part whose start is at or before the position.
    auto part = std::upper_bound(m_parts.begin(), m_parts.end(), position,
        [](std::uint64_t at, const Part& p) { return at < p.start; });
    if (part == m_parts.begin())
        return 0;
    --part;
    std::size_t done = 0;
    for (; part != m_parts.end() && done < size; ++part) {
        const std::uint64_t at = position + done;
        if (at < part->start || at - part->start >= part->size)
            continue;  // an empty part, or one already passed
        const std::uint64_t offset = at - part->start;
        // A part read past the size it had at the open would shift every later byte.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, part->size - offset));
        const long long n = ReadFully(part->fd.Get(), out + done, want, offset);
        if (n < 0)
            return -1;
        done += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < want)
            break;  // the part shrank since it was opened: its end is the run's end
    }
    return static_cast<long long>(done);
}

}  // namespace zipdetail
