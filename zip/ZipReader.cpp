// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipReader.h"

#include "Handles.h"
#include "ZipFailureCause.h"
#include "ZipFormat.h"
#include "ZipReaderState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <vector>

using zipdetail::ZipReaderState;

namespace {

ZipResult Finish(ZipResult result)
{
    LastReaderResult = result;
    return result;
}

// The reader behind a handle, or the reason there is none.
ZipResult ReaderOf(ZipHandle* handle, ZipReaderState** reader)
{
    if (!handle)
        return ZIPRESULT_BAD_ARGUMENT;
    if (handle->mode != ZIPHANDLE_READER)
        return ZIPRESULT_WRONG_MODE;
    *reader = dynamic_cast<ZipReaderState*>(handle->object.get());
    return *reader ? ZIPRESULT_OK : ZIPRESULT_WRONG_MODE;
}

// One reader operation: the failure cause cleared first, the result kept as the last one.
template <typename Operation>
ZipResult OnReader(ZipHandle* handle, Operation operation)
{
    zipdetail::ClearFailureCause();
    ZipReaderState* reader = nullptr;
    if (const ZipResult r = ReaderOf(handle, &reader); r != ZIPRESULT_OK)
        return Finish(r);
    try {
        return Finish(operation(*reader));
    } catch (const std::bad_alloc&) {
        return Finish(ZIPRESULT_NO_MEMORY);
    }
}

// A reader handle over the state that open makes, or null with open's reason
// (or the lack of memory) in LastReaderResult.
template <typename OpenState>
ZipHandle* NewReaderHandle(OpenState open)
{
    try {
        std::unique_ptr<ZipReaderState> state;
        const ZipResult result = open(&state);
        if (result != ZIPRESULT_OK) {
            Finish(result);
            return nullptr;
        }
        auto handle = std::make_unique<ZipHandle>();
        handle->mode = ZIPHANDLE_READER;
        handle->object = std::move(state);
        Finish(ZIPRESULT_OK);
        return handle.release();
    } catch (const std::bad_alloc&) {
        Finish(ZIPRESULT_NO_MEMORY);
        return nullptr;
    }
}

}  // namespace

ZipHandle* ZipReader::Open(const std::string& path, const std::string* password)
{
    zipdetail::ClearFailureCause();
    return NewReaderHandle(
        [&](std::unique_ptr<ZipReaderState>* state) { return ZipReaderState::Open(path, password, state); });
}

ZipResult ZipReader::Open(const std::string& path, const std::string* password, ZipHandlePtr& handle)
{
    handle.reset(Open(path, password));
    return LastReaderResult;
}

ZipResult ZipReader::OpenParts(const std::vector<std::string>& paths, ZipPartLayout layout, const std::string* password,
    ZipHandlePtr& handle)
{
    zipdetail::ClearFailureCause();
    handle.reset(NewReaderHandle([&](std::unique_ptr<ZipReaderState>* state) {
        return ZipReaderState::OpenParts(paths, layout, password, state);
    }));
    return LastReaderResult;
}

ZipResult ZipReader::OpenAgain(ZipHandle* handle, const std::string* password, ZipHandlePtr& again)
{
    zipdetail::ClearFailureCause();
    ZipReaderState* reader = nullptr;
    if (const ZipResult r = ReaderOf(handle, &reader); r != ZIPRESULT_OK) {
        again.reset();
        return Finish(r);
    }
    again.reset(
        NewReaderHandle([&](std::unique_ptr<ZipReaderState>* state) { return reader->OpenAgain(password, state); }));
    return LastReaderResult;
}

ZipResult ZipReader::GetEntry(ZipHandle* handle, std::int32_t index, ZipEntryInfo* info)
{
    return OnReader(handle, [&](ZipReaderState& reader) { return reader.GetEntry(index, info); });
}

ZipResult ZipReader::GetDirectoryEntry(ZipHandle* handle, std::int32_t index, ZipEntryInfo* info)
{
    return OnReader(handle, [&](ZipReaderState& reader) { return reader.GetDirectoryEntry(index, info); });
}

ZipResult ZipReader::Extract(ZipHandle* handle, std::int32_t index, std::uint8_t* buffer)
{
    return OnReader(handle, [&](ZipReaderState& reader) { return reader.Extract(index, buffer); });
}

ZipResult ZipReader::Close(ZipHandle* handle)
{
    zipdetail::ClearFailureCause();
    ZipReaderState* reader = nullptr;
    if (const ZipResult r = ReaderOf(handle, &reader); r != ZIPRESULT_OK)
        return Finish(r);
    // Owning the handle again releases it, its reader, the open entry and the file.
    std::unique_ptr<ZipHandle> owned(handle);
    return Finish(ZIPRESULT_OK);
}

std::optional<std::uint32_t> ZipReader::EndRecordDisk(const std::string& path)
{
    using namespace zipdetail;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < END_RECORD_SIZE)
        return std::nullopt;
    const std::size_t span = static_cast<std::size_t>(
        std::min<std::uint64_t>(END_RECORD_SEARCH_SPAN, static_cast<std::uint64_t>(st.st_size)));
    std::vector<std::uint8_t> tail(span);
    if (::pread(fd.Get(), tail.data(), span, st.st_size - static_cast<off_t>(span)) != static_cast<ssize_t>(span))
        return std::nullopt;
    for (std::size_t i = span - END_RECORD_SIZE + 1; i-- > 0;) {
        if (Get32(tail.data() + i) == END_RECORD_SIGNATURE)
            return Get16(tail.data() + i + 4);
    }
    return std::nullopt;
}
