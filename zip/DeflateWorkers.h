// SPDX-License-Identifier: GPL-3.0-or-later
// Threads that compress the blocks of a parallel DEFLATE stream (see
// ParallelDeflate). A task carries its dictionary and data in; the worker fills
// in the compressed piece: ended by a sync flush, or by the final block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zipdetail {

struct DeflateTask {
    std::vector<std::uint8_t> input;  // dictionarySize bytes of dictionary, then the block's data
    std::size_t dictionarySize = 0;
    bool final = false;  // the stream's last block: finished instead of sync-flushed
    std::vector<std::uint8_t> output;  // the compressed piece
    bool ok = false;
    int zlibStatus = 0;  // zlib's code when not ok
    bool done = false;  // set under the workers' lock once a worker has finished
};

class DeflateWorkers {
public:
    // One thread per core (at least one, at most eight) unless told otherwise.
    explicit DeflateWorkers(unsigned threads = DefaultThreads());
    ~DeflateWorkers();
    DeflateWorkers(const DeflateWorkers&) = delete;
    DeflateWorkers& operator=(const DeflateWorkers&) = delete;

    static unsigned DefaultThreads();
    // Threads actually running (a failed start leaves fewer; zero means Submit compresses at once).
    unsigned Threads() const { return static_cast<unsigned>(m_threads.size()); }

    void Submit(std::shared_ptr<DeflateTask> task);
    bool IsDone(const DeflateTask& task);
    void Wait(const DeflateTask& task);

    // Compresses one task on the calling thread, with that thread's own compressor.
    static void Compress(DeflateTask& task);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<DeflateTask>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace zipdetail
