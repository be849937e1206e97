// SPDX-License-Identifier: GPL-3.0-or-later
// Filling the C interface's entry header record from what the reader knows.
#pragma once

#include <string>

#include "ArchiveEntry.h"
#include "rar_engine_api.h"

namespace rarengine {

// Keeps the caller's buffers (CmtBuf, CmtBufSize, RedirName, RedirNameSize)
// and fills every other field.
void FillEntryHeader(const ArchiveEntry& entry, const std::string& volumePath, RarEntryHeader& header);

}  // namespace rarengine
