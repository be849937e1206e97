// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a ZIP archive: files (stored or deflated) and folders, one Add at a
// time, then the central directory at Close. Every operation sets
// LastWriterResult to what it returns; none throws.
#pragma once

#include <cstdint>
#include <string>

#include "ZipHandle.h"
#include "ZipProgress.h"
#include "ZipResult.h"

enum ZipSourceKind {
    ZIPSOURCE_HANDLE = 1,  // any open descriptor; read from its start where it can be rewound
    ZIPSOURCE_FILE = 2,  // an open regular file, read from its start; anything else is ZIPRESULT_OPEN_FAILED
    ZIPSOURCE_MEMORY = 3,  // refused with ZIPRESULT_BAD_ARGUMENT
    ZIPSOURCE_FOLDER = 4,  // the entry is a folder; a descriptor given is the folder whose permission bits it keeps
};

class ZipWriter {
public:
    ZipWriter() = delete;

    // Creates the archive file, which must not exist yet: nothing is ever
    // replaced (ZIPRESULT_OPEN_FAILED, ZipLastErrno EEXIST). Progress may be
    // null; otherwise it is asked for Cancel before every source read and told
    // of every read's size.
    static ZipHandle* Create(const std::string& path, ZipWriterProgress* progress);
    // Adds one entry named entryName, a "/"-separated path ("\" is stored as
    // "_"; a folder gets a final "/"); a name with an empty, "." or ".." part is
    // refused. A file is read up to the size it had when it was opened. An entry
    // that fails is taken back out of the file; a Cancel during the source keeps
    // the entry with the bytes read until then. The source is the caller's open
    // descriptor (-1 for a folder entry with fixed permission bits), never closed
    // here: the caller decides what it opens and how, links included.
    static ZipResult Add(ZipHandle* handle, const std::string& entryName, int sourceFd, ZipSourceKind kind);
    // Writes the central directory and end record and closes the file; the
    // handle is released whatever the result (unless it is missing or a reader's).
    static ZipResult Close(ZipHandle* handle);
};
