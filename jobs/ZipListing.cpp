// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipListing.h"

#include "DestinationFolder.h"
#include "TopFolder.h"
#include "ZipEntryInfo.h"
#include "ZipReader.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::uint32_t kDirectoryAttribute = 0x10;
}  // namespace

bool IsZipFolderEntry(const ZipEntryInfo& info)
{
    if (DestinationFolder::IsFolderEntry(info.name))
        return true;
    return (info.attributes & kDirectoryAttribute) != 0 && info.compressedSize == 0 && info.uncompressedSize == 0;
}

ZipListingEnd ListZipEntries(ZipHandle* handle, ZipListing& listing, const std::function<bool()>& goOn,
    entrynames::TopFolder* top)
{
    listing = ZipListing();
    ZipEntryInfo info;
    ZipReader::GetEntry(handle, -1, &info);
    listing.count = info.index;
    for (std::int32_t i = 0; i < listing.count; ++i) {
        if (i % kZipListingTick == 0 && i > 0 && !goOn())
            return ZipListingEnd::Stopped;
        ++listing.visited;
        // A record that cannot be read leaves the sizes unknown, so the free
        // space could not be judged: the archive is damaged as a whole.
        if (const ZipResult read = ZipReader::GetDirectoryEntry(handle, i, &info); read != ZIPRESULT_OK) {
            listing.failure = read;
            return ZipListingEnd::Unreadable;
        }
        // Sizes are 64-bit; a sum past what the progress can count is pinned there.
        const auto limit = static_cast<std::uint64_t>(INT64_MAX - listing.totalBytes);
        listing.totalBytes += static_cast<std::int64_t>(std::min(info.uncompressedSize, limit));
        listing.dataEntries += IsZipFolderEntry(info) ? 0 : 1;
        if (top)
            top->Add(info.name, IsZipFolderEntry(info));
    }
    return ZipListingEnd::Complete;
}
