// SPDX-License-Identifier: GPL-3.0-or-later
// What the ZIP unpacking job learns from the central directory before it
// writes anything: how many entries, which hold data, and how many bytes they
// make, so the free space can be checked before the first file.
#pragma once

#include "ZipResult.h"

#include <cstdint>
#include <functional>

struct ZipEntryInfo;
struct ZipHandle;
namespace entrynames {
class TopFolder;
}

// A folder is what the name says, or what the attributes say of an entry
// without data; an entry with data is a file whatever its attributes claim.
bool IsZipFolderEntry(const ZipEntryInfo& info);

struct ZipListing {
    std::int32_t count = 0;  // entries the directory holds
    std::int32_t dataEntries = 0;  // of those, entries with data
    std::int64_t totalBytes = 0;  // what they unpack to, pinned at INT64_MAX
    std::int32_t visited = 0;  // records read before the listing ended
    ZipResult failure = ZIPRESULT_OK;  // why a record could not be read
};

enum class ZipListingEnd {
    Complete,
    Unreadable,  // a record could not be read (listing.failure says why): nothing may be unpacked
    Stopped,  // goOn said stop
};

// Records between two calls of the listing's goOn.
inline constexpr std::int32_t kZipListingTick = 1024;

// Reads every central record once. Every kZipListingTick records it calls
// goOn, which lets the window handle a Cancel and says whether to go on.
// Each record is also shown to top, when given, which tells afterwards
// whether the entries all lie in one top folder.
ZipListingEnd ListZipEntries(ZipHandle* handle, ZipListing& listing, const std::function<bool()>& goOn,
    entrynames::TopFolder* top = nullptr);
