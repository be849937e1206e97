// SPDX-License-Identifier: GPL-3.0-or-later
// One open volume of an archive set: the file descriptor, its size and
// positioned reads. Reads never move a shared file offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Handles.h"

namespace rarengine {

class VolumeFile {
public:
    // False when the file cannot be opened or is not a regular file; errno is kept.
    bool Open(const std::string& path);
    bool IsOpen() const { return static_cast<bool>(m_fd); }
    const std::string& Path() const { return m_path; }
    std::uint64_t Size() const { return m_size; }
    int OpenErrno() const { return m_openErrno; }

    // Reads up to n bytes at offset; fewer only at the end of the file; -1 on error.
    std::ptrdiff_t ReadAt(std::uint64_t offset, void* buf, std::size_t n) const;

private:
    UniqueFd m_fd;
    std::uint64_t m_size = 0;
    std::string m_path;
    int m_openErrno = 0;
};

}  // namespace rarengine
