// SPDX-License-Identifier: GPL-3.0-or-later
#include "Jobs.h"

#include "FileSystem.h"
#include "Handles.h"
#include "JobRun.h"
#include "NewFile.h"
#include "PathHelpers.h"
#include "ZipHandle.h"
#include "ZipResult.h"
#include "ZipWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

namespace {
// Absolute and without "." or ".." steps, so that entry names and the
// archive's place never depend on a folder the path happens to lack.
std::string AbsoluteSource(std::string path)
{
    if (!path.empty() && path.front() != '/') {
        // A current folder that cannot be named (deleted meanwhile) leaves the
        // path relative; joined with "" it would name a folder below the root.
        std::string cwd = platform::CurrentDirectory();
        if (!cwd.empty())
            path = cwd + SeparatorFor(cwd) + path;
    }
    path = std::filesystem::path(path).lexically_normal().string();
    // A folder given with a trailing separator is taken without it.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Creates the writer on a fresh hidden file in folder; null when none can be made.
ZipHandlePtr CreateTemporaryWriter(const std::string& folder, ZipWriterProgress* progress, TemporaryFile& temp)
{
    constexpr unsigned kAttempts = 100;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        std::string path = TemporaryName(folder, attempt);
        ZipHandlePtr writer(ZipWriter::Create(path, progress));
        if (writer) {
            temp.Hold(std::move(path));
            return writer;
        }
        if (ZipLastErrno() != EEXIST)
            break;
    }
    return nullptr;
}

// A listed folder, opened relative to the folder that listed it and never
// through a link: one swapped in since the listing would bring in another tree.
UniqueFd OpenListedFolder(int parentFd, const std::string& name)
{
    return UniqueFd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A listed file, opened relative to its folder. Only a name listed as a link to
// a file is followed, as such links always were; a plain file replaced by a
// link since is not. Non-blocking, so that a pipe put in its place cannot hang
// the job. Null unless it is a regular file now; `st` then says which one.
UniqueFd OpenListedFile(int folderFd, const platform::DirItem& item, struct stat& st)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (item.throughLink ? 0 : O_NOFOLLOW);
    UniqueFd fd(::openat(folderFd, item.name.c_str(), flags));
    if (fd && (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)))
        fd.Reset();
    return fd;
}
// What the writer asks of the job: whether to stop, and where source bytes are counted.
class PackProgress final : public ZipWriterProgress {
public:
    explicit PackProgress(JobRun& run) : m_run(run) {}
    bool ZipCancelRequested() const override { return m_run.Stopping(); }
    void ZipSourceBytesRead(std::uint64_t k) override { m_run.Context().AddDoneBytes(static_cast<std::int64_t>(k)); }

private:
    JobRun& m_run;
};

// The walk of one packing job: the sizes for the progress, then every file
// and folder below the source into the writer.
class PackRun {
public:
    explicit PackRun(JobRun& run) : m_run(run) {}

    // The archive being written, which the walk must never read.
    void SetArchive(std::uint64_t device, std::uint64_t inode)
    {
        m_archiveDevice = device;
        m_archiveInode = inode;
    }

    void AddSizesToTotal(const std::string& path, bool isFile)
    {
        if (isFile) {
            platform::DirItem item;
            if (!m_run.Stopping() && platform::DescribePath(path, item) && item.kind == platform::ItemKind::File)
                m_run.Context().AddTotalBytes(static_cast<std::int64_t>(item.size));
            return;
        }
        for (const auto& item : platform::ListFolderSorted(path)) {
            if (m_run.Stopping())
                return;
            if (item.kind == platform::ItemKind::Folder)
                AddSizesToTotal(item.fullPath, false);
            else if (item.kind == platform::ItemKind::File)
                m_run.Context().AddTotalBytes(static_cast<std::int64_t>(item.size));
        }
    }

    void SetPrefixLength(const std::string& folderPath)
    {
        std::string path = folderPath;
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        auto slash = path.rfind('/');
        m_prefixLength = slash == std::string::npos ? 0 : static_cast<std::int32_t>(slash);
    }

    std::string RelativeName(const std::string& path) const
    {
        std::int64_t keep = static_cast<std::int64_t>(path.size()) - m_prefixLength - 1;
        if (keep <= 0)
            return {};
        return path.substr(path.size() - static_cast<std::size_t>(keep));
    }

    // True for ZIPRESULT_OK; otherwise the walk's line is given and it stops.
    bool Added(std::uint32_t result)
    {
        if (result == ZIPRESULT_OK)
            return true;
        m_run.Fail(DescribeZipResult(static_cast<ZipResult>(result)));
        return false;
    }

    void AddFolderTree(ZipHandle* handle, int folderFd, const std::string& folderPath)
    {
        std::vector<platform::DirItem> items;
        // A folder left out would make the archive look complete when it is not.
        if (!platform::ListFolderSortedAt(folderFd, folderPath, &items)) {
            Added(ZIPRESULT_OPEN_FAILED);
            return;
        }
        for (const auto& item : items) {
            if (m_run.Stopping())
                return;
            if (item.kind == platform::ItemKind::Folder) {
                // One that is no folder by now (gone, a file, a link) fails the job
                // like a folder that cannot be listed.
                const UniqueFd folder = OpenListedFolder(folderFd, item.name);
                if (!folder) {
                    Added(ZIPRESULT_OPEN_FAILED);
                    return;
                }
                // A folder entry that cannot be added (a full disk, too many
                // entries) would go missing from an archive called complete.
                if (!Added(ZipWriter::Add(handle, RelativeName(item.fullPath), folder.Get(), ZIPSOURCE_FOLDER)))
                    return;
                AddFolderTree(handle, folder.Get(), item.fullPath);
            } else if (item.kind == platform::ItemKind::File) {
                struct stat st {};
                const UniqueFd file = OpenListedFile(folderFd, item, st);
                if (!file) {
                    Added(ZIPRESULT_OPEN_FAILED);
                    return;
                }
                // The archive itself, reached through a link or a mount, would be read while it grows.
                if (st.st_dev == m_archiveDevice && st.st_ino == m_archiveInode)
                    continue;
                if (!Added(ZipWriter::Add(handle, RelativeName(item.fullPath), file.Get(), ZIPSOURCE_FILE)))
                    return;
            }
            // Links to folders are not entered; dangling links, pipes, sockets and
            // devices are never opened and are left out.
        }
    }

private:
    JobRun& m_run;
    std::int32_t m_prefixLength = 0;
    std::uint64_t m_archiveDevice = 0;
    std::uint64_t m_archiveInode = 0;
};

// The new archive's path once it is in place; "" after the run's line.
std::string PackZipOnce(const std::string& sourcePath, bool sourceIsFile, JobRun& run)
{
    try {
        std::string source = AbsoluteSource(sourcePath);
        // The root has no folder beside it to hold its archive.
        if (source == "/") {
            run.Fail(ziptext::kCreateFailed);
            return {};
        }
        PackRun walk(run);
        walk.AddSizesToTotal(source, sourceIsFile);

        // The archive is NAME.zip, or the first NAME (N).zip that is free.
        std::string base = source;
        if (sourceIsFile && GetExtensionLower(source) != "zip")
            base = NameWithoutExtension(source);

        // Written under a hidden name and put in place only when complete, so
        // neither a failure nor a Cancel can touch a file that was there.
        // Declared before the writer: the writer is closed before the file goes.
        TemporaryFile temp;
        PackProgress progress(run);
        ZipHandlePtr writer = CreateTemporaryWriter(FolderPart(base, true), &progress, temp);
        if (!writer) {
            run.Fail(ziptext::kCreateFailed);
            return {};
        }
        platform::DirItem archive;
        if (platform::DescribePath(temp.Path(), archive))
            walk.SetArchive(archive.device, archive.inode);

        if (!sourceIsFile) {
            walk.SetPrefixLength(source);
            // The folder chosen may be named through a link; nothing below it is followed into.
            const UniqueFd top(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!top)
                walk.Added(ZIPRESULT_OPEN_FAILED);
            else if (walk.Added(ZipWriter::Add(writer.get(), walk.RelativeName(source), top.Get(), ZIPSOURCE_FOLDER)))
                walk.AddFolderTree(writer.get(), top.Get(), source);
        } else {
            platform::DirItem item;
            // A pipe or device chosen as the file is not opened at all.
            ZipResult result = ZIPRESULT_OPEN_FAILED;
            if (platform::DescribePath(source, item) && item.kind == platform::ItemKind::File) {
                // Non-blocking and checked again once open: a pipe put there meanwhile is refused, not waited on.
                const UniqueFd file(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
                if (file)
                    result = ZipWriter::Add(writer.get(), FileNamePart(source), file.Get(), ZIPSOURCE_FILE);
            }
            if (result != ZIPRESULT_OK)
                run.Fail(DescribeZipResult(result));
        }
        ZipResult closed = CloseZipHandle(writer.release());
        // An archive whose directory could not be written is no archive.
        if (closed != ZIPRESULT_OK && !run.Stopping())
            run.Fail(DescribeZipResult(closed));
        if (run.Stopping())
            return {};

        const std::string placed = MoveToFreeName(temp, base, ".zip");
        if (placed.empty())
            run.Fail(ziptext::kCreateFailed);
        return placed;
    } catch (const std::bad_alloc&) {
        // What the job held (the writer, the unfinished archive) is released by now.
        run.Fail(ziptext::kNoMemory);
    } catch (const std::length_error&) {
        run.Fail(ziptext::kNoMemory);
    }
    return {};
}
}  // namespace

JobOutcome PackZip(const std::string& sourcePath, PackSource source, JobContext& context)
{
    JobRun run(context);
    const std::string archive = PackZipOnce(sourcePath, source == PackSource::File, run);
    return run.Outcome(archive);
}
