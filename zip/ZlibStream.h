// SPDX-License-Identifier: GPL-3.0-or-later
// A zlib stream owned like the other handles (descriptors are in Handles.h):
// its codec is ended exactly once, by its owner's destructor.
#pragma once

#include <zlib.h>

namespace zipdetail {

// A zlib stream whose codec is ended with its owner. zlib keeps a pointer back
// to the z_stream, so the object never moves: hold it through a unique_ptr.
template <int (*End)(z_stream*)>
class ZlibCodec {
public:
    ZlibCodec() = default;
    ZlibCodec(const ZlibCodec&) = delete;
    ZlibCodec& operator=(const ZlibCodec&) = delete;
    ~ZlibCodec()
    {
        if (m_ready)
            End(&m_stream);
    }
    z_stream* Stream() { return &m_stream; }
    // Called once the init function has returned Z_OK.
    void MarkReady() { m_ready = true; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

using InflateCodec = ZlibCodec<inflateEnd>;
using DeflateCodec = ZlibCodec<deflateEnd>;

}  // namespace zipdetail
