// SPDX-License-Identifier: GPL-3.0-or-later
// What the ZIP writer needs of whoever drives it: the stop request and a place
// to report source bytes. The packing job implements it; tests can too.
#pragma once

#include <cstdint>

class ZipWriterProgress {
public:
    // True once the user asked to stop; the writer then reads nothing more from the source.
    virtual bool ZipCancelRequested() const = 0;
    // Called after every read of k > 0 source bytes.
    virtual void ZipSourceBytesRead(std::uint64_t k) = 0;

protected:
    ~ZipWriterProgress() = default;
};
