// SPDX-License-Identifier: GPL-3.0-or-later
// Small files overlap: each is read whole on the caller's thread (progress and
// Cancel as for any entry), its data is deflated on a worker as one stream, and
// the caller goes on to the next file. Entries reach the archive strictly in
// the order they were added, each exactly as if it had been written at once.
//
// An entry is only queued when the archive limits hold even if every queued
// entry took its largest possible size, so the limits never fail an entry
// whose Add has returned. A write that fails later (a full disk) is reported
// by the Add or Close that meets it; entries whose Add had already returned
// are then lost too, so the writer fails for good and Close says so.
#include "ZipWriterState.h"

#include "ZipFailureCause.h"
#include "ZipFormat.h"
#include "ZipWriterRecords.h"

#include <algorithm>

namespace zipdetail {

namespace {

// A file that fits in one block of the parallel deflate is read whole and
// queued, and deflated in one call; a larger one streams through the blocks,
// so no file is held whole beyond one block.
constexpr std::uint64_t DEFERRED_MAX_SIZE = ParallelDeflate::DEFAULT_BLOCK_SIZE;
// How much may wait at once: enough to keep every worker busy, little memory.
constexpr std::size_t PENDING_MAX_ENTRIES = 32;
constexpr std::size_t PENDING_MAX_BYTES = ParallelDeflate::DEFAULT_BLOCK_SIZE;
constexpr std::size_t SPARE_TASKS = 16;
constexpr std::size_t SPARE_MAX_CAPACITY = 64 * 1024;

}  // namespace

bool ZipWriterState::FitsAfterPending(const ZipWriterEntry& entry, std::uint64_t dataSize) const
{
    const std::uint64_t data = DataBound(entry.method, dataSize);
    const std::uint64_t end = m_output.Position() + m_pendingBound + LocalHeaderSize(entry) + data + m_directorySize +
        m_pendingDirectory + CentralRecordSize(entry) + TrailerSize(m_entries.size() + m_pending.size() + 1);
    return data <= MAX_32BIT_VALUE && end <= MAX_ARCHIVE_SIZE;
}

bool ZipWriterState::Deferrable(const ZipWriterEntry& entry, const SourceDescription& source, bool folder) const
{
    // Pipes and other streams have no size to plan with.
    if (!folder && (!source.regularFile || source.size > DEFERRED_MAX_SIZE))
        return false;
    return FitsAfterPending(entry, folder ? 0 : source.size);
}

ZipResult ZipWriterState::AddDeferred(ZipWriterEntry entry, const SourceDescription& source, int sourceFd)
{
    PendingEntry pending;
    pending.source = source;
    std::size_t held = 0;
    if (sourceFd >= 0) {
        if (m_spareTasks.empty()) {
            pending.task = std::make_shared<DeflateTask>();
        } else {
            pending.task = std::move(m_spareTasks.back());
            m_spareTasks.pop_back();
        }
        std::vector<std::uint8_t>& data = pending.task->input;
        // The reader stops at the size the file had when it was opened.
        data.resize(source.size);
        ZipSourceReader reader(sourceFd, m_progress, source.ReadLimit());
        std::size_t got = 0;
        for (;;) {
            const std::size_t n = reader.Read(data.data() + got, data.size() - got);
            if (n == 0)
                break;
            got += n;
        }
        // Fewer bytes than the size at open, without a Cancel, is a failed read, not a short file.
        if (reader.Failed() || (!reader.Cancelled() && reader.BytesRead() < source.size))
            return ZIPRESULT_READ_FAILED;
        data.resize(got);
        held = got;
        entry.crc = reader.Crc();
        entry.uncompressedSize = got;
        pending.task->dictionarySize = 0;
        pending.task->final = true;
        if (entry.method == METHOD_DEFLATED) {
            entry.flags |= FLAG_MAXIMUM_COMPRESSION;
            pending.deflating = true;
            m_deflater.Workers().Submit(pending.task);
        }
    }
    pending.bound = LocalHeaderSize(entry) + DataBound(entry.method, entry.uncompressedSize);
    pending.entry = std::move(entry);
    m_pendingBound += pending.bound;
    m_pendingDirectory += CentralRecordSize(pending.entry);
    m_pendingBytes += held;
    m_pending.push_back(std::move(pending));

    const ZipResult result = WritePending(false);
    // Still queued: from here on, only the writer answers for it.
    if (result == ZIPRESULT_OK && !m_pending.empty())
        m_pending.back().promised = true;
    return result;
}

ZipResult ZipWriterState::WritePending(bool all)
{
    while (!m_pending.empty()) {
        PendingEntry& front = m_pending.front();
        if (front.deflating) {
            DeflateWorkers& workers = m_deflater.Workers();
            if (!workers.IsDone(*front.task)) {
                const bool crowded = m_pending.size() > PENDING_MAX_ENTRIES || m_pendingBytes > PENDING_MAX_BYTES;
                if (!all && !crowded)
                    return ZIPRESULT_OK;
                workers.Wait(*front.task);
            }
        }
        const std::uint64_t offset = m_output.Position();
        m_pendingBound -= front.bound;
        m_pendingDirectory -= CentralRecordSize(front.entry);
        m_pendingBytes -= front.task ? front.task->input.size() : 0;
        const ZipResult result = WriteFinished(front);
        if (result != ZIPRESULT_OK) {
            FailPending(offset);
            return result;
        }
        // Buffers are kept for the next small files; a large one is let go, so memory stays flat.
        if (front.task && m_spareTasks.size() < SPARE_TASKS && front.task->input.capacity() <= SPARE_MAX_CAPACITY)
            m_spareTasks.push_back(std::move(front.task));
        m_pending.pop_front();
    }
    return ZIPRESULT_OK;
}

ZipResult ZipWriterState::WriteFinished(PendingEntry& pending)
{
    ZipWriterEntry& entry = pending.entry;
    const std::uint64_t offset = m_output.Position();
    const std::size_t headerSize = LocalHeaderSize(entry);
    const std::uint64_t fixedParts = offset + headerSize + m_directorySize + CentralRecordSize(entry) +
        TrailerSize(m_entries.size() + m_pending.size() + 1);
    if (fixedParts > MAX_ARCHIVE_SIZE)
        return ZIPRESULT_WRITE_FAILED;
    const std::vector<std::uint8_t>* data = nullptr;
    if (pending.task) {
        if (pending.deflating && !pending.task->ok) {
            NoteZlibStatus(pending.task->zlibStatus);
            return ZIPRESULT_WRITE_FAILED;
        }
        data = pending.deflating ? &pending.task->output : &pending.task->input;
        if (data->size() > std::min(MAX_32BIT_VALUE, MAX_ARCHIVE_SIZE - fixedParts))
            return ZIPRESULT_WRITE_FAILED;
    }
    entry.localHeaderOffset = offset;
    entry.compressedSize = data ? data->size() : 0;
    entry.flags &= static_cast<std::uint16_t>(~FLAG_DATA_DESCRIPTOR);
    std::vector<std::uint8_t> header(headerSize);
    PutLocalHeader(header.data(), entry, pending.source);
    if (!m_output.Append(header.data(), header.size()))
        return ZIPRESULT_WRITE_FAILED;
    if (data && !data->empty() && !m_output.Append(data->data(), data->size()))
        return ZIPRESULT_WRITE_FAILED;
    SetCentralExtra(entry, header.data());
    m_directorySize += CentralRecordSize(entry);
    m_entries.push_back(std::move(entry));
    return ZIPRESULT_OK;
}

void ZipWriterState::FailPending(std::uint64_t offset)
{
    const bool promised =
        std::any_of(m_pending.begin(), m_pending.end(), [](const PendingEntry& p) { return p.promised; });
    // Tasks still on a worker are let go, not reused.
    m_pending.clear();
    m_pendingBound = 0;
    m_pendingDirectory = 0;
    m_pendingBytes = 0;
    if (!m_output.Truncate(offset))
        m_outputFailure = ZIPRESULT_SEEK_FAILED;
    else if (promised)
        m_outputFailure = ZIPRESULT_WRITE_FAILED;
}

}  // namespace zipdetail
