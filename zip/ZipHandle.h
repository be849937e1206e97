// SPDX-License-Identifier: GPL-3.0-or-later
// The caller's reference to an open reader or writer.
#pragma once

#include <cstdint>
#include <memory>

#include "Handles.h"
#include "ZipResult.h"

inline constexpr std::int32_t ZIPHANDLE_READER = 1;
inline constexpr std::int32_t ZIPHANDLE_WRITER = 2;

// What a handle owns: the reader's or the writer's state.
class ZipHandleObject {
public:
    virtual ~ZipHandleObject() = default;
};

struct ZipHandle {
    std::int32_t mode = 0;  // ZIPHANDLE_READER or ZIPHANDLE_WRITER
    std::unique_ptr<ZipHandleObject> object;  // the reader or writer behind the handle
};

// The close that fits the handle: ZipWriter::Close for a writer handle,
// ZipReader::Close for anything else (so a missing handle shows in LastReaderResult).
// A successful close releases the handle. ZipHandlePtr calls it.
ZipResult CloseZipHandle(ZipHandle* handle);

// A reader or writer, closed by the close that fits it.
using ZipHandlePtr = std::unique_ptr<ZipHandle, Deleter<CloseZipHandle>>;
