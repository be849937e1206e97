// SPDX-License-Identifier: GPL-3.0-or-later
// Link entries: symbolic links (checked to stay inside the destination),
// and hard links and file copies made from an earlier extracted file.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "ArchiveSession.h"
#include "EntryNames.h"
#include "EntryPath.h"
#include "OutputFiles.h"

namespace rarengine {

int ArchiveSession::ExtractLink(const ArchiveEntry& entry, const std::vector<std::string>& components, bool extract)
{
    std::string target = entry.redirTarget;
    if (entry.linkTargetInData) {
        // RAR 1.5-4.x keep a Unix link's target as the entry's data.
        if (const int code = PrepareDecryption(entry); code != 0)
            return code;
        EntrySink sink(EntrySink::Target::Memory, -1, entry.unpSizeKnown ? entry.unpSize : EntrySink::kMemoryLimit,
            false, nullptr, m_blockBuffer);
        ArchiveEntry lastPart;
        int code = Unpack(entry, sink, lastPart);
        if (code == 0)
            code = CheckSums(lastPart, sink);
        if (code != 0)
            return code;
        target = sink.Memory();
    } else if (entry.packSize > 0) {
        PackedStream stream(*this, entry, m_entryDataPos);
        if (const int code = stream.SkipRest(); code != 0)
            return code;
    }
    if (!extract)
        return 0;
    if (entry.redirection == Redirection::Junction || components.empty() ||
        !entrynames::LinkTargetStaysInside(components.size() - 1, target))
        return RAR_ECREATE;
    if (entry.redirection == Redirection::WindowsSymlink) {
        for (char& c : target)
            if (c == '\\')
                c = '/';
    }
    const int parent = m_output->ParentFor(components, true);
    if (parent < 0)
        return RAR_ECREATE;
    const char* leaf = components.back().c_str();
    if (::symlinkat(target.c_str(), parent, leaf) != 0) {
        if (errno != EEXIST || ::unlinkat(parent, leaf, 0) != 0 || ::symlinkat(target.c_str(), parent, leaf) != 0)
            return RAR_ECREATE;
    }
    if (entry.hasMtime) {
        const timespec times[2] = {{0, UTIME_OMIT}, MtimeOf(entry)};
        ::utimensat(parent, leaf, times, AT_SYMLINK_NOFOLLOW);
    }
    return 0;
}

int ArchiveSession::ExtractCopy(const ArchiveEntry& entry, const std::vector<std::string>& components, Lifted lifted)
{
    if (entry.packSize > 0) {
        PackedStream stream(*this, entry, m_entryDataPos);
        if (const int code = stream.SkipRest(); code != 0)
            return code;
    }
    // The source is an earlier entry, named by its path in the archive: it must
    // be a regular file below the destination, reached without following links.
    std::vector<std::string> source = SanitizedComponents(entry.redirTarget).value_or(std::vector<std::string>{});
    // The target names the source as the archive stores it, the lifted folder included.
    if (lifted != Lifted::No && !source.empty()) {
        if (source.front() != m_liftedFolder)
            return RAR_ECREATE;
        source.erase(source.begin());
    }
    if (components.empty() || source.empty() || source == components)
        return RAR_ECREATE;
    const UniqueFd sourceFolder = m_output->OpenFolderOf(source);
    if (!sourceFolder)
        return RAR_ECREATE;
    const char* sourceLeaf = source.back().c_str();
    struct stat st {};
    if (::fstatat(sourceFolder.Get(), sourceLeaf, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return RAR_ECREATE;

    const int parent = m_output->ParentFor(components, true);
    if (parent < 0)
        return RAR_ECREATE;
    const char* leaf = components.back().c_str();
    if (entry.redirection == Redirection::HardLink) {
        // Without AT_SYMLINK_FOLLOW, linkat links the name itself and follows nothing.
        ::unlinkat(parent, leaf, 0);
        if (::linkat(sourceFolder.Get(), sourceLeaf, parent, leaf, 0) == 0)
            return 0;
        // Where the file system has no hard links, a copy is the next best thing.
    }
    UniqueFd sourceFile(::openat(sourceFolder.Get(), sourceLeaf, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!sourceFile || ::fstat(sourceFile.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return RAR_ECREATE;
    UniqueFd file(CreateNewFile(parent, leaf, FileModeFor(entry)));
    if (!file)
        return RAR_ECREATE;
    EntrySink sink(
        EntrySink::Target::File, file.Get(), ~std::uint64_t{0}, false,
        [this](const std::uint8_t* d, std::size_t n) { return ReportData(d, n); }, m_blockBuffer);
    if (m_copyBuffer.size() < kCopyBufferSize)
        m_copyBuffer.resize(kCopyBufferSize);
    int code = 0;
    while (code == 0) {
        const ssize_t got = ::read(sourceFile.Get(), m_copyBuffer.data(), m_copyBuffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            code = RAR_EREAD;
        else if (got == 0)
            break;
        else if (!sink.Write(m_copyBuffer.data(), static_cast<std::size_t>(got)))
            code = sink.Stopped() ? RAR_UNKNOWN : RAR_EWRITE;
    }
    if (code == 0 && !sink.Finish())
        code = sink.Stopped() ? RAR_UNKNOWN : RAR_EWRITE;
    if (code == 0 && entry.hasMtime) {
        const timespec times[2] = {{0, UTIME_OMIT}, MtimeOf(entry)};
        ::futimens(file.Get(), times);
    }
    if (!file.Close() && code == 0)
        code = RAR_ECLOSE;
    if (code != 0)
        ::unlinkat(parent, leaf, 0);
    return code;
}

}  // namespace rarengine
