// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipEntryStream.h"

#include "ZipFailureCause.h"
#include "ZipFormat.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zipdetail {

namespace {

constexpr std::size_t ENCRYPTION_HEADER_SIZE = 12;
constexpr std::size_t DECRYPT_BUFFER_SIZE = 64 * 1024;
constexpr std::size_t MAX_AES_SALT_SIZE = 16;

// A 64-bit count of bytes left, bounded by what one step can take.
std::size_t AtMost(std::uint64_t left, std::size_t cap)
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(left, cap));
}

}  // namespace

ZipEntryStream::ZipEntryStream(FileWindow& window, ZipInflater& inflater, std::span<std::uint8_t> inflated,
    const EntryStreamSetup& setup, std::string_view password)
    : m_window(window), m_inflater(inflater), m_inflated(inflated), m_setup(setup), m_dataPosition(setup.dataPosition),
      m_compressedLeft(setup.compressedSize), m_uncompressedLeft(setup.uncompressedSize),
      m_inflateLeft(setup.uncompressedSize), m_headerLeft(setup.coding.traditional ? ENCRYPTION_HEADER_SIZE : 0)
{
    if (setup.coding.traditional) {
        m_cipher.emplace(password);
        m_decrypted = std::make_unique_for_overwrite<std::uint8_t[]>(DECRYPT_BUFFER_SIZE);
    } else if (setup.coding.aesStrength != 0) {
        m_aes = std::make_unique<WinZipAes>(setup.coding.aesStrength);
        m_aesPassword = password;
        m_decrypted = std::make_unique_for_overwrite<std::uint8_t[]>(DECRYPT_BUFFER_SIZE);
    }
}

ZipResult ZipEntryStream::Start()
{
    if (m_aes) {
        // Salt and verifier in front of the data, the authentication code behind it.
        const std::size_t framing =
            WinZipAes::SaltSize(m_setup.coding.aesStrength) + WinZipAes::VERIFIER_SIZE + WinZipAes::CODE_SIZE;
        if (m_setup.compressedSize < framing)
            return ZIPRESULT_CORRUPT;
        m_compressedLeft = m_setup.compressedSize - WinZipAes::CODE_SIZE;
        m_codePosition = m_setup.dataPosition + m_compressedLeft;
    }
    const std::uint16_t method = m_setup.coding.method;
    if (method == METHOD_STORED)
        return ZIPRESULT_OK;
    if (m_inflated.empty())
        return ZIPRESULT_CODEC_FAILED;
    if (method != METHOD_DEFLATED) {
        m_decoder = MakeEntryDecoder(method, {m_setup.uncompressedSize, m_setup.memoryLimit});
        return m_decoder ? ZIPRESULT_OK : ZIPRESULT_CODEC_FAILED;
    }
    if (m_inflater.Reset())
        return ZIPRESULT_OK;
    NoteZlibStatus(m_inflater.LastError());
    return ZIPRESULT_CODEC_FAILED;
}

// With traditional encryption a wrong password passes the one-byte check once in
// 256 tries; bad data after it most likely means the same, so the user is asked again.
// With AES the authentication code tells damage from a decoder's own complaint.
ZipResult ZipEntryStream::Failure(ZipResult code)
{
    if (m_cipher)
        return ZIPRESULT_BAD_PASSWORD;
    if (m_aes && m_aes->Ready() && !AuthenticationHolds())
        return ZIPRESULT_CORRUPT;
    return code;
}

ZipResult ZipEntryStream::StartAes()
{
    const std::size_t saltSize = WinZipAes::SaltSize(m_setup.coding.aesStrength);
    std::array<std::uint8_t, MAX_AES_SALT_SIZE + WinZipAes::VERIFIER_SIZE> head{};
    if (!m_window.ReadInto(m_dataPosition, saltSize + WinZipAes::VERIFIER_SIZE, head.data()))
        return ZIPRESULT_CODEC_FAILED;
    m_dataPosition += saltSize + WinZipAes::VERIFIER_SIZE;
    m_compressedLeft -= saltSize + WinZipAes::VERIFIER_SIZE;
    switch (m_aes->Start(m_aesPassword, head.data(), head.data() + saltSize)) {
    case WinZipAes::KeyResult::Ready:
        return ZIPRESULT_OK;
    case WinZipAes::KeyResult::WrongPassword:
        return ZIPRESULT_BAD_PASSWORD;
    case WinZipAes::KeyResult::Failed:
        break;
    }
    return ZIPRESULT_CODEC_FAILED;
}

// Everything after the consumed data up to the stored code, added to the
// running code, then compared. Damage and a wrong password both fail here.
bool ZipEntryStream::AuthenticationHolds()
{
    while (m_compressedLeft > 0) {
        const std::uint8_t* data = nullptr;
        const std::size_t got = m_window.View(m_dataPosition, AtMost(m_compressedLeft, SIZE_MAX), &data);
        if (got == 0 || !m_aes->Authenticate(data, got))
            return false;
        m_dataPosition += got;
        m_compressedLeft -= got;
    }
    std::array<std::uint8_t, WinZipAes::CODE_SIZE> stored{};
    return m_window.ReadInto(m_codePosition, stored.size(), stored.data()) && m_aes->CodeMatches(stored.data());
}

ZipResult ZipEntryStream::Refill()
{
    if (m_aes && !m_aes->Ready()) {
        if (const ZipResult r = StartAes(); r != ZIPRESULT_OK)
            return r;
        if (m_compressedLeft == 0)
            return ZIPRESULT_OK;
    }
    const bool encrypted = m_cipher || m_aes;
    const std::size_t want =
        encrypted ? AtMost(m_compressedLeft, DECRYPT_BUFFER_SIZE) : AtMost(m_compressedLeft, SIZE_MAX);
    const std::uint8_t* data = nullptr;
    const std::size_t got = m_window.View(m_dataPosition, want, &data);
    if (got == 0)
        return m_window.LastError() ? ZIPRESULT_CODEC_FAILED : Failure(ZIPRESULT_CODEC_FAILED);
    if (encrypted) {
        std::memcpy(m_decrypted.get(), data, got);
        if (m_cipher)
            m_cipher->Decrypt(m_decrypted.get(), got);
        else if (!m_aes->Decrypt(m_decrypted.get(), got))
            return ZIPRESULT_CODEC_FAILED;
        data = m_decrypted.get();
    }
    m_dataPosition += got;
    m_compressedLeft -= got;
    m_inNext = data;
    m_inAvailable = got;
    return ZIPRESULT_OK;
}

// Input at hand when the file has more, past the traditional encryption header.
ZipResult ZipEntryStream::TakeInput()
{
    for (;;) {
        if (m_inAvailable == 0 && m_compressedLeft > 0) {
            if (const ZipResult r = Refill(); r != ZIPRESULT_OK)
                return r;
        }
        if (m_headerLeft == 0)
            return ZIPRESULT_OK;
        if (m_inAvailable == 0)
            return Failure(ZIPRESULT_CODEC_FAILED);
        const std::size_t h = std::min(m_headerLeft, m_inAvailable);
        const std::uint8_t last = m_inNext[h - 1];
        m_inNext += h;
        m_inAvailable -= h;
        m_headerLeft -= h;
        if (m_headerLeft == 0 && last != m_setup.checkByte)
            return ZIPRESULT_BAD_PASSWORD;
    }
}

ZipResult ZipEntryStream::Read(std::uint8_t* out, std::size_t chunkSize, std::size_t* produced)
{
    *produced = 0;
    std::size_t space = AtMost(m_uncompressedLeft, chunkSize);
    while (space > 0) {
        if (m_inflatedPos < m_inflatedEnd) {
            const std::size_t m = std::min(space, m_inflatedEnd - m_inflatedPos);
            std::memcpy(out + *produced, m_inflated.data() + m_inflatedPos, m);
            m_inflatedPos += m;
            *produced += m;
            space -= m;
            m_uncompressedLeft -= m;
            continue;
        }
        if (const ZipResult r = TakeInput(); r != ZIPRESULT_OK)
            return r;
        if (m_setup.coding.method == METHOD_STORED) {
            if (m_inAvailable == 0)
                return Failure(ZIPRESULT_CODEC_FAILED);  // the stored bytes ran out early
            const std::size_t m = std::min(space, m_inAvailable);
            std::memcpy(out + *produced, m_inNext, m);
            m_inNext += m;
            m_inAvailable -= m;
            *produced += m;
            space -= m;
            m_uncompressedLeft -= m;
            continue;
        }
        std::size_t o = 0;
        const ZipResult r = Decode(m_inflated.data(), AtMost(m_inflateLeft, m_inflated.size()), &o);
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

EntryDecoder::Status ZipEntryStream::Step(std::uint8_t* out, std::size_t space, std::size_t* consumed,
    std::size_t* produced)
{
    if (m_decoder)
        return m_decoder->Decode(m_inNext, m_inAvailable, consumed, out, space, produced);
    switch (m_inflater.Inflate(m_inNext, m_inAvailable, consumed, out, space, produced)) {
    case ZipInflater::Status::Progress:
        return EntryDecoder::Status::Progress;
    case ZipInflater::Status::End:
        return EntryDecoder::Status::End;
    case ZipInflater::Status::Error:
        break;
    }
    NoteZlibStatus(m_inflater.LastError());
    return EntryDecoder::Status::Error;
}

// One decoding step into out[0..space), never past the declared size. ZIPRESULT_MORE: keep going.
ZipResult ZipEntryStream::Decode(std::uint8_t* out, std::size_t space, std::size_t* produced)
{
    std::size_t consumed = 0;
    const EntryDecoder::Status status = Step(out, space, &consumed, produced);
    m_inNext += consumed;
    m_inAvailable -= consumed;
    m_inflateLeft -= *produced;
    switch (status) {
    case EntryDecoder::Status::End:
        m_streamEnded = true;
        // The stream ended before the size the directory promised.
        return m_inflateLeft > 0 ? Failure(ZIPRESULT_CORRUPT) : ZIPRESULT_MORE;
    case EntryDecoder::Status::Error:
        return Failure(ZIPRESULT_CODEC_FAILED);
    case EntryDecoder::Status::TooLarge:
        return ZIPRESULT_NO_MEMORY;
    case EntryDecoder::Status::Progress:
        break;
    }
    if (consumed == 0 && *produced == 0 && (m_inAvailable > 0 || m_compressedLeft == 0)) {
        // No progress and nothing more to give it: the compressed data ended early.
        return Failure(ZIPRESULT_CODEC_FAILED);
    }
    return ZIPRESULT_MORE;
}

ZipResult ZipEntryStream::FinishEntry()
{
    if (m_finish)
        return *m_finish;
    ZipResult result = ZIPRESULT_OK;
    if (m_setup.coding.method != METHOD_STORED && !m_streamEnded)
        result = DrainDecoder();
    if (result == ZIPRESULT_OK && m_aes && m_aes->Ready() && !AuthenticationHolds())
        result = ZIPRESULT_CORRUPT;
    if (result == ZIPRESULT_OK && m_setup.coding.checkCrc && m_crc != m_setup.expectedCrc)
        result = Failure(ZIPRESULT_CORRUPT);
    m_finish = result;
    return result;
}

// All declared bytes are out; the stream must now end without producing more,
// or the entry is larger than the directory says (a bomb or a damaged record).
ZipResult ZipEntryStream::DrainDecoder()
{
    std::uint8_t scratch[64];
    for (;;) {
        if (const ZipResult r = TakeInput(); r != ZIPRESULT_OK)
            return r;
        std::size_t consumed = 0, produced = 0;
        const EntryDecoder::Status status = Step(scratch, sizeof scratch, &consumed, &produced);
        m_inNext += consumed;
        m_inAvailable -= consumed;
        if (produced > 0)
            return Failure(ZIPRESULT_CORRUPT);
        if (status == EntryDecoder::Status::End) {
            m_streamEnded = true;
            return ZIPRESULT_OK;
        }
        if (status == EntryDecoder::Status::Error)
            return Failure(ZIPRESULT_CODEC_FAILED);
        if (status == EntryDecoder::Status::TooLarge)
            return ZIPRESULT_NO_MEMORY;
        // Every promised byte is there and no more came, but the stream's end
        // marker is missing; the CRC still decides, as other readers do.
        if (m_inAvailable == 0 && m_compressedLeft == 0)
            return ZIPRESULT_OK;
        if (consumed == 0)
            return Failure(ZIPRESULT_CODEC_FAILED);
    }
}

}  // namespace zipdetail
