// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipWriter.h"

#include "ZipFailureCause.h"
#include "ZipWriterState.h"

#include <new>

using zipdetail::ZipWriterState;

namespace {

// Puts a handle-based front on ZipWriterState: each operation clears the noted causes, does its
// work and passes its result through Finish, which records it as LastWriterResult. Create hands
// out an owning handle, Add borrows it and Close takes it back. Running out of memory becomes a
// result code here instead of an exception.
ZipResult Finish(ZipResult result)
{
    LastWriterResult = result;
    return result;
}

ZipResult WriterOf(ZipHandle* handle, ZipWriterState** writer)
{
    if (!handle)
        return ZIPRESULT_BAD_ARGUMENT;
    // Both the mode tag and the object's real type must say writer; a mismatch in either gives the
    // same result.
    if (handle->mode != ZIPHANDLE_WRITER)
        return ZIPRESULT_WRONG_MODE;
    *writer = dynamic_cast<ZipWriterState*>(handle->object.get());
    return *writer ? ZIPRESULT_OK : ZIPRESULT_WRONG_MODE;
}

}  // namespace

ZipHandle* ZipWriter::Create(const std::string& path, ZipWriterProgress* progress)
{
    zipdetail::ClearFailureCause();
    try {
        std::unique_ptr<ZipWriterState> state;
        const ZipResult result = ZipWriterState::Create(path, progress, &state);
        if (result != ZIPRESULT_OK) {
            Finish(result);
            return nullptr;
        }
        auto handle = std::make_unique<ZipHandle>();
        handle->mode = ZIPHANDLE_WRITER;
        handle->object = std::move(state);
        Finish(ZIPRESULT_OK);
        // From here the caller owns the handle, and with it the writer, until Close.
        return handle.release();
    } catch (const std::bad_alloc&) {
        Finish(ZIPRESULT_NO_MEMORY);
        return nullptr;
    }
}

ZipResult ZipWriter::Add(ZipHandle* handle, const std::string& entryName, int sourceFd, ZipSourceKind kind)
{
    zipdetail::ClearFailureCause();
    ZipWriterState* writer = nullptr;
    if (const ZipResult r = WriterOf(handle, &writer); r != ZIPRESULT_OK)
        return Finish(r);
    try {
        return Finish(writer->Add(entryName, sourceFd, kind));
    } catch (const std::bad_alloc&) {
        return Finish(ZIPRESULT_NO_MEMORY);
    }
}

ZipResult ZipWriter::Close(ZipHandle* handle)
{
    zipdetail::ClearFailureCause();
    ZipWriterState* writer = nullptr;
    // A handle refused here has not been taken over yet, so it stays with the caller.
    if (const ZipResult r = WriterOf(handle, &writer); r != ZIPRESULT_OK)
        return Finish(r);
    // The handle and its writer go whatever finishing gives.
    std::unique_ptr<ZipHandle> owned(handle);
    try {
        return Finish(writer->Finish());
    } catch (const std::bad_alloc&) {
        return Finish(ZIPRESULT_NO_MEMORY);
    }
}
