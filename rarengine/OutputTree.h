// SPDX-License-Identifier: GPL-3.0-or-later
// The destination folder and safe access below it: every path is walked one
// component at a time from the destination's descriptor, folders are created
// with mkdirat, and no symbolic link is ever followed.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Handles.h"

namespace rarengine {

class OutputTree {
public:
    // Opens the destination, which must exist already. 0 or errno.
    int Open(const std::string& destination);
    // Writes below a folder its caller opened (owned from here on), never
    // below whatever its path names later. 0 or errno.
    int Adopt(UniqueFd root);
    // The path given to Open; empty for an adopted folder.
    const std::string& Destination() const { return m_destination; }
    bool Adopted() const { return m_adopted; }
    bool IsOpen() const { return static_cast<bool>(m_root); }

    // Descriptor of the folder holding components.back() (borrowed: valid until
    // the next call). With create, missing folders are made. -1 with errno set;
    // ELOOP or ENOTDIR when a component is a link or a file.
    int ParentFor(const std::vector<std::string>& components, bool create);

    // An owned descriptor of the folder holding components.back(), found
    // without creating or following anything; invalid when there is none.
    UniqueFd OpenFolderOf(const std::vector<std::string>& components);

    // Creates the folder named by components (and those above it). 0 or errno.
    int MakeFolder(const std::vector<std::string>& components, unsigned mode);

    // Folder times are set once everything inside has been written.
    void RememberFolderTime(const std::vector<std::string>& components, const timespec& mtime);
    // The same for the destination itself, with its permission bits: never
    // set-id or sticky, and never one the destination lacks.
    void RememberOwnFolder(std::optional<timespec> mtime, unsigned mode);
    void ApplyFolderTimes();

private:
    int Walk(const std::vector<std::string>& components, std::size_t count, bool create);

    std::string m_destination;
    bool m_adopted = false;
    UniqueFd m_root;
    std::vector<std::string> m_cachedPath;  // the folder m_cached refers to
    UniqueFd m_cached;
    struct FolderTime {
        std::vector<std::string> components;
        timespec mtime;
    };
    std::vector<FolderTime> m_folderTimes;
    struct OwnFolder {
        std::optional<timespec> mtime;
        unsigned mode = 0;
    };
    std::optional<OwnFolder> m_ownFolder;
};

}  // namespace rarengine
