// SPDX-License-Identifier: GPL-3.0-or-later
// A new file beside what the user has: written under a hidden name, and given
// its real name only once complete, the first free one of "NAME.EXT",
// "NAME (2).EXT", ... so that nothing already there is ever replaced.
#pragma once

#include "Handles.h"

#include <string>

// A hidden name in folder (given with its trailing "/", or "" for the
// current folder); attempt makes names asked for at once differ.
std::string TemporaryName(const std::string& folder, unsigned attempt);

// The file being written: removed unless it was put in place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();
    void Hold(std::string path) { m_path = std::move(path); }
    const std::string& Path() const { return m_path; }
    void Release() { m_path.clear(); }

private:
    std::string m_path;
};

// A fresh hidden file in folder, opened for writing without following links;
// none when no name could be made (errno then says why).
UniqueFd CreateTemporaryFile(const std::string& folder, TemporaryFile& temp);

// "stem" + extension for 1, "stem (N)" + extension for N > 1.
std::string NumberedName(const std::string& stem, unsigned number, const std::string& extension);

// Moves the finished file to the first free numbered name and returns that
// name; "" when it cannot be moved at all (the file stays where it was, and
// goes with its TemporaryFile).
std::string MoveToFreeName(TemporaryFile& temp, const std::string& stem, const std::string& extension);
