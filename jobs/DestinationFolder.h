// SPDX-License-Identifier: GPL-3.0-or-later
// Writes entries below a destination folder and nowhere else: names are split
// on both separators, ".." components are refused, every folder on the
// way is a real folder (links are never followed), and files are created
// without following links.
#pragma once

#include "Handles.h"

#include <ctime>
#include <string>
#include <vector>

enum class PlaceResult {
    Ok,
    Unsafe,  // the name would leave the destination or pass through a link
    Failed,  // the file system refused (permission, a file in the way, no space)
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
    // Sets a folder entry's modification time; a time that cannot be set is let go.
    void SetFolderTime(const std::string& entryName, const struct timespec& modified);
    // Removes the entry's file again, without following links.
    void RemoveFile(const std::string& entryName);

    static bool IsFolderEntry(const std::string& entryName);

private:
    // The entry's components, or false when one of them is unsafe.
    static bool Split(const std::string& entryName, std::vector<std::string>& parts);
    PlaceResult FolderFd(const std::vector<std::string>& parts, std::size_t count, int& fd, int& error);

    struct OpenFolder {
        std::string name;
        UniqueFd fd;
    };

    UniqueFd m_root;
    // The folders of the last path reached, outermost first: the next entry
    // opens only the components it does not share with it (entries come
    // sorted, so most open nothing at all).
    std::vector<OpenFolder> m_chain;
    // A folder deeper than the chain keeps, open while it is the last one reached.
    UniqueFd m_deepFolder;
};
