// SPDX-License-Identifier: GPL-3.0-or-later
#include "ParallelDeflate.h"

#include <algorithm>
#include <cstring>

namespace zipdetail {

ParallelDeflate::ParallelDeflate(DeflateWorkers& workers, std::size_t blockSize)
    : m_workers(workers), m_blockSize(std::max<std::size_t>(blockSize, 1)),
      // Enough blocks queued to keep every worker busy while the caller reads
      // the next one; more would only hold memory.
      m_maxInFlight(2 * static_cast<std::size_t>(std::max(workers.Threads(), 1u)))
{
}

ParallelDeflate::~ParallelDeflate()
{
    Drop();
}

std::shared_ptr<DeflateTask> ParallelDeflate::NewTask()
{
    if (m_spare.empty())
        return std::make_shared<DeflateTask>();
    auto task = std::move(m_spare.back());
    m_spare.pop_back();
    return task;
}

void ParallelDeflate::Drop()
{
    for (auto& task : m_inFlight) {
        // A block still on a worker keeps its buffers until the worker lets go.
        if (m_workers.IsDone(*task))
            m_spare.push_back(std::move(task));
    }
    m_inFlight.clear();
    if (m_current)
        m_spare.push_back(std::move(m_current));
    m_current.reset();
}

void ParallelDeflate::Begin(Sink sink)
{
    Drop();
    m_sink = std::move(sink);
    m_failed = false;
    m_zlibStatus = 0;
    m_current = NewTask();
    m_current->dictionarySize = 0;
    m_current->input.resize(m_blockSize);
    m_filled = 0;
}

std::span<std::uint8_t> ParallelDeflate::Room()
{
    if (!m_current)
        return {};
    return {m_current->input.data() + m_current->dictionarySize + m_filled, m_blockSize - m_filled};
}

void ParallelDeflate::Submit(bool final)
{
    auto task = std::move(m_current);
    task->input.resize(task->dictionarySize + m_filled);
    task->final = final;
    if (!final) {
        // The next block starts with the stream's last 32 KiB as its dictionary.
        m_current = NewTask();
        const std::size_t dictionary = std::min(DICTIONARY_SIZE, task->input.size());
        m_current->dictionarySize = dictionary;
        m_current->input.resize(dictionary + m_blockSize);
        std::memcpy(m_current->input.data(), task->input.data() + task->input.size() - dictionary, dictionary);
        m_filled = 0;
    }
    m_workers.Submit(task);
    m_inFlight.push_back(std::move(task));
}

bool ParallelDeflate::DeliverHead()
{
    auto task = std::move(m_inFlight.front());
    m_inFlight.pop_front();
    bool ok = task->ok;
    if (!ok)
        m_zlibStatus = task->zlibStatus;
    else if (!task->output.empty())
        ok = m_sink(task->output.data(), task->output.size());
    m_spare.push_back(std::move(task));
    if (!ok)
        m_failed = true;
    return ok;
}

// Hands finished blocks to the sink in order; with wait, until the queue has room again.
bool ParallelDeflate::Deliver(bool wait)
{
    while (!m_inFlight.empty()) {
        const bool full = m_inFlight.size() >= m_maxInFlight;
        if (!m_workers.IsDone(*m_inFlight.front())) {
            if (!(wait && full))
                return true;
            m_workers.Wait(*m_inFlight.front());
        }
        if (!DeliverHead())
            return false;
    }
    return true;
}

bool ParallelDeflate::Commit(std::size_t size)
{
    if (m_failed || !m_current)
        return false;
    m_filled += std::min(size, m_blockSize - m_filled);
    if (m_filled == m_blockSize)
        Submit(false);
    if (!Deliver(true)) {
        Drop();
        return false;
    }
    return true;
}

bool ParallelDeflate::Write(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const std::span<std::uint8_t> room = Room();
        const std::size_t n = std::min(size, room.size());
        std::memcpy(room.data(), data, n);
        if (!Commit(n))
            return false;
        data += n;
        size -= n;
    }
    return !m_failed;
}

bool ParallelDeflate::Finish()
{
    if (m_failed || !m_current)
        return false;
    if (m_inFlight.empty()) {
        // One block only: nothing to overlap it with, so it is compressed here.
        m_current->input.resize(m_current->dictionarySize + m_filled);
        m_current->final = true;
        DeflateWorkers::Compress(*m_current);
        m_inFlight.push_back(std::move(m_current));
        m_inFlight.back()->done = true;
    } else {
        Submit(true);
    }
    while (!m_inFlight.empty()) {
        m_workers.Wait(*m_inFlight.front());
        if (!DeliverHead()) {
            Drop();
            return false;
        }
    }
    // Large files are few between the small ones: their blocks are let go
    // rather than kept beside the small files' buffers.
    m_spare.clear();
    return true;
}

}  // namespace zipdetail
