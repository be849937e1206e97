// SPDX-License-Identifier: GPL-3.0-or-later
// RARProcessFile: skipping, testing and extracting the entry just read.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "ArchiveSession.h"
#include "CryptoInput.h"
#include "CryptoLegacy.h"
#include "CryptoRar5.h"
#include "EntryPath.h"
#include "OutputFiles.h"

namespace rarengine {
namespace {

int DecodeResultCode(DecodeResult result)
{
    switch (result) {
    case DecodeResult::Ok:
        return 0;
    case DecodeResult::DataError:
        return RAR_BAD_DATA;
    case DecodeResult::ReadError:
        return RAR_EREAD;
    case DecodeResult::NoMemory:
        return RAR_NO_MEMORY;
    case DecodeResult::TooLarge:
        return RAR_LARGE_DICT;
    case DecodeResult::Stopped:
        return RAR_UNKNOWN;
    }
    return RAR_UNKNOWN;
}

}  // namespace

int ArchiveSession::ProcessFile(int operation, const char* destPath, const char* destName)
{
    if (!m_headerPending)
        return RAR_UNKNOWN;
    m_headerPending = false;
    m_passwordRetries = 0;
    const ArchiveEntry entry = m_entry;
    if (m_mode == RAR_OM_LIST_INCSPLIT)
        return RAR_SUCCESS;  // each part is its own header here; the walk is already past its data
    if (m_mode == RAR_OM_LIST || operation == RAR_SKIP)
        return SkipEntry(entry);
    if (operation != RAR_TEST && operation != RAR_EXTRACT) {
        SkipEntry(entry);
        return RAR_UNKNOWN;
    }
    return TestOrExtract(entry, operation == RAR_EXTRACT, destPath, destName);
}

int ArchiveSession::SkipEntry(const ArchiveEntry& entry)
{
    if (m_mode == RAR_OM_LIST_INCSPLIT)
        return 0;
    // In a solid archive the next entry builds on this one's data: decode it
    // to nowhere so the decoder state carries on.
    const bool keepsSolidState = m_mode == RAR_OM_EXTRACT && m_firstMain.solid && entry.method > 0 &&
        !entry.directory && !entry.splitBefore && (!entry.encrypted || m_keys.HasPassword());
    if (keepsSolidState) {
        EntrySink sink(EntrySink::Target::Discard, -1, entry.unpSizeKnown ? entry.unpSize : ~std::uint64_t{0}, false,
            nullptr, m_blockBuffer);
        ArchiveEntry lastPart;
        const int code = Unpack(entry, sink, lastPart);
        // A damaged entry here shows when the entries that build on it fail their checks.
        return code == RAR_EOPEN ? code : 0;
    }
    PackedStream stream(*this, entry, m_entryDataPos);
    return stream.SkipRest();
}

int ArchiveSession::OpenOutput(const char* destPath, const char* destName, std::vector<std::string>& components,
    const ArchiveEntry& entry, Lifted& lifted)
{
    lifted = Lifted::No;
    std::string folder;
    const bool explicitName = destName && *destName;
    const bool adopted = !explicitName && m_destinationFolder;
    if (explicitName) {
        // An explicit output name is the caller's own choice of path.
        const std::string full = destName;
        const std::size_t slash = full.find_last_of('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
        components = {full.substr(slash == std::string::npos ? 0 : slash + 1)};
        if (components[0].empty() || components[0] == "." || components[0] == "..")
            return RAR_ECREATE;
    } else {
        folder = destPath && *destPath ? destPath : ".";
        // A name that would climb out is refused for every kind of entry; a
        // folder must not vanish without a word.
        std::optional<std::vector<std::string>> sanitized = SanitizedComponents(entry.name);
        if (!sanitized)
            return RAR_ECREATE;
        components = std::move(*sanitized);
        if (!m_liftedFolder.empty() && !components.empty()) {
            // Outside the folder is not the archive the caller listed.
            if (components.front() != m_liftedFolder)
                return RAR_ECREATE;
            components.erase(components.begin());
            lifted = components.empty() ? Lifted::Folder : Lifted::Below;
        }
    }
    if (!m_output || m_output->Adopted() != adopted || (!adopted && m_output->Destination() != folder)) {
        if (m_output)
            m_output->ApplyFolderTimes();
        auto tree = std::make_unique<OutputTree>();
        // The caller's folder is reached through its descriptor only: its path
        // may name something else by now.
        const int error = adopted ? tree->Adopt(UniqueFd(::fcntl(m_destinationFolder.Get(), F_DUPFD_CLOEXEC, 0)))
                                  : tree->Open(folder);
        if (error != 0)
            return RAR_ECREATE;
        m_output = std::move(tree);
    }
    return 0;
}

int ArchiveSession::SetDestinationFolder(int folderFd)
{
    UniqueFd folder(folderFd < 0 ? -1 : ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    struct stat st {};
    if (!folder || ::fstat(folder.Get(), &st) != 0 || !S_ISDIR(st.st_mode))
        return RAR_ECREATE;
    if (m_output && m_output->Adopted()) {
        m_output->ApplyFolderTimes();
        m_output.reset();
    }
    m_destinationFolder = std::move(folder);
    return 0;
}

int ArchiveSession::SetLiftedFolder(const std::string& folder)
{
    if (folder == "." || folder == ".." || folder.find_first_of("/\\") != std::string::npos)
        return RAR_ECREATE;
    m_liftedFolder = folder;
    return 0;
}

int ArchiveSession::TestOrExtract(const ArchiveEntry& entry, bool extract, const char* destPath, const char* destName)
{
    if (entry.splitBefore)
        return RAR_BAD_ARCHIVE;  // the entry starts in a volume before the one opened
    std::vector<std::string> components;
    Lifted lifted = Lifted::No;
    if (extract) {
        if (const int code = OpenOutput(destPath, destName, components, entry, lifted); code != 0)
            return code;
    }
    // A folder holds no data; one that claims some would drop it without a word.
    if (entry.directory && (entry.unpSize != 0 || entry.packSize != 0))
        return RAR_BAD_DATA;
    if (entry.directory)
        return extract ? ExtractFolder(entry, components, lifted) : 0;
    if (entry.redirection == Redirection::HardLink || entry.redirection == Redirection::FileCopy)
        return extract ? ExtractCopy(entry, components, lifted) : 0;
    if (entry.redirection != Redirection::None)
        return ExtractLink(entry, components, extract);
    const EntryStart start = SaveEntryStart();
    while (true) {
        const int code = extract ? ExtractFile(entry, components) : TestFile(entry);
        if (!DataFailureMeansWrongPassword(entry, code))
            return code;
        // The failed attempt's output is already gone; read the entry again with a new password.
        if (!RetryWithAnotherPassword())
            return PasswordFailureCode();
        if (const int c = RestoreEntryStart(start); c != 0)
            return c;
    }
}

int ArchiveSession::TestFile(const ArchiveEntry& entry)
{
    EntrySink sink(
        EntrySink::Target::Discard, -1, entry.unpSizeKnown ? entry.unpSize : ~std::uint64_t{0}, entry.hasBlake2,
        [this](const std::uint8_t* d, std::size_t n) { return ReportData(d, n); }, m_blockBuffer);
    ArchiveEntry lastPart;
    int code = Unpack(entry, sink, lastPart);
    if (code == 0)
        code = CheckSums(lastPart, sink);
    return code;
}

bool ArchiveSession::DataFailureMeansWrongPassword(const ArchiveEntry& entry, int code) const
{
    if (code != RAR_BAD_DATA || !entry.encrypted)
        return false;
    // A matched RAR 5 check value already proved the password: the data is damaged.
    if (m_rar5Keys && entry.encryption.hasCheck)
        return false;
    // An entry continuing a solid stream fails with its predecessor's damage, and
    // its state cannot be rebuilt for a second try.
    return !(m_lastDecodeSolid && entry.method != 0);
}

ArchiveSession::EntryStart ArchiveSession::SaveEntryStart() const
{
    return EntryStart{m_volume.file.Path(), m_volume.main, m_volumeIndex, m_pos, m_entryDataPos, m_lastSplitAfter,
        m_volumeCheckPending};
}

int ArchiveSession::RestoreEntryStart(const EntryStart& start)
{
    if (m_volumeIndex != start.volumeIndex) {
        // The entry ran on into later volumes: go back to the one it starts in.
        OpenedVolume volume;
        if (OpenArchiveVolume(start.volumePath, volume) != VolumeOpenResult::Ok || volume.format != m_format)
            return RAR_EOPEN;
        m_volume = std::move(volume);
        m_volumeIndex = start.volumeIndex;
        m_volumeFailed = false;
    }
    m_volume.main = start.main;
    m_pos = start.pos;
    m_entryDataPos = start.dataPos;
    m_lastSplitAfter = start.lastSplitAfter;
    m_volumeCheckPending = start.volumeCheckPending;
    return 0;
}

int ArchiveSession::ExtractFolder(const ArchiveEntry& entry, const std::vector<std::string>& components, Lifted lifted)
{
    if (lifted == Lifted::Folder) {
        // The lifted folder's own entry: the destination stands in for it.
        m_output->RememberOwnFolder(entry.hasMtime ? std::optional<timespec>(MtimeOf(entry)) : std::nullopt,
            FolderModeFor(entry));
        return 0;
    }
    if (components.empty())
        return 0;  // the destination itself
    if (m_output->MakeFolder(components, FolderModeFor(entry)) != 0)
        return RAR_ECREATE;
    if (entry.hasMtime)
        m_output->RememberFolderTime(components, MtimeOf(entry));
    return 0;
}

int ArchiveSession::ExtractFile(const ArchiveEntry& entry, const std::vector<std::string>& components)
{
    if (components.empty())
        return RAR_ECREATE;
    // Refuse what cannot be unpacked before a file exists, so nothing partial is left.
    if (const int code = PrepareDecryption(entry); code != 0)
        return code;
    if (entry.method != 0) {
        bool solid = false;
        int code = 0;
        if (!DecoderFor(entry, solid, code))
            return code;
    }
    const int parent = m_output->ParentFor(components, true);
    UniqueFd file(parent < 0 ? -1 : CreateNewFile(parent, components.back(), FileModeFor(entry)));
    if (!file) {
        SkipEntry(entry);  // a solid archive's later entries still need this one decoded
        return RAR_ECREATE;
    }
    const std::string& leaf = components.back();
    EntrySink sink(
        EntrySink::Target::File, file.Get(), entry.unpSizeKnown ? entry.unpSize : ~std::uint64_t{0}, entry.hasBlake2,
        [this](const std::uint8_t* d, std::size_t n) { return ReportData(d, n); }, m_blockBuffer);
    ArchiveEntry lastPart;
    int code = Unpack(entry, sink, lastPart);
    if (code == 0)
        code = CheckSums(lastPart, sink);
    if (code == 0 && entry.hasMtime) {
        const timespec times[2] = {{0, UTIME_OMIT}, MtimeOf(lastPart.hasMtime ? lastPart : entry)};
        ::futimens(file.Get(), times);
    }
    if (!file.Close() && code == 0)
        code = RAR_ECLOSE;
    if (code != 0)
        ::unlinkat(parent, leaf.c_str(), 0);  // no partial or unverified data stays behind
    return code;
}

int ArchiveSession::PrepareDecryption(const ArchiveEntry& entry)
{
    m_rar5Keys.reset();
    m_rar3Keys.reset();
    if (!entry.encrypted)
        return 0;
    const EncryptionParams& enc = entry.encryption;
    // No password can open what cannot be decrypted: the user is not asked for one.
    if (!CanDecrypt(enc))
        return RAR_UNKNOWN_FORMAT;
    if (!m_keys.HasPassword() && !AskPassword())
        return RAR_MISSING_PASSWORD;
    switch (enc.scheme) {
    case EncryptionScheme::Rar5Aes:
        while (true) {
            m_rar5Keys =
                m_keys.Rar5(std::span<const std::uint8_t, kRar5SaltSize>(enc.salt.data(), kRar5SaltSize), enc.kdfLog2);
            if (!m_rar5Keys)
                return RAR_UNKNOWN_FORMAT;
            // A wrong password is known before anything is written.
            if (!enc.hasCheck ||
                CheckRar5Password(*m_rar5Keys,
                    std::span<const std::uint8_t, kRar5CheckRecordSize>(enc.check.data(), 12)) != PasswordCheck::Wrong)
                return 0;
            m_rar5Keys.reset();
            if (!RetryWithAnotherPassword())
                return PasswordFailureCode();
        }
    case EncryptionScheme::Rar3Aes:
        m_rar3Keys = m_keys.Rar3(std::span<const std::uint8_t>(enc.salt.data(), enc.saltSize));
        return m_rar3Keys ? 0 : RAR_NO_MEMORY;
    case EncryptionScheme::Rar20:
    case EncryptionScheme::Rar15:
    case EncryptionScheme::Rar13:
        return 0;  // keyed from the password itself when the data is read
    default:
        return RAR_UNKNOWN_FORMAT;
    }
}

Decoder* ArchiveSession::DecoderFor(const ArchiveEntry& entry, bool& solid, int& code)
{
    code = 0;
    if (entry.method < 0 || entry.algorithm == 0) {
        code = RAR_UNKNOWN_FORMAT;
        return nullptr;
    }
    // RAR 1.5 marks solid archives only in the main header.
    solid = entry.algorithm == 15 ? (m_firstMain.solid && m_decodedBefore) : entry.solid;
    const bool reusable =
        m_decoder && m_decoderAlgorithm == entry.algorithm && (solid || entry.dictionarySize <= m_decoderDictionary);
    if (!reusable) {
        if (solid && m_decoder) {
            code = RAR_BAD_DATA;  // a solid entry cannot continue another algorithm's state
            return nullptr;
        }
        m_decoder = MakeDecoder(entry.algorithm, entry.dictionarySize);
        m_decoderAlgorithm = entry.algorithm;
        m_decoderDictionary = entry.dictionarySize;
        if (!m_decoder) {
            code = RAR_UNKNOWN_FORMAT;
            return nullptr;
        }
        solid = false;  // a fresh decoder has no earlier state to continue
    }
    return m_decoder.get();
}

int ArchiveSession::Unpack(const ArchiveEntry& entry, EntrySink& sink, ArchiveEntry& lastPart)
{
    m_lastDecodeSolid = false;
    if (const int code = PrepareDecryption(entry); code != 0) {
        PackedStream rest(*this, entry, m_entryDataPos);
        rest.SkipRest();
        return code;
    }
    PackedStream raw(*this, entry, m_entryDataPos);
    std::unique_ptr<DecryptingInput> decrypting;
    PackedInput* input = &raw;
    if (entry.encrypted) {
        // Stored data is its unpacked size long; compressed data runs to the end
        // of the data area, which for a split entry is known only at its last part.
        const std::uint64_t plainSize = entry.method == 0 ? entry.unpSize
            : entry.splitAfter                            ? (std::uint64_t{1} << 62)
                                                          : entry.packSize;
        if (m_rar5Keys)
            decrypting = std::make_unique<DecryptingInput>(raw, plainSize, m_rar5Keys->key.bytes,
                std::span<const std::uint8_t, kAesBlockSize>(entry.encryption.iv.data(), kAesBlockSize));
        else if (m_rar3Keys)
            decrypting = std::make_unique<DecryptingInput>(raw, plainSize, m_rar3Keys->key.bytes,
                std::span<const std::uint8_t, kAesBlockSize>(m_rar3Keys->iv.bytes.data(), kAesBlockSize));
        else
            decrypting = std::make_unique<DecryptingInput>(raw, plainSize,
                MakeLegacyDecryptor(entry.encryption.scheme, m_keys.Current()));
        if (!decrypting->Ready()) {
            raw.SkipRest();
            return RAR_NO_MEMORY;
        }
        input = decrypting.get();
    }

    int code = 0;
    if (entry.method == 0) {
        if (m_copyBuffer.size() < kCopyBufferSize)
            m_copyBuffer.resize(kCopyBufferSize);
        // Stored bytes are the file's bytes: one CRC pass serves the parts'
        // checks and the entry's.
        const bool crcByStream = input == &raw;
        if (crcByStream) {
            raw.CrcEveryPart();
            sink.CrcTakenByInput();
        }
        // The buffer is filled across part ends, so the sink keeps getting whole
        // blocks it can write without copying them.
        bool ended = false;
        while (!ended && code == 0) {
            std::size_t filled = 0;
            while (filled < m_copyBuffer.size()) {
                const std::ptrdiff_t got = input->Read(m_copyBuffer.data() + filled, m_copyBuffer.size() - filled);
                if (got <= 0) {
                    code = got < 0 ? RAR_EREAD : 0;
                    ended = true;
                    break;
                }
                filled += static_cast<std::size_t>(got);
            }
            if (code == 0 && filled > 0 && !sink.Write(m_copyBuffer.data(), filled))
                code = RAR_UNKNOWN;
        }
        if (crcByStream)
            sink.SetCrc(raw.StreamCrc());
    } else {
        bool solid = false;
        Decoder* decoder = DecoderFor(entry, solid, code);
        m_lastDecodeSolid = solid;
        if (decoder) {
            code = DecodeResultCode(
                decoder->Decode(*input, sink, entry.unpSizeKnown ? entry.unpSize : ~std::uint64_t{0}, solid));
            m_decodedBefore = true;
        }
    }
    // The most telling cause first: a volume or part problem, then the output's, then the data's.
    if (raw.FailureCode() != 0)
        code = raw.FailureCode();
    else if (sink.Stopped())
        code = RAR_UNKNOWN;
    else if (sink.WriteErrno() != 0)
        code = RAR_EWRITE;
    else if (sink.Overflowed())
        code = RAR_BAD_DATA;
    else if (code == 0 && !sink.Finish())
        code = sink.Stopped() ? RAR_UNKNOWN : RAR_EWRITE;
    else if (code == 0 && (raw.Truncated() || (entry.unpSizeKnown && sink.Total() != entry.unpSize)))
        code = RAR_BAD_DATA;
    // Leave the walk after the entry's last part, read or not.
    if (raw.FailureCode() == 0)
        raw.SkipRest();
    lastPart = raw.LastPart();
    return code;
}

int ArchiveSession::CheckSums(const ArchiveEntry& lastPart, EntrySink& sink)
{
    const bool tweaked = lastPart.encrypted && lastPart.encryption.tweakedChecksums && m_rar5Keys;
    if (lastPart.hasCrc) {
        std::uint32_t crc = sink.Crc();
        if (tweaked) {
            const auto converted = ConvertRar5Crc32(*m_rar5Keys, crc);
            if (!converted)
                return RAR_NO_MEMORY;
            crc = *converted;
        }
        if (crc != lastPart.crc)
            return RAR_BAD_DATA;
    }
    if (lastPart.hasBlake2) {
        std::array<std::uint8_t, 32> digest = sink.Blake2();
        if (tweaked) {
            const auto converted = ConvertRar5Blake2sp(*m_rar5Keys, digest);
            if (!converted)
                return RAR_NO_MEMORY;
            digest = *converted;
        }
        if (digest != lastPart.blake2)
            return RAR_BAD_DATA;
    }
    return 0;
}

}  // namespace rarengine
