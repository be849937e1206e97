// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipHandle.h"

#include "ZipReader.h"
#include "ZipWriter.h"

ZipResult CloseZipHandle(ZipHandle* handle)
{
    if (handle && handle->mode == ZIPHANDLE_WRITER)
        return ZipWriter::Close(handle);
    return ZipReader::Close(handle);
}
