// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipSource.h"

#include "ZipAttributes.h"
#include "ZipFailureCause.h"
#include "ZipInflater.h"
#include "ZipTimes.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zipdetail {

namespace {

// Gathers what an entry records about an open descriptor, then reads its bytes. The two Describe
// functions turn file or folder metadata into a SourceDescription, whose read limit can bound the
// reader. The reader delivers bytes in order while keeping a running count and CRC of them, and
// once it is cancelled or has failed it gives nothing more.
bool HiddenName(std::string_view entryName)
{
    // Folder names end in "/", so trailing slashes go first: "docs/.cache/" is judged by ".cache",
    // not by an empty last part.
    while (!entryName.empty() && entryName.back() == '/')
        entryName.remove_suffix(1);
    const std::size_t slash = entryName.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? entryName : entryName.substr(slash + 1);
    return last.starts_with('.');
}

}  // namespace

bool DescribeFileSource(int fd, std::string_view entryName, SourceDescription* out)
{
    struct statx stx {};
    // An empty path with AT_EMPTY_PATH queries the descriptor itself, so no path is looked up
    // again.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        NoteOsError(errno);
        return false;
    }
    out->externalAttributes = ExternalFromFileMode(stx.stx_mode, HiddenName(entryName));
    out->accessTime = stx.stx_atime.tv_sec;
    out->modificationTime = stx.stx_mtime.tv_sec;
    // Not every file system keeps a birth time; the last write is the nearest stand-in.
    out->creationTime = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_mtime.tv_sec;
    out->dosDateTime = DosFromUnix(out->modificationTime);
    out->size = stx.stx_size;
    out->regularFile = S_ISREG(stx.stx_mode);
    return true;
}

bool DescribeFolderSource(int fd, SourceDescription* out)
{
    // Built in a local, so *out stays untouched when a check below fails.
    SourceDescription d;
    d.externalAttributes = FOLDER_EXTERNAL_ATTRIBUTES;
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            NoteOsError(errno);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            NoteOsError(ENOTDIR);
            return false;
        }
        d.externalAttributes = ExternalFromFolderMode(st.st_mode);
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    d.accessTime = d.modificationTime = d.creationTime = now;
    d.dosDateTime = DosFromUnix(now);
    *out = d;
    return true;
}

std::size_t ZipSourceReader::Read(std::uint8_t* out, std::size_t size)
{
    if (m_cancelled || m_failed)
        return 0;
    // Cancel is asked before the limit is checked, so even a call that would give 0 anyway can
    // still end as cancelled.
    if (m_progress && m_progress->ZipCancelRequested()) {
        m_cancelled = true;
        return 0;
    }
    if (m_bytesRead >= m_limit)
        return 0;
    // With a limit of 100 and 90 bytes read, a request for 64 shrinks to 10.
    if (size > m_limit - m_bytesRead)
        size = static_cast<std::size_t>(m_limit - m_bytesRead);
    ssize_t n;
    do {
        n = ::read(m_fd, out, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        NoteOsError(errno);
        m_failed = true;
        return 0;
    }
    if (n == 0)
        return 0;
    const auto k = static_cast<std::size_t>(n);
    m_bytesRead += k;
    m_crc = Crc32(m_crc, out, k);
    if (m_progress)
        m_progress->ZipSourceBytesRead(k);
    return k;
}

}  // namespace zipdetail
