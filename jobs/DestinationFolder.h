// SPDX-License-Identifier: GPL-3.0-or-later
// Writes entries below a destination folder and nowhere else: names are split
// on both separators, ".." components are refused, every folder on the
// way is a real folder (links are never followed), and files are created
// without following links.
#pragma once

#include "Handles.h"

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

enum class PlaceResult {
    Ok,
    Unsafe,  // the name would leave the destination or pass through a link
    Failed,  // the file system refused (permission, a file in the way, no space)
    TargetOutside,  // a link whose target would lead out of the destination; nothing made
};

class DestinationFolder {
public:
    // Takes the job's own new folder, already open.
    void Open(UniqueFd root);

    // Creates the folders an entry's name needs (all of them for a folder entry).
    PlaceResult EnsureFolders(const std::string& entryName);
    // Creates the entry's file, never opening one that exists: a file this job
    // wrote earlier under the same name is unlinked first, a folder never. fd receives it.
    PlaceResult CreateFile(const std::string& entryName, UniqueFd& fd, int& error);
    // Makes the entry a symbolic link to target, only when the target resolves
    // inside the destination from the link's folder; what this job wrote
    // earlier under the name is replaced, a folder never. The link's own time
    // is set, when given; nothing is followed.
    PlaceResult CreateLink(const std::string& entryName, const std::string& target, const struct timespec* modified,
        int& error);
    // Makes the entry a hard link to the file an earlier entry of this job
    // wrote (targetName), only while that name still holds that very file
    // (device and inode as written); TargetOutside otherwise. What this job
    // wrote earlier under the entry's name is replaced, a folder never;
    // nothing is followed. Failed (error set) where the file system refuses
    // the link itself.
    PlaceResult CreateHardLink(const std::string& entryName, const std::string& targetName, dev_t device, ino_t inode,
        int& error);
    // Opens a file an earlier entry wrote, for reading, without following links.
    UniqueFd OpenForReading(const std::string& entryName);
    // Sets a folder entry's modification time; a time that cannot be set is let go.
    void SetFolderTime(const std::string& entryName, const struct timespec& modified);
    // Sets a folder entry's permission bits; bits that cannot be set are let go.
    void SetFolderMode(const std::string& entryName, mode_t mode);
    // The same two for the destination itself, which takes them from the top
    // folder whose contents it holds.
    void SetOwnTime(const struct timespec& modified);
    void SetOwnMode(mode_t mode);
    // Moves the contents of the folder `name`, the destination's only item,
    // into the destination itself, by renames below its descriptor, never
    // over anything, and removes the emptied folder. False, with everything
    // where it was, when the destination holds anything else, the item is no
    // real folder, or a move is refused.
    bool LiftFolder(const std::string& name);
    // Removes the symbolic link at the entry's name when its target leads out
    // of the destination from where it lies now; true when it did.
    bool DropLinkLeadingOut(const std::string& entryName);
    // Removes the entry's file again, without following links.
    void RemoveFile(const std::string& entryName);

    static bool IsFolderEntry(const std::string& entryName);
    // The place a name leads to, as its components joined by "/" (so that
    // "a//b", "./a/b" and "a\\b" are one place); "" for a name that is refused.
    static std::string PlaceOf(const std::string& entryName);

    // Folders opened (or made and opened) since Open, each step of a walk or a
    // climb counted once: it grows with the folders an archive names, not with
    // its entries times their depth.
    std::uint64_t FolderOpens() const { return m_folderOpens; }

private:
    // The entry's components, or false when one of them is unsafe.
    static bool Split(const std::string& entryName, std::vector<std::string>& parts);
    PlaceResult FolderFd(const std::vector<std::string>& parts, std::size_t count, int& fd, int& error);
    PlaceResult OpenLevel(int parent, const std::string& name, int& error);
    // Gives the levels that will end the path once it is cut to `levels` their
    // descriptors back, climbing from the deepest ones still open.
    bool ReopenTail(std::size_t levels);
    void DropMiddleDescriptor();

    struct Level {
        std::string name;
        dev_t device = 0;
        ino_t inode = 0;
        UniqueFd fd;  // held for the first and the last levels only
    };

    UniqueFd m_root;
    // The folders of the last path reached, outermost first: the next entry
    // opens only the components it does not share with it (entries come
    // sorted, so most open nothing at all). Descriptors are held for the
    // outermost and the innermost levels, so a path of any depth needs a bounded number.
    std::vector<Level> m_path;
    std::uint64_t m_folderOpens = 0;
};
