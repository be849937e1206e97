// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipEntryStream.h"

#include "ZipFailureCause.h"
#include "ZipFormat.h"

#include <algorithm>
#include <cstring>

namespace zipdetail {

namespace {

constexpr std::size_t ENCRYPTION_HEADER_SIZE = 12;
constexpr std::size_t DECRYPT_BUFFER_SIZE = 64 * 1024;

}  // namespace

ZipEntryStream::ZipEntryStream(FileWindow& window, ZipInflater& inflater, std::span<std::uint8_t> inflated,
                               const EntryStreamSetup& setup, std::string_view password)
    : m_window(window),
      m_inflater(inflater),
      m_inflated(inflated),
      m_setup(setup),
      m_dataPosition(setup.dataPosition),
      m_compressedLeft(setup.compressedSize),
      m_uncompressedLeft(setup.uncompressedSize),
      m_inflateLeft(setup.uncompressedSize),
      m_headerLeft(setup.encrypted ? ENCRYPTION_HEADER_SIZE : 0)
{
    if (setup.encrypted) {
        m_cipher.emplace(password);
        m_decrypted = std::make_unique_for_overwrite<std::uint8_t[]>(DECRYPT_BUFFER_SIZE);
    }
}

bool ZipEntryStream::Start()
{
    if (m_setup.method == METHOD_DEFLATED && m_inflated.empty())
        return false;
    if (m_setup.method != METHOD_DEFLATED || m_inflater.Reset())
        return true;
    NoteZlibStatus(m_inflater.LastError());
    return false;
}

// With traditional encryption a wrong password passes the one-byte check once in
// 256 tries; bad data after it most likely means the same, so the user is asked again.
ZipResult ZipEntryStream::DataFailure(ZipResult code) const
{
    return m_setup.encrypted ? ZIPRESULT_BAD_PASSWORD : code;
}

bool ZipEntryStream::Refill()
{
    const std::size_t want = m_setup.encrypted ? std::min<std::size_t>(m_compressedLeft, DECRYPT_BUFFER_SIZE)
                                               : m_compressedLeft;
    const std::uint8_t* data = nullptr;
    const std::size_t got = m_window.View(m_dataPosition, want, &data);
    if (got == 0)
        return false;
    if (m_cipher) {
        std::memcpy(m_decrypted.get(), data, got);
        m_cipher->Decrypt(m_decrypted.get(), got);
        data = m_decrypted.get();
    }
    m_dataPosition += got;
    m_compressedLeft -= static_cast<std::uint32_t>(got);
    m_inNext = data;
    m_inAvailable = got;
    return true;
}

ZipResult ZipEntryStream::Read(std::uint8_t* out, std::size_t chunkSize, std::size_t* produced)
{
    *produced = 0;
    std::size_t space = std::min<std::size_t>(chunkSize, m_uncompressedLeft);
    while (space > 0) {
        if (m_inflatedPos < m_inflatedEnd) {
            const std::size_t m = std::min(space, m_inflatedEnd - m_inflatedPos);
            std::memcpy(out + *produced, m_inflated.data() + m_inflatedPos, m);
            m_inflatedPos += m;
            *produced += m;
            space -= m;
            m_uncompressedLeft -= static_cast<std::uint32_t>(m);
            continue;
        }
        if (m_inAvailable == 0 && m_compressedLeft > 0 && !Refill())
            return m_window.LastError() ? ZIPRESULT_CODEC_FAILED : DataFailure(ZIPRESULT_CODEC_FAILED);
        if (m_headerLeft > 0) {
            if (m_inAvailable == 0)
                return DataFailure(ZIPRESULT_CODEC_FAILED);
            const std::size_t h = std::min(m_headerLeft, m_inAvailable);
            const std::uint8_t last = m_inNext[h - 1];
            m_inNext += h;
            m_inAvailable -= h;
            m_headerLeft -= h;
            if (m_headerLeft == 0 && last != m_setup.checkByte)
                return ZIPRESULT_BAD_PASSWORD;
            continue;
        }
        if (m_setup.method == METHOD_STORED) {
            if (m_inAvailable == 0)
                return DataFailure(ZIPRESULT_CODEC_FAILED);  // the stored bytes ran out early
            const std::size_t m = std::min(space, m_inAvailable);
            std::memcpy(out + *produced, m_inNext, m);
            m_inNext += m;
            m_inAvailable -= m;
            *produced += m;
            space -= m;
            m_uncompressedLeft -= static_cast<std::uint32_t>(m);
            continue;
        }
        std::size_t o = 0;
        const ZipResult r = Inflate(m_inflated.data(), std::min<std::size_t>(m_inflated.size(), m_inflateLeft), &o);
        m_inflatedPos = 0;
        m_inflatedEnd = o;
        if (r != ZIPRESULT_MORE)
            return r;
    }
    m_crc = Crc32(m_crc, out, *produced);
    if (m_uncompressedLeft > 0)
        return ZIPRESULT_MORE;
    return FinishEntry();
}

// One inflate step into out[0..space), never past the declared size. ZIPRESULT_MORE: keep going.
ZipResult ZipEntryStream::Inflate(std::uint8_t* out, std::size_t space, std::size_t* produced)
{
    std::size_t consumed = 0;
    const ZipInflater::Status status = m_inflater.Inflate(m_inNext, m_inAvailable, &consumed, out, space, produced);
    m_inNext += consumed;
    m_inAvailable -= consumed;
    m_inflateLeft -= static_cast<std::uint32_t>(*produced);
    if (status == ZipInflater::Status::End) {
        m_streamEnded = true;
        // The stream ended before the size the directory promised.
        return m_inflateLeft > 0 ? DataFailure(ZIPRESULT_CORRUPT) : ZIPRESULT_MORE;
    }
    if (status == ZipInflater::Status::Error) {
        NoteZlibStatus(m_inflater.LastError());
        return DataFailure(ZIPRESULT_CODEC_FAILED);
    }
    if (consumed == 0 && *produced == 0 && (m_inAvailable > 0 || m_compressedLeft == 0)) {
        // No progress and nothing more to give it: the compressed data ended early.
        return DataFailure(ZIPRESULT_CODEC_FAILED);
    }
    return ZIPRESULT_MORE;
}

ZipResult ZipEntryStream::FinishEntry()
{
    if (m_finish)
        return *m_finish;
    ZipResult result = ZIPRESULT_OK;
    if (m_setup.method == METHOD_DEFLATED && !m_streamEnded)
        result = DrainInflater();
    if (result == ZIPRESULT_OK && m_crc != m_setup.expectedCrc)
        result = DataFailure(ZIPRESULT_CORRUPT);
    m_finish = result;
    return result;
}

// All declared bytes are out; the stream must now end without producing more,
// or the entry is larger than the directory says (a bomb or a damaged record).
ZipResult ZipEntryStream::DrainInflater()
{
    std::uint8_t scratch[64];
    for (;;) {
        if (m_inAvailable == 0 && m_compressedLeft > 0 && !Refill())
            return m_window.LastError() ? ZIPRESULT_CODEC_FAILED : DataFailure(ZIPRESULT_CODEC_FAILED);
        std::size_t consumed = 0, produced = 0;
        const ZipInflater::Status status =
            m_inflater.Inflate(m_inNext, m_inAvailable, &consumed, scratch, sizeof scratch, &produced);
        m_inNext += consumed;
        m_inAvailable -= consumed;
        if (produced > 0)
            return DataFailure(ZIPRESULT_CORRUPT);
        if (status == ZipInflater::Status::End) {
            m_streamEnded = true;
            return ZIPRESULT_OK;
        }
        if (status == ZipInflater::Status::Error) {
            NoteZlibStatus(m_inflater.LastError());
            return DataFailure(ZIPRESULT_CODEC_FAILED);
        }
        // Every promised byte is there and no more came, but the final block
        // marker is missing; the CRC still decides, as other readers do.
        if (m_inAvailable == 0 && m_compressedLeft == 0)
            return ZIPRESULT_OK;
        if (consumed == 0)
            return DataFailure(ZIPRESULT_CODEC_FAILED);
    }
}

}  // namespace zipdetail
