// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeflateWorkers.h"

#include "ZlibStream.h"

#include <algorithm>
#include <memory>
#include <system_error>

#ifdef STAVEMERE_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace zipdetail {

namespace {

constexpr int COMPRESSION_LEVEL = 8;
constexpr int MEMORY_LEVEL = 8;
constexpr unsigned MAX_THREADS = 8;
#ifdef STAVEMERE_HAVE_LIBDEFLATE
// libdeflate numbers its levels its own way. Its 7 comes within 0.2 % of
// zlib's 8 on a tree of source files and beats it on programs, in under half
// the time; its 8 gains another 0.4 % but takes half as long again.
constexpr int WHOLE_STREAM_LEVEL = 7;
#endif

// Each thread keeps one compressor for all its blocks; deflateReset readies it again.
z_stream* ThreadCompressor(int* status)
{
    thread_local DeflateCodec codec;
    thread_local bool ready = false;
    if (ready) {
        *status = deflateReset(codec.Stream());
        return codec.Stream();
    }
    *status = deflateInit2(codec.Stream(), COMPRESSION_LEVEL, Z_DEFLATED, -MAX_WBITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY);
    if (*status == Z_OK) {
        codec.MarkReady();
        ready = true;
    }
    return codec.Stream();
}

#ifdef STAVEMERE_HAVE_LIBDEFLATE
struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A whole stream (no dictionary, no flush to join it to others) in one call.
// False when the thread's compressor cannot be had; zlib then does the task.
bool CompressWhole(DeflateTask& task)
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(WHOLE_STREAM_LEVEL));
    if (!compressor)
        return false;
    const std::size_t size = task.input.size();
    task.output.resize(libdeflate_deflate_compress_bound(compressor.get(), size));
    const std::size_t used =
        libdeflate_deflate_compress(compressor.get(), task.input.data(), size, task.output.data(), task.output.size());
    if (used == 0)
        return false;  // cannot happen within the bound; zlib will have room
    task.output.resize(used);
    task.ok = true;
    return true;
}
#endif

}  // namespace

unsigned DeflateWorkers::DefaultThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS);
}

DeflateWorkers::DeflateWorkers(unsigned threads)
{
    for (unsigned i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

DeflateWorkers::~DeflateWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void DeflateWorkers::Compress(DeflateTask& task)
{
    task.ok = false;
    task.zlibStatus = 0;
#ifdef STAVEMERE_HAVE_LIBDEFLATE
    if (task.final && task.dictionarySize == 0 && CompressWhole(task))
        return;
#endif
    int status = Z_OK;
    z_stream* z = ThreadCompressor(&status);
    if (status == Z_OK && task.dictionarySize > 0)
        status = deflateSetDictionary(z, task.input.data(), static_cast<uInt>(task.dictionarySize));
    if (status != Z_OK) {
        task.zlibStatus = status;
        return;
    }
    const std::size_t dataSize = task.input.size() - task.dictionarySize;
    // Room for half the input and the flush marker, grown when short: the worst
    // case is rare, and reserving it for every block in flight costs megabytes.
    task.output.resize(std::min<std::size_t>(deflateBound(z, dataSize), dataSize / 2 + 4096) + 16);
    z->next_in = task.input.data() + task.dictionarySize;
    z->avail_in = static_cast<uInt>(dataSize);
    const int flush = task.final ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t used = 0;
    for (;;) {
        z->next_out = task.output.data() + used;
        z->avail_out = static_cast<uInt>(task.output.size() - used);
        status = deflate(z, flush);
        used = task.output.size() - z->avail_out;
        if (status == Z_STREAM_ERROR) {
            task.zlibStatus = status;
            return;
        }
        const bool complete = task.final ? status == Z_STREAM_END : (z->avail_in == 0 && z->avail_out > 0);
        if (complete)
            break;
        task.output.resize(task.output.size() * 2);
    }
    task.output.resize(used);
    task.ok = true;
}

void DeflateWorkers::Submit(std::shared_ptr<DeflateTask> task)
{
    if (m_threads.empty()) {
        Compress(*task);
        task->done = true;
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        task->done = false;
        m_queue.push_back(std::move(task));
    }
    m_work.notify_one();
}

bool DeflateWorkers::IsDone(const DeflateTask& task)
{
    std::lock_guard lock(m_mutex);
    return task.done;
}

void DeflateWorkers::Wait(const DeflateTask& task)
{
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [&] { return task.done; });
}

void DeflateWorkers::Run()
{
    for (;;) {
        std::shared_ptr<DeflateTask> task;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            Compress(*task);
        } catch (const std::bad_alloc&) {
            task->ok = false;
        }
        {
            std::lock_guard lock(m_mutex);
            task->done = true;
        }
        m_finished.notify_all();
    }
}

}  // namespace zipdetail
