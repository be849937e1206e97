// SPDX-License-Identifier: GPL-3.0-or-later
#include "Handles.h"
#include "Jobs.h"
#include "RarMessages.h"
#include "TestSupport.h"
#include "RarBinding.h"
#include "rar_engine_api.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {
// Runs RAR jobs against a scripted engine loaded from a shared library, and checks the error
// lines, the order of engine calls and the password prompts. RunJob hands the engine a script,
// runs UnpackRar on it, and gathers the lines, the progress and the engine's call log into a
// JobRun, which the tests compare or search with Has. In a script, the last two numbers of an
// entry are its result codes when listing and when extracting, and "open" and "end" take such a
// pair too. One test skips the job and drives RarBinding through CappedJob.
struct FakeEngine {
    void* module = nullptr;
    void (*script)(const char*) = nullptr;
    const char* (*log)() = nullptr;
    FakeEngine()
    {
        // RTLD_LOCAL keeps the library's symbols from answering lookups made by other libraries;
        // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test.
        module = dlopen(STAVEMERE_FAKE_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
        // When the load fails the pointers stay null, and the fixture's SetUp skips its tests on
        // seeing that.
        if (module) {
            script = reinterpret_cast<void (*)(const char*)>(dlsym(module, "FakeEngineScript"));
            log = reinterpret_cast<const char* (*)()>(dlsym(module, "FakeEngineLog"));
        }
    }
};

// Loaded at the first call and shared from then on. There is no dlclose, so the module handle and
// the function pointers stay valid between tests.
FakeEngine& Engine()
{
    static FakeEngine engine;
    return engine;
}

// needPassword is 0 or 1 and not a count of prompts. log covers the whole job, including the runs
// started again after a password was typed.
struct JobRun {
    std::vector<std::string> errors;
    std::string log;
    std::int64_t total = 0;
    std::int64_t done = 0;
    int needPassword = 0;
    std::vector<std::string> labels;
};

// Runs the whole RAR job on an empty "set.rar" with the scripted engine. The
// answers answer the prompts in turn; a prompt past them is declined.
JobRun RunJob(const std::string& script, const std::vector<std::string>& answers = {}, bool cancelOnData = false,
    bool cancelledFromStart = false)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "set.rar", "");
    // The script has to be in place before the job starts, since the job's first open already
    // follows it.
    Engine().script(script.c_str());
    UnattendedContext context(answers);
    JobRun run;
    context.ObserveProgress([&](UnattendedContext& c, const JobProgress& progress) {
        // Compared with the last label alone, so repeated reports add nothing, but a label that
        // comes back after another is recorded again.
        if (run.labels.empty() || run.labels.back() != progress.item)
            run.labels.push_back(progress.item);
        // Cancels from inside the progress report of the first bytes, so the engine's data
        // callback can already see it.
        if (cancelOnData && progress.doneBytes > 0)
            c.RequestCancel();
    });
    if (cancelledFromStart)
        context.RequestCancel();
    JobSettings settings;
    settings.engineLibrary = Engine().module;
    UnpackRar((tmp / "set.rar").string(), context, settings);
    run.errors = context.Lines();
    // Copied into a string of its own, so a later RunJob in the same test does not affect it.
    run.log = Engine().log();
    run.total = context.Progress().totalBytes;
    run.done = context.Progress().doneBytes;
    // More prompts than answers means that the last prompt was declined. With one answer, a single
    // prompt gives 0 and a second one, after a wrong password, gives 1.
    run.needPassword = context.PromptsAsked().size() > answers.size() ? 1 : 0;
    return run;
}

bool Has(const std::string& log, const std::string& what)
{
    return log.find(what) != std::string::npos;
}
}  // namespace

// Without the scripted engine, script is null and RunJob would call through it. A skip in SetUp
// keeps the test body from running.
class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Engine().script)
            GTEST_SKIP() << "scripted engine not built";
    }
};

// Every code the engine gives, and the exact line it becomes at each place:
// at the open (of "set.rar"), at an entry ("dir/f.txt" in "vol2.rar", whose
// window needs 2 GiB), and at the end of the listing and extracting walks.
// Empty entry and walk lines stand for the password request.
struct CodeLines {
    int code;
    const char* open;
    const char* entry;
    const char* listWalk;
    const char* extractWalk;
};

// Lines shared by several codes. A code without wording of its own falls back to the default of
// its place: 30 gives kOpenDefault at the open and kWalkDefault at the end of both walks.
constexpr const char* kOpenDefault = "set.rar: Error opening archive";
constexpr const char* kWalkDefault = "vol2.rar: damaged or unsupported data";
constexpr const char* kBadFormat = "vol2.rar: unsupported format or encryption";

// At an entry some codes blame the volume and others the file: 12 names vol2.rar, 20 names
// dir/f.txt. Codes 22 and 24 ask for a password at an entry or a walk, but at the open they give
// the default line.
const CodeLines kCodeLines[] = {
    {11, "Not enough memory", "dir/f.txt: out of memory", "vol2.rar: out of memory", "vol2.rar: out of memory"},
    {12, "set.rar: Archive header broken", "vol2.rar: CRC error", "vol2.rar: File header broken",
        "vol2.rar: File is broken"},
    {13, "set.rar Is not RAR archive", "vol2.rar: Bad volume", kBadFormat, kBadFormat},
    {14, kOpenDefault, "vol2.rar: Unknown archive format", kBadFormat, kBadFormat},
    {15, "Cannot open set.rar", "vol2.rar: Could not open the RAR file", "vol2.rar: Could not open the RAR file",
        "vol2.rar: Could not open the RAR file"},
    {16, kOpenDefault, "Unable to create \"dir/f.txt\" on the hard disk drive.", kWalkDefault, kWalkDefault},
    {17, kOpenDefault, "vol2.rar: File close error", kWalkDefault, kWalkDefault},
    {18, kOpenDefault, "Unable to extract \"dir/f.txt\" because of a read error.", "vol2.rar: read error",
        "vol2.rar: read error"},
    {19, kOpenDefault, "Unable to write dir/f.txt to the hard disk drive.", kWalkDefault, kWalkDefault},
    {20, kOpenDefault, "dir/f.txt: damaged or unsupported data", kWalkDefault, kWalkDefault},
    {21, "set.rar: Unknown error", "vol2.rar: Unknown error", kWalkDefault, kWalkDefault},
    {22, kOpenDefault, "", "", ""},
    {23, kOpenDefault, "dir/f.txt: damaged or unsupported data", kWalkDefault, kWalkDefault},
    {24, kOpenDefault, "", "", ""},
    {25, kOpenDefault, "dir/f.txt: needs 2 GiB of memory to unpack", "vol2.rar: needs 2 GiB of memory to unpack",
        "vol2.rar: needs 2 GiB of memory to unpack"},
    {30, kOpenDefault, "dir/f.txt: damaged or unsupported data", kWalkDefault, kWalkDefault},
};

TEST_F(Binding, OpenCodesGiveTheirLineAndSkipExtraction)
{
    for (const CodeLines& row : kCodeLines) {
        // The code is in the listing place, and the 0 after it would let the extracting open
        // succeed, so a missing "open extract" shows that the job itself stopped.
        JobRun run = RunJob("open " + std::to_string(row.code) + " 0\nentry /v/set.rar a.txt 0 5 0 0\n");
        EXPECT_EQ(run.errors, std::vector<std::string>{row.open}) << row.code;
        EXPECT_FALSE(Has(run.log, "open extract")) << row.code;
        EXPECT_FALSE(Has(run.log, "close")) << "a failed open is not closed";
    }
}

// Every code the engine can end an entry or the header walk with, in either
// pass: a line (or, for a password, the request), never silent success, and
// nothing at all once the user has cancelled.
TEST_F(Binding, EveryCodeInEitherPassEndsInItsLineAndIsSilentUnderCancel)
{
    // A solid entry's window is its whole dictionary: 1.5 GiB, told as 2 GiB.
    const std::string entry = "entry /v/vol2.rar dir/f.txt 16 5 ";
    // dict is in KiB: 1572864 / 1048576 = 1.5 GiB.
    const std::string attributes = " dict=1572864\n";
    for (const CodeLines& row : kCodeLines) {
        const std::string code = std::to_string(row.code);
        struct Scenario {
            const char* label;
            std::string script;
            std::string line;
            bool listing;
        };
        // The place not under test holds a harmless code, 0 for an entry and 10 for the normal end
        // of a walk, so the line can come from one spot alone. The walk rows still need a good
        // entry first, since its header is what makes vol2.rar the volume to name.
        const Scenario scenarios[] = {
            {"listing entry", entry + code + " 0" + attributes, row.entry, true},
            {"extracting entry", entry + "0 " + code + attributes, row.entry, false},
            {"listing walk", entry + "0 0" + attributes + "end " + code + " 10\n", row.listWalk, true},
            {"extracting walk", entry + "0 0" + attributes + "end 10 " + code + "\n", row.extractWalk, false},
        };
        for (const Scenario& sc : scenarios) {
            SCOPED_TRACE(std::string(sc.label) + " code " + code);
            JobRun run = RunJob(sc.script);
            if (sc.line.empty()) {
                EXPECT_TRUE(run.errors.empty());
                EXPECT_EQ(run.needPassword, 1) << "a password problem goes back to the user";
            } else {
                EXPECT_EQ(run.errors, std::vector<std::string>{sc.line});
                // An extracting failure must come after the extraction was opened, a listing
                // failure must keep it from being opened.
                EXPECT_EQ(Has(run.log, "open extract"), !sc.listing) << "a listing failure writes nothing";
            }

            // The same failing script with the cancel requested before the job starts: the codes
            // that gave a line above must now give none.
            JobRun cancelled = RunJob(sc.script, {}, false, true);
            EXPECT_TRUE(cancelled.errors.empty());
        }
    }
}

TEST_F(Binding, OnlyAFailingWriteOrAPasswordStopsTheExtraction)
{
    // The flag tells whether the failure of a must keep b from being tried.
    const std::pair<int, bool> cases[] = {{12, false}, {16, false}, {18, false}, {20, false}, {25, false}, {19, true},
        {22, true}, {24, true}};
    for (const auto& [code, stops] : cases) {
        JobRun run = RunJob("entry /v/vol.rar a 0 5 0 " + std::to_string(code) +
            " dict=4096\n"
            "entry /v/vol.rar b 0 5 0 " +
            std::to_string(code) +
            " dict=4096\n"
            "entry /v/vol.rar c 0 5 0 0\n");
        EXPECT_EQ(Has(run.log, "process b op 2"), !stops) << code;
        // Entries a and b fail and c does not, so a code that lets the extraction go on gives two
        // lines. 19 stops after a with one line, and the password codes 22 and 24 give a prompt
        // and no line.
        EXPECT_EQ(run.errors.size(), code == 22 || code == 24 ? 0u : stops ? 1u : 2u) << code;
        EXPECT_TRUE(Has(run.log, "close")) << code;
    }
    // The one line of a full disk, not one per file that followed.
    JobRun full = RunJob("entry /v/vol.rar a 0 5 0 19\nentry /v/vol.rar b 0 5 0 19\n");
    EXPECT_EQ(full.errors, std::vector<std::string>{"Unable to write a to the hard disk drive."});
}

TEST_F(Binding, WindowIsTheDictionaryCappedByTheSizeOfAnEntryOfItsOwn)
{
    // For an entry that is not solid the window is the smaller of dictionary and size: 20971521
    // bytes are 20 x 1048576 + 1, so 21 MiB. Figures are rounded up to whole MiB, and from 1 GiB
    // on to whole GiB.
    const struct {
        const char* flags;
        const char* size;
        const char* dictKiB;
        const char* figure;
    } cases[] = {
        {"0", "5", "4194304", "1 MiB"},  // 5 bytes need no 4 GiB window
        {"0", "20971521", "4194304", "21 MiB"},  // 20 MiB and a byte, rounded up
        {"16", "5", "524288", "512 MiB"},  // a solid entry keeps its whole dictionary
        {"16", "5", "1048576", "1 GiB"},
        {"16", "5", "1048577", "2 GiB"},  // a KiB past 1 GiB is told as 2 GiB
        {"16", "5", "67108864", "64 GiB"},
    };
    for (const auto& c : cases) {
        JobRun refused = RunJob(
            std::string("entry /v/vol.rar big.bin ") + c.flags + " " + c.size + " 0 25 dict=" + c.dictKiB + "\n");
        EXPECT_EQ(refused.errors,
            std::vector<std::string>{"big.bin: needs " + std::string(c.figure) + " of memory to unpack"})
            << c.size << " " << c.dictKiB;
    }
}

TEST_F(Binding, ExtractionThatEndsBeforeTheListedEntriesIsNoSuccess)
{
    // "listonly" entries appear in the listing pass and not in the extraction. Here the listing
    // counts two entries and the extraction meets one, with code 0 throughout, so the count is the
    // sole sign that something is missing.
    JobRun run = RunJob("entry /v/vol.rar a 0 5 0 0\nentry /v/vol.rar b 0 5 0 0 listonly\n");
    EXPECT_EQ(run.errors, std::vector<std::string>{"vol.rar: File is broken"});

    // A split entry listed part by part is still one entry to extract.
    JobRun split = RunJob("entry /v/set.part1.rar big 2 9 0 0\nentry /v/set.part2.rar big 1 9 0 0 listonly\n");
    EXPECT_TRUE(split.errors.empty());
}

TEST_F(Binding, FileCopiesCountAtTheSizeOfWhatTheyCopy)
{
    // The total is 1000 + 1000 + 1000 + 5. copy1 takes the size of big.bin, copy2 takes it through
    // copy1 in place of its own 7, and copy3 keeps its own 5 because its source is not in the
    // archive.
    JobRun run = RunJob("entry /v/set.rar big.bin 0 1000 0 0\n"
                        "entry /v/set.rar copy1 0 0 0 0 copy=big.bin\n"
                        "entry /v/set.rar sub/copy2 0 7 0 0 copy=copy1\n"
                        "entry /v/set.rar copy3 0 5 0 0 copy=nowhere\n");
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.total, 3005);
}

TEST_F(Binding, AnExceptionInAPassIsToldAndTheArchiveIsClosed)
{
    // The throw happens in the listing pass. It has to become a line of the job and not escape
    // from UnpackRar, and the open archive still has to be closed on the way out.
    JobRun listing = RunJob("entry /v/set.rar a 0 5 0 0 throw\n");
    EXPECT_EQ(listing.errors, std::vector<std::string>{"Failed to allocate memory"});
    EXPECT_TRUE(Has(listing.log, "close"));
    EXPECT_FALSE(Has(listing.log, "open extract"));
}

TEST_F(Binding, CrcErrorAfterAPromptSuggestsAWrongPassword)
{
    // The open asks first, as encrypted headers make it; the retry gets the guess.
    JobRun run = RunJob("askatopen\nentry /v/set.rar a 0 1 0 12\n", {"guess"});
    // Without a prompt the same code gives plain "set.rar: CRC error", so the hint hangs on a
    // password having been asked for.
    EXPECT_EQ(run.errors, std::vector<std::string>{"set.rar: CRC error (wrong password?)"});
}

TEST_F(Binding, ListingTotalsSplitEntriesOnceAndErrorsSkipExtraction)
{
    // Flag 2 marks an entry that goes on in the next volume, 1 one that continues from the last,
    // and 3 both. The three parts repeat the full size of big.bin, so it counts once: 1000 + 24 =
    // 1024.
    JobRun run = RunJob("entry /v/set.part1.rar big.bin 2 1000 0 0\n"
                        "entry /v/set.part2.rar big.bin 3 1000 0 0\n"
                        "entry /v/set.part3.rar big.bin 1 1000 0 0\n"
                        "entry /v/set.part3.rar small.txt 0 24 0 0\n");
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.total, 1024);
    EXPECT_TRUE(Has(run.log, "open list"));
    EXPECT_TRUE(Has(run.log, "mode 2"));
    EXPECT_TRUE(Has(run.log, "open extract"));
    EXPECT_TRUE(Has(run.log, "comment 16384"));

    JobRun failed = RunJob("entry /v/set.rar a 0 1 18 0\n");
    EXPECT_EQ(failed.errors, std::vector<std::string>{"Unable to extract \"a\" because of a read error."});
    EXPECT_FALSE(Has(failed.log, "open extract"));
}

TEST_F(Binding, BrokenHeadersNameTheVolumeOfTheLastHeader)
{
    // The job was given set.rar, yet the line names set.part2.rar, taken from the last header
    // read. The same code 12 reads differently in the two walks.
    JobRun listing = RunJob("entry /v/set.part2.rar a 0 1 0 0\nend 12 10\n");
    EXPECT_EQ(listing.errors, std::vector<std::string>{"set.part2.rar: File header broken"});
    JobRun extracting = RunJob("entry /v/set.part2.rar a 0 1 0 0\nend 10 12\n");
    EXPECT_EQ(extracting.errors, std::vector<std::string>{"set.part2.rar: File is broken"});
}

TEST_F(Binding, MissingVolumeIsReportedOnceNotTwice)
{
    // The refused request for the next volume gives the line. Code 15, which follows it and has a
    // line of its own elsewhere, must not add a second.
    JobRun run = RunJob("entry /v/set.part1.rar big 2 9 15 15 b:ask:/v/set.part2.rar\n");
    EXPECT_EQ(run.errors, std::vector<std::string>{"File missing: set.part2.rar"});
    EXPECT_TRUE(Has(run.log, "callback ask:/v/set.part2.rar -> -1"));
}

TEST_F(Binding, PasswordIsHandedOverAfterEveryOpenOnlyWhenGiven)
{
    // The first run asks at its open, and the answer starts a second run. That one hands the
    // password over twice, after the listing open and after the extracting open, hence the search
    // for a second match.
    JobRun with = RunJob("askatopen\nentry /v/set.rar a 0 1 0 0\n", {"s3cret"});
    std::string log = with.log;
    std::size_t first = log.find("password s3cret");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("password s3cret", first + 1), std::string::npos);
    EXPECT_LT(log.find("open list"), first);

    JobRun without = RunJob("entry /v/set.rar a 0 1 0 0\n");
    EXPECT_FALSE(Has(without.log, "password"));
}

TEST_F(Binding, PasswordRequestFlagsTheJobAndCode22StopsExtraction)
{
    // The request comes while extracting and no answer was given, so the job ends with an open
    // prompt and no error line, and later.txt is left alone although it needs no password.
    JobRun run = RunJob("entry /v/set.rar locked.txt 4 5 0 22 x:password\n"
                        "entry /v/set.rar later.txt 0 5 0 0\n");
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.needPassword, 1);
    EXPECT_TRUE(Has(run.log, "callback password -> 0"));
    EXPECT_FALSE(Has(run.log, "process later.txt op 2"));
}

TEST_F(Binding, EncryptedHeadersGetTheTypedPasswordOnceThenAskTheUser)
{
    // No password yet: the request reaches the user, and the job stops for it.
    JobRun first = RunJob("askatopen\nentry /v/set.rar a 0 1 0 0\n");
    EXPECT_EQ(first.needPassword, 1);
    EXPECT_TRUE(Has(first.log, "open asked -> 0 given ''"));
    EXPECT_FALSE(Has(first.log, "open extract"));

    // On the retry the typed password answers the open's request.
    JobRun retry = RunJob("askatopen\nentry /v/set.rar a 0 1 0 0\n", {"typed"});
    EXPECT_EQ(retry.needPassword, 0);
    EXPECT_TRUE(retry.errors.empty());
    EXPECT_TRUE(Has(retry.log, "open asked -> 0 given 'typed'"));
    EXPECT_TRUE(Has(retry.log, "process a op 2"));

    // Asked again after it was handed over, the engine found it wrong: back to the user.
    JobRun wrong = RunJob("entry /v/set.rar a 4 1 0 22 x:password\n", {"typed"});
    // Two prompts against one answer: the first run's was answered with "typed", the retry's was
    // declined.
    EXPECT_EQ(wrong.needPassword, 1);
    EXPECT_TRUE(wrong.errors.empty());
    // The password already handed over is not offered again at the engine's request; the callback
    // gives an empty one.
    EXPECT_TRUE(Has(wrong.log, "callback password -> 0 given ''"));
}

// The one retry loop: every answer starts a run of its own, and an OK with
// nothing typed runs again with the password given before.
TEST_F(Binding, EachAnswerRunsAgainAndAnEmptyOneKeepsThePasswordGivenBefore)
{
    const std::string script = "entry /v/set.rar a 4 1 0 22 x:password\n";
    // Four runs: the first has no password, the second uses "first", the third follows the empty
    // answer and uses "first" again, the fourth uses "second". Its prompt finds no answer left, so
    // needPassword is 1.
    JobRun run = RunJob(script, {"first", "", "second"});
    EXPECT_EQ(run.needPassword, 1);
    EXPECT_TRUE(run.errors.empty());
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = run.log.find(what); at != std::string::npos; at = run.log.find(what, at + 1))
            ++n;
        return n;
    };
    // Each run opens the set twice (list, extract), and the password goes after each open.
    EXPECT_EQ(count("open list"), 4u);
    EXPECT_EQ(count("password first\n"), 4u);
    EXPECT_EQ(count("password second\n"), 2u);
}

TEST_F(Binding, ProgressVolumeLabelsAndCancel)
{
    JobRun run = RunJob("entry /v/set.part1.rar a 2 300 0 0 x:data:100 x:move:/v/set.part2.rar\n"
                        "entry /v/set.part2.rar a 1 300 0 0 x:data:200\n");
    // The two parts add up: 100 + 200 bytes. The label starts as the archive the job was given and
    // changes when the engine moves to the next volume, so set.part1.rar does not appear.
    EXPECT_EQ(run.done, 300);
    EXPECT_EQ(run.labels, (std::vector<std::string>{"set.rar", "set.part2.rar"}));

    // The cancel is requested while the first 100 bytes are reported, and the data callback
    // answers -1. The script then ends the entry with 21, whose "Unknown error" line must not be
    // shown.
    JobRun cancelled = RunJob("entry /v/set.rar a 0 300 0 21 x:data:100\n"
                              "entry /v/set.rar b 0 300 0 21 x:data:100\n",
        {}, true);
    EXPECT_TRUE(cancelled.errors.empty());
    EXPECT_TRUE(Has(cancelled.log, "callback data:100 -> -1"));
}

TEST_F(Binding, TheEngineGetsTheJobsFolderByDescriptorAndARefusalExtractsNothing)
{
    JobRun run = RunJob("entry /v/set.rar a.txt 0 5 0 0\n");
    EXPECT_TRUE(run.errors.empty());
    const std::size_t handedOver = run.log.find("destination folder set -> 0");
    ASSERT_NE(handedOver, std::string::npos) << run.log;
    EXPECT_LT(run.log.find("open extract"), handedOver);
    // The newline in the searched text matters: a destination path added to the call would follow
    // "op 2" and break the match.
    EXPECT_LT(handedOver, run.log.find("process a.txt op 2\n")) << "no path goes with the entry";

    // The engine refuses the folder with code 16, after the extracting open has worked. The job
    // reports it with the line of a failed open, but here the archive is open and has to be
    // closed.
    JobRun refused = RunJob("folder 16\nentry /v/set.rar a.txt 0 5 0 0\n");
    EXPECT_EQ(refused.errors, std::vector<std::string>{"set.rar: Error opening archive"});
    EXPECT_FALSE(Has(refused.log, "process a.txt op 2"));
    EXPECT_TRUE(Has(refused.log, "close"));
}

namespace {
// A job that refuses bytes past a limit, as the free-space cap does.
class CappedJob final : public RarJobProgress {
public:
    // The limit is the sole brake in this job: it reports no cancel and has no password, and most
    // of the other calls are ignored.
    explicit CappedJob(std::int64_t limit) : m_limit(limit) {}
    std::vector<std::string> lines;
    std::vector<std::int64_t> counted;  // per entry the extraction reached
    std::int64_t written = 0;

    bool RarCancelRequested() const override { return false; }
    const std::string& RarPassword() const override { return m_password; }
    int RarPasswordPrompts() const override { return 0; }
    void RarAddLine(const std::string& line) override { lines.push_back(line); }
    void RarNeedPassword() override {}
    void RarBytesListed(std::int64_t) override {}
    void RarEntryReached(const std::string&, std::int64_t countedBytes) override { counted.push_back(countedBytes); }
    void RarEntryFailed(FailedEntry) override {}
    void RarArchiveUnreadable() override {}
    void RarVolumeReached(const std::string&) override {}
    bool RarBytesWritten(std::int64_t bytes) override
    {
        // A block that would pass the limit is refused whole and not counted; reaching the limit
        // exactly is allowed. The false return is what makes the binding stop the engine.
        if (written + bytes > m_limit) {
            lines.emplace_back("the job's own line");
            return false;
        }
        written += bytes;
        return true;
    }

private:
    std::int64_t m_limit;
    // RarPassword returns a reference, so the empty password has to live in the object.
    std::string m_password;
};
}  // namespace

// The engine ends a refused entry with its generic code; the job's line is
// the only one, and no later entry is tried.
TEST_F(Binding, BytesTheJobRefusesEndTheExtractionWithTheJobsLineOnly)
{
    TempDir tmp;
    const UniqueFd folder(::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Blocks of 100, 100 and 50 bring the count to 250; the next 300 would make 550, past the
    // limit of 400. Entry "unknown" then ends with code 21, which would normally add a line of its
    // own.
    Engine().script("entry /v/set.rar a 0 100 0 0 x:data:100\n"
                    "entry /v/set.rar copy 0 0 0 0 copy=a x:data:100\n"
                    "entry /v/set.rar unknown 0 0 0 21 x:data:50 x:data:300\n"
                    "entry /v/set.rar later 0 5 0 0 x:data:5\n");
    CappedJob job(400);
    RarBinding unrar(Engine().module, job);
    // Set before extracting, as the entries go into this folder. The descriptor's owner is
    // declared before unrar and so outlives it.
    unrar.SetDestinationFolder(folder.Get());
    // The listing has to come first, as in a whole job: the size behind "copy" is learned there,
    // while its own entry says 0.
    unrar.ListArchive("/v/set.rar");
    unrar.ExtractArchive("/v/set.rar");
    const std::string log = Engine().log();
    EXPECT_EQ(job.lines, std::vector<std::string>{"the job's own line"});
    // Three values for four entries: "later" was not reached after the refusal, and "unknown"
    // counts at its listed size of 0.
    EXPECT_EQ(job.counted, (std::vector<std::int64_t>{100, 100, 0})) << "a copy counts at what it copies";
    EXPECT_EQ(job.written, 250);
    EXPECT_TRUE(Has(log, "callback data:300 -> -1"));
    EXPECT_FALSE(Has(log, "process later op 2"));
    EXPECT_TRUE(Has(log, "close"));
}

// Outside the Binding fixture, so it also runs when the scripted engine is not built. Default
// settings carry no engine handle, which the job must answer with a line.
TEST(RarJob, WithoutAnEngineSaysSo)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "a.rar", "");
    UnattendedContext context;
    UnpackRar((tmp / "a.rar").string(), context, JobSettings{});
    EXPECT_EQ(context.Lines(),
        std::vector<std::string>{"RAR support is not available: the RAR engine library could not be loaded"});
}
