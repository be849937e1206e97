// SPDX-License-Identifier: GPL-3.0-or-later
// One open archive set, as the C interface hands it out: the volumes, the
// header walk, the entry just read and its processing, the callbacks and the
// password.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveBlock.h"
#include "ArchiveVolume.h"
#include "CryptoKeyRing.h"
#include "Decoder.h"
#include "EntrySink.h"
#include "OutputTree.h"
#include "PackedStream.h"
#include "TextCoding.h"
#include "rar_engine_api.h"

namespace rarengine {

class ArchiveSession final : public PartChain {
public:
    // code: 0, or the open code (RAR_EOPEN, RAR_BAD_ARCHIVE, RAR_BAD_DATA, ...).
    static std::unique_ptr<ArchiveSession> Open(const std::string& path, unsigned mode, RarCallback callback,
        std::ptrdiff_t userData, int& code);
    ~ArchiveSession() override;

    // RAR_OPEN_ARCHIVE flags (volume, solid, encrypted headers, ...) for the open request.
    unsigned ArchiveFlags() const;

    int ReadHeader(RarEntryHeader& header);
    int ProcessFile(int operation, const char* destPath, const char* destName);
    // Extraction without an explicit output name goes below this folder from
    // now on (a duplicate of folderFd is kept). 0, or RAR_ECREATE when it is not a folder.
    int SetDestinationFolder(int folderFd);
    // Entries below this top-level folder are extracted without it (see
    // RARSetLiftedFolder); "" for none. 0, or RAR_ECREATE for a name that is not one component.
    int SetLiftedFolder(const std::string& folder);

    void SetCallback(RarCallback callback, std::ptrdiff_t userData);
    void SetChangeVolProc(RarChangeVolProc proc) { m_changeVolProc = proc; }
    void SetProcessDataProc(RarProcessDataProc proc) { m_processDataProc = proc; }
    void SetPassword(const char* password);

    // PartChain
    int NextPart(ArchiveEntry& part, std::uint64_t& dataPos) override;
    const VolumeFile& CurrentVolume() const override { return m_volume.file; }

    ArchiveSession() = default;

private:
    // Callbacks
    int Notify(unsigned message, std::ptrdiff_t p1, std::ptrdiff_t p2);
    bool AskPassword();
    // The password in use was found wrong: forgets it and asks for another.
    // True when a new one was given and the read may be tried again.
    bool RetryWithAnotherPassword();
    // False for a cipher this reader does not know or a key derivation past its limit.
    static bool CanDecrypt(const EncryptionParams& encryption);
    // What an operation ends with when the password stays wrong or missing.
    int PasswordFailureCode() const { return m_callback ? RAR_MISSING_PASSWORD : RAR_BAD_DATA; }
    bool ReportData(const std::uint8_t* data, std::size_t size);

    // Volumes and the header walk
    BlockStatus ReadBlock(std::uint64_t pos, Block& block, int& code);
    // wrongPassword: the header did not decrypt to a sound one and the password
    // had not yet proven itself on this archive's headers.
    BlockStatus ReadEncryptedRar5Block(std::uint64_t pos, Block& block, int& code, bool& wrongPassword);
    BlockStatus ReadEncryptedRar4Block(std::uint64_t pos, Block& block, int& code, bool& wrongPassword);
    int OpenNextVolume();
    int CheckVolumeNumber(const MainHeaderInfo& main) const;
    int SkipToVolumeEnd(std::uint64_t pos);

    // Entry processing (EntryProcessing.cpp)
    int SkipEntry(const ArchiveEntry& entry);
    int TestOrExtract(const ArchiveEntry& entry, bool extract, const char* destPath, const char* destName);
    // What lifting the top folder made of an entry's place.
    enum class Lifted { No, Below, Folder };
    int ExtractFolder(const ArchiveEntry& entry, const std::vector<std::string>& components, Lifted lifted);
    int ExtractFile(const ArchiveEntry& entry, const std::vector<std::string>& components);
    int TestFile(const ArchiveEntry& entry);
    bool DataFailureMeansWrongPassword(const ArchiveEntry& entry, int code) const;
    // Where the walk stood before an entry's data was read, to read it again.
    struct EntryStart {
        std::string volumePath;
        MainHeaderInfo main;
        std::uint64_t volumeIndex = 0;
        std::uint64_t pos = 0;
        std::uint64_t dataPos = 0;
        bool lastSplitAfter = false;
        bool volumeCheckPending = false;
    };
    EntryStart SaveEntryStart() const;
    int RestoreEntryStart(const EntryStart& start);
    int ExtractLink(const ArchiveEntry& entry, const std::vector<std::string>& components, bool extract);
    int ExtractCopy(const ArchiveEntry& entry, const std::vector<std::string>& components, Lifted lifted);
    int Unpack(const ArchiveEntry& entry, EntrySink& sink, ArchiveEntry& lastPart);
    int CheckSums(const ArchiveEntry& lastPart, EntrySink& sink);
    int PrepareDecryption(const ArchiveEntry& entry);
    Decoder* DecoderFor(const ArchiveEntry& entry, bool& solid, int& code);
    int OpenOutput(const char* destPath, const char* destName, std::vector<std::string>& components,
        const ArchiveEntry& entry, Lifted& lifted);

    unsigned m_mode = RAR_OM_EXTRACT;
    RarCallback m_callback = nullptr;
    std::ptrdiff_t m_userData = 0;
    RarChangeVolProc m_changeVolProc = nullptr;
    RarProcessDataProc m_processDataProc = nullptr;

    OpenedVolume m_volume;
    ArchiveFormat m_format = ArchiveFormat::Rar5;
    MainHeaderInfo m_firstMain;  // the first volume's flags: solid, numbering
    std::uint64_t m_volumeIndex = 0;  // 0 for the volume that was opened
    bool m_volumeCheckPending = false;  // an encrypted main header still has to show its number
    bool m_volumeFailed = false;  // a volume could not be opened: the walk stops there
    std::uint64_t m_pos = 0;  // the next block of the walk
    bool m_lastSplitAfter = false;  // the last file part read continues in the next volume
    std::string m_lastEntryName;
    LegacyNameDecoder m_names;  // RAR 1.5-4.x names without Unicode data

    bool m_headerPending = false;  // a header was read and not yet processed
    ArchiveEntry m_entry;
    std::uint64_t m_entryDataPos = 0;

    KeyRing m_keys;
    std::shared_ptr<const Rar5Keys> m_rar5Keys;  // of the entry being processed
    std::shared_ptr<const Rar3Keys> m_rar3Keys;
    bool m_headerPasswordChecked = false;  // the password decrypted a sound header, or matched the check value
    int m_passwordRetries = 0;  // new passwords tried in the current call
    bool m_lastDecodeSolid = false;  // the last entry decoded continued an earlier one's state

    std::unique_ptr<Decoder> m_decoder;
    int m_decoderAlgorithm = 0;
    std::uint64_t m_decoderDictionary = 0;
    bool m_decodedBefore = false;  // RAR 1.5 solid archives: an earlier entry went through the decoder

    std::unique_ptr<OutputTree> m_output;
    UniqueFd m_destinationFolder;  // set by the caller's descriptor; invalid: destPath names it
    std::string m_liftedFolder;  // the top folder entries are extracted without; "" for none
    std::vector<std::uint8_t> m_copyBuffer;  // packed data on its way, and file copies
    std::vector<std::uint8_t> m_blockBuffer;  // unpacked data on its way to the output
};

}  // namespace rarengine
