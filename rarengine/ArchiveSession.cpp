// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveSession.h"

#include <array>
#include <cstring>

#include "Crc32.h"
#include "CryptoSecret.h"
#include "HeaderRecord.h"
#include "Rar4Blocks.h"
#include "Rar5Blocks.h"
#include "VolumeNames.h"

namespace rarengine {
namespace {

// A callback that keeps answering "try again" for a missing volume must not
// hold the walk forever.
constexpr int kMaxVolumeAsks = 8;
// Volume names are copied in with room kept for a terminator, so at most 4095 bytes of a name
// reach the callback or come back from it.
constexpr std::size_t kVolumeNameBuffer = 4096;
constexpr std::size_t kPasswordBuffer = 512;
// Likewise for a callback that keeps answering with new wrong passwords.
constexpr int kMaxPasswordRetries = 16;

// The header walk reports what the binding acts on: a missing volume (15, after
// its own "File missing" line), a password it lacks (22), and everything else
// that ends the walk early as a broken header (12), so it never passes silently.
int WalkCode(int code)
{
    // RAR_BAD_ARCHIVE from a volume that does not fit and RAR_EREAD both come out as RAR_BAD_DATA.
    // So does a code still at 0, which lets ReadHeader pass on whatever ReadBlock left and still
    // end with an error.
    switch (code) {
    case RAR_EOPEN:
    case RAR_MISSING_PASSWORD:
    case RAR_UNKNOWN_FORMAT:
    case RAR_NO_MEMORY:
        return code;
    default:
        return RAR_BAD_DATA;
    }
}

}  // namespace

std::unique_ptr<ArchiveSession> ArchiveSession::Open(const std::string& path, unsigned mode, RarCallback callback,
    std::ptrdiff_t userData, int& code)
{
    // The mode is checked before the file is touched, so a bad mode is reported even when the path
    // is wrong too.
    if (mode != RAR_OM_LIST && mode != RAR_OM_EXTRACT && mode != RAR_OM_LIST_INCSPLIT) {
        code = RAR_UNKNOWN;
        return nullptr;
    }
    auto session = std::make_unique<ArchiveSession>();
    session->m_mode = mode;
    session->m_callback = callback;
    session->m_userData = userData;
    switch (OpenArchiveVolume(path, session->m_volume)) {
    case VolumeOpenResult::Ok:
        break;
    case VolumeOpenResult::CannotOpen:
        code = RAR_EOPEN;
        return nullptr;
    case VolumeOpenResult::NotRar:
        code = RAR_BAD_ARCHIVE;
        return nullptr;
    case VolumeOpenResult::BrokenHeader:
        code = RAR_BAD_DATA;
        return nullptr;
    case VolumeOpenResult::ReadError:
        code = RAR_EREAD;
        return nullptr;
    }
    session->m_format = session->m_volume.format;
    // Kept apart from m_volume.main, which changes with each volume. With encrypted headers this
    // copy may be incomplete until ReadHeader comes to the main block.
    session->m_firstMain = session->m_volume.main;
    session->m_pos = session->m_volume.firstBlockPos;
    code = RAR_SUCCESS;
    return session;
}

ArchiveSession::~ArchiveSession()
{
    // Creating files in a folder changes its modification time, so folder times wait until no more
    // entries can be written.
    if (m_output)
        m_output->ApplyFolderTimes();
    m_keys.Clear();
}

unsigned ArchiveSession::ArchiveFlags() const
{
    // The bits are combined from the first volume only: a solid first volume with new numbering
    // gives 0x1 + 0x8 + 0x10 + 0x100 = 0x119.
    constexpr unsigned kVolume = 0x1, kLock = 0x4, kSolid = 0x8, kNewNumbering = 0x10, kEncHeaders = 0x80,
                       kFirstVolume = 0x100;
    const MainHeaderInfo& m = m_firstMain;
    return (m.volume ? kVolume : 0u) | (m.locked ? kLock : 0u) | (m.solid ? kSolid : 0u) |
        (m.newNumbering ? kNewNumbering : 0u) | (m.headersEncrypted ? kEncHeaders : 0u) |
        (m.firstVolume ? kFirstVolume : 0u);
}

void ArchiveSession::SetCallback(RarCallback callback, std::ptrdiff_t userData)
{
    m_callback = callback;
    m_userData = userData;
}

void ArchiveSession::SetPassword(const char* password)
{
    m_keys.SetPassword(password ? std::string_view(password) : std::string_view());
    // The new password has proven nothing yet, so a header that fails to decrypt must count
    // against it again and not as damage.
    m_headerPasswordChecked = false;
}

int ArchiveSession::Notify(unsigned message, std::ptrdiff_t p1, std::ptrdiff_t p2)
{
    // The general callback takes every message when set; the two older procedures are consulted
    // only without it. An answer of -1 means stop or refuse.
    if (m_callback)
        return m_callback(message, m_userData, p1, p2);
    if (message == UCM_CHANGEVOLUME && m_changeVolProc)
        return m_changeVolProc(reinterpret_cast<char*>(p1), static_cast<int>(p2));
    if (message == UCM_PROCESSDATA && m_processDataProc)
        return m_processDataProc(reinterpret_cast<unsigned char*>(p1), static_cast<int>(p2));
    // Nobody to ask: a missing volume or password stays missing; everything else goes on.
    const bool asks = message == UCM_NEEDPASSWORD || (message == UCM_CHANGEVOLUME && p2 == RAR_VOL_ASK);
    return asks ? -1 : 0;
}

bool ArchiveSession::AskPassword()
{
    // An answer of -1 or an empty buffer counts as no password, and m_keys is then left as it was.
    std::array<char, kPasswordBuffer> buffer{};
    const int answer = Notify(UCM_NEEDPASSWORD, reinterpret_cast<std::ptrdiff_t>(buffer.data()),
        static_cast<std::ptrdiff_t>(buffer.size()));
    // The callback may fill the whole buffer, so the last byte is forced to zero before the text
    // is read as a C string; 511 bytes can be used.
    buffer.back() = '\0';
    const bool given = answer != -1 && buffer[0] != '\0';
    if (given)
        m_keys.SetPassword(buffer.data());
    // Wiped on both paths, so the typed password does not linger on the stack.
    WipeSecret(buffer.data(), buffer.size());
    return given;
}

bool ArchiveSession::RetryWithAnotherPassword()
{
    // The rejected password is held on to just long enough to compare it with the next answer.
    const Password rejected = m_keys.Reject();
    m_headerPasswordChecked = false;
    // The count goes up before the test, so 16 retries may ask and the 17th fails without calling
    // back. ReadHeader sets it back to 0.
    if (++m_passwordRetries > kMaxPasswordRetries || !AskPassword())
        return false;
    // The same answer again would fail the same way, forever.
    if (m_keys.Holds(rejected)) {
        m_keys.Clear();
        return false;
    }
    return true;
}

bool ArchiveSession::ReportData(const std::uint8_t* data, std::size_t size)
{
    // The callback takes the size as a signed 32-bit value.
    constexpr std::size_t kMaxReport = 1u << 30;
    // A block of 2.5 GiB goes out as pieces of 1, 1 and 0.5 GiB; an empty one makes no call and
    // succeeds.
    while (size > 0) {
        const std::size_t piece = size < kMaxReport ? size : kMaxReport;
        if (Notify(UCM_PROCESSDATA, reinterpret_cast<std::ptrdiff_t>(data), static_cast<std::ptrdiff_t>(piece)) == -1)
            return false;
        data += piece;
        size -= piece;
    }
    return true;
}

BlockStatus ArchiveSession::ReadBlock(std::uint64_t pos, Block& block, int& code)
{
    code = 0;
    BlockStatus status;
    // The current volume's flag decides here, not the first volume's, because m_volume.main
    // describes the file being read.
    if (!m_volume.main.headersEncrypted) {
        status = m_format == ArchiveFormat::Rar5 ? ReadRar5Block(m_volume.file, pos, block, m_volume.main)
                                                 : ReadRar4Block(m_volume.file, pos, block, m_volume.main, m_names);
    } else if (pos == m_volume.file.Size()) {
        // Tested before a password is needed: at the exact end there is nothing to decrypt, so
        // nobody should be asked.
        status = BlockStatus::EndOfData;
    } else if (!CanDecrypt(m_volume.main.headerEncryption)) {
        code = RAR_UNKNOWN_FORMAT;  // said before a password is asked for that could not help
        return BlockStatus::Encrypted;
    } else {
        while (true) {
            if (!m_keys.HasPassword() && !AskPassword()) {
                code = RAR_MISSING_PASSWORD;
                return BlockStatus::Encrypted;
            }
            bool wrongPassword = false;
            status = m_format == ArchiveFormat::Rar5 ? ReadEncryptedRar5Block(pos, block, code, wrongPassword)
                                                     : ReadEncryptedRar4Block(pos, block, code, wrongPassword);
            // Leaving the loop does not mean success: a header broken for another reason also ends
            // here, with its status kept.
            if (!wrongPassword)
                break;
            if (!RetryWithAnotherPassword()) {
                code = PasswordFailureCode();
                return BlockStatus::Encrypted;
            }
        }
    }
    // Fills in a code only where the reader gave none. Encrypted can still return with code 0, so
    // callers must test the status first.
    if (code == 0 && (status == BlockStatus::Broken || status == BlockStatus::ReadError))
        code = RAR_BAD_DATA;
    return status;
}

int ArchiveSession::CheckVolumeNumber(const MainHeaderInfo& main) const
{
    if (!main.volume)
        return RAR_BAD_ARCHIVE;
    if (m_format == ArchiveFormat::Rar5) {
        // OpenNextVolume asks while m_volumeIndex still counts the volume being left, hence the +
        // 1. If the set was opened at volume number 2, the index is 0 and the next volume must
        // carry number 3.
        const std::uint64_t expected = m_firstMain.volumeNumber + m_volumeIndex + 1;
        if (!main.hasVolumeNumber || main.volumeNumber != expected)
            return RAR_BAD_ARCHIVE;
    } else if (main.firstVolume) {
        // No number is compared for this format; a volume that calls itself the first can't follow
        // another one.
        return RAR_BAD_ARCHIVE;
    }
    return 0;
}

int ArchiveSession::OpenNextVolume()
{
    // Once a volume was missing or refused, later calls fail at once and do not ask again.
    if (m_volumeFailed)
        return RAR_EOPEN;
    std::string name =
        NextVolumeName(m_volume.file.Path(), m_format == ArchiveFormat::Rar5 || m_firstMain.newNumbering);
    std::vector<char> buffer(kVolumeNameBuffer);
    for (int asks = 0;; ++asks) {
        // Opened into a local, so the current volume and position stay intact until the new one
        // has passed the checks and the callback has agreed.
        OpenedVolume next;
        const VolumeOpenResult result = OpenArchiveVolume(name, next);
        if (result == VolumeOpenResult::CannotOpen) {
            // Clearing first leaves a terminator behind the name and no tail of a longer name from
            // an earlier round.
            std::fill(buffer.begin(), buffer.end(), '\0');
            name.copy(buffer.data(), buffer.size() - 1);
            // Asks 0 to 7 reach the callback; when the ninth attempt to open fails as well, the
            // walk gives up without asking.
            if (asks >= kMaxVolumeAsks ||
                Notify(UCM_CHANGEVOLUME, reinterpret_cast<std::ptrdiff_t>(buffer.data()), RAR_VOL_ASK) == -1) {
                m_volumeFailed = true;
                return RAR_EOPEN;
            }
            // The callback may have written another path into the buffer. If it left the buffer
            // alone, the same name is tried again, which suits a file that has just been put in
            // place.
            buffer.back() = '\0';
            name = buffer.data();
            continue;
        }
        if (result != VolumeOpenResult::Ok || next.format != m_format)
            return RAR_BAD_ARCHIVE;
        if (!next.main.headersEncrypted) {
            if (const int code = CheckVolumeNumber(next.main); code != 0)
                return code;
        }
        std::fill(buffer.begin(), buffer.end(), '\0');
        name.copy(buffer.data(), buffer.size() - 1);
        if (Notify(UCM_CHANGEVOLUME, reinterpret_cast<std::ptrdiff_t>(buffer.data()), RAR_VOL_NOTIFY) == -1) {
            m_volumeFailed = true;
            return RAR_EOPEN;
        }
        m_volumeCheckPending = next.main.headersEncrypted;
        m_volume = std::move(next);
        ++m_volumeIndex;
        m_pos = m_volume.firstBlockPos;
        // The flag belonged to the old volume. Left set, a new volume that ends before any file
        // part would make ReadHeader open yet another one.
        m_lastSplitAfter = false;
        return 0;
    }
}

int ArchiveSession::ReadHeader(RarEntryHeader& header)
{
    m_passwordRetries = 0;
    if (m_headerPending) {
        // Cleared before the skip, so a failed skip is not repeated by the next call.
        m_headerPending = false;
        if (const int code = SkipEntry(m_entry); code != 0)
            return WalkCode(code);
    }
    if (m_volumeFailed)
        return RAR_EOPEN;
    while (true) {
        Block block;
        int code = 0;
        const BlockStatus status = ReadBlock(m_pos, block, code);
        if (status == BlockStatus::EndOfData) {
            // Old volumes end without an end block; a split entry says another follows.
            if (m_lastSplitAfter && m_volume.main.volume) {
                if (const int c = OpenNextVolume(); c != 0)
                    return WalkCode(c);
                continue;
            }
            // RAR 5 always closes a volume with an end block: without it the file was cut.
            return m_format == ArchiveFormat::Rar5 ? RAR_BAD_DATA : RAR_END_ARCHIVE;
        }
        if (status != BlockStatus::Ok)
            return WalkCode(code);
        switch (block.kind) {
        // Solid and numbering flags become known here for the volume that was opened; later
        // volumes must not replace them.
        case BlockKind::Main:
            // Only an encrypted main header shows up here, once decrypted.
            if (m_volumeIndex == 0)
                m_firstMain = m_volume.main;
            if (m_volumeCheckPending) {
                m_volumeCheckPending = false;
                if (CheckVolumeNumber(m_volume.main) != 0)
                    return RAR_BAD_DATA;
            }
            break;
        case BlockKind::End:
            if (block.endNextVolume) {
                if (const int c = OpenNextVolume(); c != 0)
                    return WalkCode(c);
                // OpenNextVolume has already set m_pos for the new file; falling through would
                // overwrite it with an offset from the old one.
                continue;
            }
            return RAR_END_ARCHIVE;
        case BlockKind::File:
            // Moved past the block before anything else, because the continues below skip the
            // common step at the end of the loop and NextPart resumes from m_pos.
            m_pos = block.nextPos;
            m_lastSplitAfter = block.entry.splitAfter;
            // The later parts of an entry already processed (or given up) as a whole.
            if (m_mode != RAR_OM_LIST_INCSPLIT && block.entry.splitBefore && block.entry.name == m_lastEntryName)
                continue;
            m_entry = std::move(block.entry);
            m_entryDataPos = block.dataPos;
            // Taken from m_entry, since block.entry has just been moved from.
            m_lastEntryName = m_entry.name;
            // Older versions of a file stay in the archive: only the current one
            // is listed and unpacked. A solid stream still decodes through them.
            if (m_entry.olderVersion) {
                if (const int skipped = SkipEntry(m_entry); skipped != 0)
                    return WalkCode(skipped);
                continue;
            }
            m_headerPending = true;
            FillEntryHeader(m_entry, m_volume.file.Path(), header);
            return RAR_SUCCESS;
        // Service, encryption and unknown blocks are stepped over by their size.
        default:
            break;
        }
        m_pos = block.nextPos;
    }
}

// Works on its own copy of the position and leaves m_pos alone. An end block and a plain end of
// data are both accepted.
int ArchiveSession::SkipToVolumeEnd(std::uint64_t pos)
{
    // Service blocks may sit between the last part and the end block.
    while (true) {
        Block block;
        int code = 0;
        const BlockStatus status = ReadBlock(pos, block, code);
        if (status == BlockStatus::EndOfData)
            return 0;
        if (status != BlockStatus::Ok)
            return code ? code : RAR_BAD_DATA;
        if (block.kind == BlockKind::End)
            return 0;
        if (block.kind == BlockKind::File)
            return RAR_BAD_ARCHIVE;  // a new entry where the rest of the split one was due
        pos = block.nextPos;
    }
}

int ArchiveSession::NextPart(ArchiveEntry& part, std::uint64_t& dataPos)
{
    // The rest of the current volume is checked before the next is opened, so a new entry in the
    // wrong place is found without asking for a volume.
    if (const int code = SkipToVolumeEnd(m_pos); code != 0)
        return code;
    if (const int code = OpenNextVolume(); code != 0)
        return code;
    while (true) {
        Block block;
        int code = 0;
        const BlockStatus status = ReadBlock(m_pos, block, code);
        if (status == BlockStatus::EndOfData)
            return RAR_BAD_ARCHIVE;
        if (status != BlockStatus::Ok)
            return code ? code : RAR_BAD_DATA;
        if (block.kind == BlockKind::Main && m_volumeCheckPending) {
            m_volumeCheckPending = false;
            if (const int c = CheckVolumeNumber(m_volume.main); c != 0)
                return c;
        } else if (block.kind == BlockKind::End) {
            return RAR_BAD_ARCHIVE;
        } else if (block.kind == BlockKind::File) {
            // The name is compared before part is overwritten; on failure the caller's part and
            // dataPos keep their old values.
            if (!block.entry.splitBefore || block.entry.name != part.name)
                return RAR_BAD_ARCHIVE;
            part = std::move(block.entry);
            dataPos = block.dataPos;
            m_pos = block.nextPos;
            // OpenNextVolume cleared this flag. ReadHeader needs it again to tell whether an end
            // of data means another volume.
            m_lastSplitAfter = part.splitAfter;
            return 0;
        }
        m_pos = block.nextPos;
    }
}

}  // namespace rarengine
