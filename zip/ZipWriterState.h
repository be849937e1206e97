// SPDX-License-Identifier: GPL-3.0-or-later
// The writer behind a handle: the output, the entries kept for the directory,
// and the compressor reused across entries.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ZipDeflater.h"
#include "ZipHandle.h"
#include "ZipOutputFile.h"
#include "ZipProgress.h"
#include "ZipResult.h"
#include "ZipSource.h"
#include "ZipWriter.h"

namespace zipdetail {

struct ZipWriterEntry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::string name;
    std::uint32_t externalAttributes = 0;
    std::uint64_t localHeaderOffset = 0;
    bool zip64Sizes = false;  // sizes in 64-bit extras, the local one written from the start
    std::array<std::uint8_t, 9> centralExtra{};
};

class ZipWriterState : public ZipHandleObject {
public:
    static ZipResult Create(const std::string& path, ZipWriterProgress* progress, std::unique_ptr<ZipWriterState>* out);
    ZipWriterState(UniqueFd file, ZipWriterProgress* progress);

    ZipResult Add(const std::string& entryName, int sourceFd, ZipSourceKind kind);
    ZipResult Finish();

private:
    // A small file read whole, its data compressed on a worker while the next
    // entries are read; written, in the order added, once it and those before it are done.
    struct PendingEntry {
        ZipWriterEntry entry;
        SourceDescription source;
        std::shared_ptr<DeflateTask> task;  // the data (input) and, once deflated, the output; null for a folder
        bool deflating = false;  // the task is on the workers
        std::uint64_t bound = 0;  // most bytes it can take in the file
        bool promised = false;  // its Add has returned OK
    };

    ZipResult WriteEntry(ZipWriterEntry& entry, const SourceDescription& source, int sourceFd);
    ZipResult CopyStored(ZipSourceReader& reader, const EntryLimits& limits, std::uint64_t* written);
    std::uint64_t CentralRecordSize(const ZipWriterEntry& entry) const;

    // ZipWriterPending.cpp
    bool Deferrable(const ZipWriterEntry& entry, const SourceDescription& source, bool folder) const;
    bool FitsAfterPending(const ZipWriterEntry& entry, std::uint64_t dataSize) const;
    ZipResult AddDeferred(ZipWriterEntry entry, const SourceDescription& source, int sourceFd);
    ZipResult WritePending(bool all);
    ZipResult WriteFinished(PendingEntry& pending);
    void FailPending(std::uint64_t offset);

    ZipOutputFile m_output;
    ZipWriterProgress* m_progress;
    ZipResult m_outputFailure = ZIPRESULT_OK;
    bool m_finished = false;
    std::vector<ZipWriterEntry> m_entries;
    std::uint64_t m_directorySize = 0;  // of the entries kept so far
    ZipDeflater m_deflater;
    // Declared after the deflater: dropped before its workers stop.
    std::deque<PendingEntry> m_pending;
    std::uint64_t m_pendingBound = 0;  // most bytes the pending entries can take
    std::uint64_t m_pendingDirectory = 0;  // their central records
    std::size_t m_pendingBytes = 0;  // source bytes they hold
    std::vector<std::shared_ptr<DeflateTask>> m_spareTasks;
};

}  // namespace zipdetail
