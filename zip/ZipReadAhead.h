// SPDX-License-Identifier: GPL-3.0-or-later
// Entries read on a second thread, ahead of the caller. The thread makes, on a
// reader handle of its own, the calls an unpacker makes on one reader: GetEntry
// for each entry in order; when that fails, one Extract for the reader's
// complaint; otherwise, for an entry with data wanted, Extract chunk by chunk up
// to its last. The caller asks for the same calls here and gets the same results
// and bytes, in the same order. At most AHEAD_BYTES of data wait, in fixed
// chunks, so a large entry streams through instead of being held whole.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Handles.h"
#include "ZipEntryInfo.h"
#include "ZipHandle.h"
#include "ZipReader.h"
#include "ZipResult.h"

class ZipReadAhead {
public:
    // Enough to keep both threads busy over hundreds of small files; the job's
    // whole growth over a small archive's run stays within 8 MiB with the
    // second reader's windows.
    static constexpr std::size_t AHEAD_BYTES = 4 * 1024 * 1024;
    // Whether an entry's data is to be extracted; called on the second thread.
    using WantsData = bool (*)(const ZipEntryInfo&);

    // Starts reading entries [0, count) of `reader`, which it takes and closes.
    // Null when no thread can be had (the reader is then closed too).
    static std::unique_ptr<ZipReadAhead> Start(ZipHandlePtr reader, std::int32_t count, WantsData wantsData);
    ZipReadAhead(ZipHandlePtr reader, std::int32_t count, WantsData wantsData);
    ~ZipReadAhead();
    ZipReadAhead(const ZipReadAhead&) = delete;
    ZipReadAhead& operator=(const ZipReadAhead&) = delete;

    // What ZipReader::GetEntry and ZipReader::Extract gave the thread for these
    // calls; waits until it has. What is left of earlier entries is dropped.
    // A call out of that order gets ZIPRESULT_BAD_ARGUMENT.
    ZipResult GetEntry(std::int32_t index, ZipEntryInfo* info);
    ZipResult Extract(std::int32_t index, std::uint8_t* buffer);

    // Ends the reading at once (after the chunk under way) and waits for the
    // thread; nothing more comes out afterwards.
    void Stop();

private:
    static constexpr std::size_t SLOT_COUNT = AHEAD_BYTES / ZIP_CHUNK_SIZE;
    // Entries without data (folders, empty files) still take room; this bounds them.
    static constexpr std::size_t MAX_WAITING = 4 * SLOT_COUNT;
    // A thread that found no room waits until this much is free again, so that
    // the two threads do not wake each other for every chunk.
    static constexpr std::size_t RESUME_SLOTS = SLOT_COUNT / 4;
    static constexpr std::size_t RESUME_STEPS = MAX_WAITING / 4;

    // One call's result: a description, or a chunk whose bytes are in a slot.
    struct Step {
        std::int32_t index = 0;
        bool isChunk = false;
        ZipResult result = ZIPRESULT_OK;
        ZipEntryInfo info;
        std::unique_ptr<std::uint8_t[]> slot;
    };

    void Run();
    void ReadEntries();
    // False once stopped; otherwise a free slot, waiting for one when all are taken.
    bool TakeSlot(std::unique_ptr<std::uint8_t[]>* slot);
    bool Push(Step step);
    // With the lock held: whether the thread, having waited for room, may go on.
    bool RoomToResume() const;
    void WaitForRoom(std::unique_lock<std::mutex>& lock);
    // With the lock held: the next waiting step at or past index (earlier ones
    // dropped), waiting for it; false when none will come.
    bool Front(std::unique_lock<std::mutex>& lock, std::int32_t index);
    void ReleaseFront();
    // The result for a call that no step answers.
    ZipResult NothingFor() const;

    ZipHandlePtr m_reader;
    std::int32_t m_count;
    WantsData m_wantsData;

    std::mutex m_mutex;
    std::condition_variable m_hasSteps;  // a step added, the end; the caller waits on it
    std::condition_variable m_hasRoom;  // room freed, the stop; the thread waits on it
    bool m_callerWaiting = false;
    bool m_threadWaiting = false;
    std::deque<Step> m_steps;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_freeSlots;
    std::size_t m_slotsMade = 0;
    bool m_stop = false;
    bool m_done = false;  // the thread added its last step
    ZipResult m_failure = ZIPRESULT_OK;  // why it ended early, when it did
    std::thread m_thread;
};
