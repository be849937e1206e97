// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipReadAhead.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

std::unique_ptr<ZipReadAhead> ZipReadAhead::Start(ZipHandlePtr reader, std::int32_t count, WantsData wantsData)
{
    try {
        return std::make_unique<ZipReadAhead>(std::move(reader), count, wantsData);
    } catch (const std::exception&) {
        // No memory or no thread: the caller reads on its own.
        return nullptr;
    }
}

ZipReadAhead::ZipReadAhead(ZipHandlePtr reader, std::int32_t count, WantsData wantsData)
    : m_reader(std::move(reader)), m_count(count), m_wantsData(wantsData)
{
    m_thread = std::thread([this] { Run(); });
}

ZipReadAhead::~ZipReadAhead()
{
    Stop();
}

void ZipReadAhead::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_hasRoom.notify_all();
    m_hasSteps.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_steps.clear();
    m_freeSlots.clear();
}

void ZipReadAhead::Run()
{
    ZipResult failure = ZIPRESULT_OK;
    try {
        ReadEntries();
    } catch (const std::bad_alloc&) {
        failure = ZIPRESULT_NO_MEMORY;
    } catch (const std::length_error&) {
        failure = ZIPRESULT_NO_MEMORY;
    }
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
        m_failure = failure;
    }
    m_hasSteps.notify_all();
}

void ZipReadAhead::ReadEntries()
{
    for (std::int32_t i = 0; i < m_count; ++i) {
        Step described;
        described.index = i;
        described.result = ZipReader::GetEntry(m_reader.get(), i, &described.info);
        const bool describedOk = described.result == ZIPRESULT_OK;
        const bool wanted = describedOk && m_wantsData(described.info);
        if (!Push(std::move(described)))
            return;
        if (describedOk && !wanted)
            continue;
        // An entry that cannot be described gets one call, for the reader's complaint.
        ZipResult code = ZIPRESULT_MORE;
        while (code == ZIPRESULT_MORE) {
            Step chunk;
            chunk.index = i;
            chunk.isChunk = true;
            if (!TakeSlot(&chunk.slot))
                return;
            code = chunk.result = ZipReader::Extract(m_reader.get(), i, chunk.slot.get());
            if (!Push(std::move(chunk)) || !describedOk)
                break;
        }
    }
}

bool ZipReadAhead::RoomToResume() const
{
    return (m_slotsMade < SLOT_COUNT || m_freeSlots.size() >= RESUME_SLOTS) &&
        m_steps.size() + RESUME_STEPS <= MAX_WAITING;
}

void ZipReadAhead::WaitForRoom(std::unique_lock<std::mutex>& lock)
{
    // Always reached in the end: with no steps waiting, every slot is free.
    m_threadWaiting = true;
    m_hasRoom.wait(lock, [this] { return m_stop || RoomToResume(); });
    m_threadWaiting = false;
}

bool ZipReadAhead::TakeSlot(std::unique_ptr<std::uint8_t[]>* slot)
{
    std::unique_lock lock(m_mutex);
    if (m_freeSlots.empty() && m_slotsMade >= SLOT_COUNT)
        WaitForRoom(lock);
    if (m_stop)
        return false;
    if (!m_freeSlots.empty()) {
        *slot = std::move(m_freeSlots.back());
        m_freeSlots.pop_back();
    } else {
        // Made as needed: a small archive never takes the whole allowance.
        *slot = std::make_unique_for_overwrite<std::uint8_t[]>(ZIP_CHUNK_SIZE);
        ++m_slotsMade;
    }
    return true;
}

bool ZipReadAhead::Push(Step step)
{
    std::unique_lock lock(m_mutex);
    if (m_steps.size() >= MAX_WAITING)
        WaitForRoom(lock);
    if (m_stop)
        return false;
    m_steps.push_back(std::move(step));
    const bool wake = m_callerWaiting;
    lock.unlock();
    if (wake)
        m_hasSteps.notify_one();
    return true;
}

bool ZipReadAhead::Front(std::unique_lock<std::mutex>& lock, std::int32_t index)
{
    for (;;) {
        while (!m_steps.empty() && m_steps.front().index < index)
            ReleaseFront();
        if (!m_steps.empty())
            return true;
        if (m_done || m_stop)
            return false;
        m_callerWaiting = true;
        m_hasSteps.wait(lock, [this] { return !m_steps.empty() || m_done || m_stop; });
        m_callerWaiting = false;
    }
}

void ZipReadAhead::ReleaseFront()
{
    if (m_steps.front().slot)
        m_freeSlots.push_back(std::move(m_steps.front().slot));
    m_steps.pop_front();
    if (m_threadWaiting && RoomToResume())
        m_hasRoom.notify_one();
}

ZipResult ZipReadAhead::NothingFor() const
{
    return m_failure != ZIPRESULT_OK ? m_failure : ZIPRESULT_BAD_ARGUMENT;
}

ZipResult ZipReadAhead::GetEntry(std::int32_t index, ZipEntryInfo* info)
{
    std::unique_lock lock(m_mutex);
    if (!Front(lock, index))
        return NothingFor();
    Step& step = m_steps.front();
    if (step.index != index || step.isChunk)
        return ZIPRESULT_BAD_ARGUMENT;
    const ZipResult result = step.result;
    *info = std::move(step.info);
    ReleaseFront();
    return result;
}

ZipResult ZipReadAhead::Extract(std::int32_t index, std::uint8_t* buffer)
{
    std::unique_lock lock(m_mutex);
    if (!Front(lock, index))
        return NothingFor();
    Step& step = m_steps.front();
    if (step.index != index || !step.isChunk)
        return ZIPRESULT_BAD_ARGUMENT;
    const ZipResult result = step.result;
    std::memcpy(buffer, step.slot.get(), ZIP_CHUNK_SIZE);
    ReleaseFront();
    return result;
}
