// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveWorker.h"
#include "ProgressView.h"
#include "TestSupport.h"
#include "UnrarObject.h"

#include <dlfcn.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {
struct FakeEngine {
    void* module = nullptr;
    void (*script)(const char*) = nullptr;
    const char* (*log)() = nullptr;
    FakeEngine()
    {
        module = dlopen(STAVEMERE_FAKE_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (module) {
            script = reinterpret_cast<void (*)(const char*)>(dlsym(module, "FakeEngineScript"));
            log = reinterpret_cast<const char* (*)()>(dlsym(module, "FakeEngineLog"));
        }
    }
};

FakeEngine& Engine()
{
    static FakeEngine engine;
    return engine;
}

class LabelView : public ProgressView {
public:
    CArchiveWorker* cancelOn = nullptr;
    std::vector<std::string> labels;
    int ProgressPosition() const override
    {
        if (cancelOn)
            cancelOn->m_bCancel = 1;
        return 0;
    }
    void SetProgressPosition(int) override {}
    void SetOwnerTaskbarProgress(int) override {}
    void SetItemLabel(const std::string& text) override { labels.push_back(text); }
};

struct JobRun {
    std::vector<std::string> errors;
    std::string log;
    std::int64_t total = 0;
    std::int64_t done = 0;
    int needPassword = 0;
    std::vector<std::string> labels;
};

// Runs the whole RAR job on an empty "set.rar" with the scripted engine.
JobRun RunJob(const std::string& script, const std::string& password = "", int prompts = 0, bool cancelOnData = false)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "set.rar", "");
    Engine().script(script.c_str());
    CArchiveWorker worker;
    LabelView view;
    worker.m_hUnrar = Engine().module;
    worker.m_pWindow = &view;
    worker.m_password = password;
    worker.m_passwordPrompts = prompts;
    if (cancelOnData)
        view.cancelOn = &worker;
    worker.ExtractRar((tmp / "set.rar").string());
    return {worker.m_errors, Engine().log(), worker.m_totalBytes, worker.m_doneBytes, worker.m_bNeedPassword, view.labels};
}

bool Has(const std::string& log, const std::string& what)
{
    return log.find(what) != std::string::npos;
}
}  // namespace

class Binding : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Engine().script)
            GTEST_SKIP() << "scripted engine not built";
    }
};

TEST_F(Binding, OpenCodesGiveTheirLineAndSkipExtraction)
{
    const std::pair<int, const char*> cases[] = {
        {11, "Not enough memory"},
        {12, "set.rar: Archive header broken"},
        {13, "set.rar Is not RAR archive"},
        {15, "Cannot open set.rar"},
        {21, "set.rar: Unknown error"},
        {99, "set.rar: Error opening archive"},
    };
    for (const auto& [code, line] : cases) {
        JobRun run = RunJob("open " + std::to_string(code) + " 0\nentry /v/set.rar a.txt 0 5 0 0\n");
        EXPECT_EQ(run.errors, std::vector<std::string>{line}) << code;
        EXPECT_FALSE(Has(run.log, "open extract")) << code;
        EXPECT_FALSE(Has(run.log, "close")) << "a failed open is not closed";
    }
}

TEST_F(Binding, ProcessingCodesGiveTheirLineAndTheLoopGoesOn)
{
    const std::pair<int, const char*> cases[] = {
        {12, "vol2.rar: CRC error"},
        {13, "vol2.rar: Bad volume"},
        {14, "vol2.rar: Unknown archive format"},
        {15, "vol2.rar: Could not open the RAR file"},
        {16, "Unable to create \"dir/f.txt\" on the hard disk drive."},
        {17, "vol2.rar: File close error"},
        {18, "Unable to extract \"dir/f.txt\" because of a read error."},
        {19, "Unable to write dir/f.txt to the hard disk drive."},
        {20, nullptr},
        {21, "vol2.rar: Unknown error"},
        {11, nullptr},
        {30, nullptr},
    };
    for (const auto& [code, line] : cases) {
        JobRun run = RunJob("entry /v/vol2.rar dir/f.txt 0 5 0 " + std::to_string(code) + "\nentry /v/vol2.rar next.txt 0 1 0 0\n");
        std::vector<std::string> expected;
        if (line)
            expected.push_back(line);
        EXPECT_EQ(run.errors, expected) << code;
        EXPECT_TRUE(Has(run.log, "process next.txt op 2")) << code;
    }
}

TEST_F(Binding, CrcErrorAfterAPromptSuggestsAWrongPassword)
{
    JobRun run = RunJob("entry /v/set.rar a 0 1 0 12\n", "guess", 1);
    EXPECT_EQ(run.errors, std::vector<std::string>{"set.rar: CRC error (wrong password?)"});
}

TEST_F(Binding, ListingTotalsSplitEntriesOnceAndErrorsSkipExtraction)
{
    JobRun run = RunJob(
        "entry /v/set.part1.rar big.bin 2 1000 0 0\n"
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
    JobRun listing = RunJob("entry /v/set.part2.rar a 0 1 0 0\nend 12 10\n");
    EXPECT_EQ(listing.errors, std::vector<std::string>{"set.part2.rar: File header broken"});
    JobRun extracting = RunJob("entry /v/set.part2.rar a 0 1 0 0\nend 10 12\n");
    EXPECT_EQ(extracting.errors, std::vector<std::string>{"set.part2.rar: File is broken"});
}

TEST_F(Binding, MissingVolumeIsReportedOnceNotTwice)
{
    JobRun run = RunJob("entry /v/set.part1.rar big 2 9 15 15 b:ask:/v/set.part2.rar\n");
    EXPECT_EQ(run.errors, std::vector<std::string>{"File missing: set.part2.rar"});
    EXPECT_TRUE(Has(run.log, "callback ask:/v/set.part2.rar -> -1"));
}

TEST_F(Binding, PasswordIsHandedOverAfterEveryOpenOnlyWhenGiven)
{
    JobRun with = RunJob("entry /v/set.rar a 0 1 0 0\n", "s3cret");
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
    JobRun run = RunJob(
        "entry /v/set.rar locked.txt 4 5 0 22 x:password\n"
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
    JobRun retry = RunJob("askatopen\nentry /v/set.rar a 0 1 0 0\n", "typed", 1);
    EXPECT_EQ(retry.needPassword, 0);
    EXPECT_TRUE(retry.errors.empty());
    EXPECT_TRUE(Has(retry.log, "open asked -> 0 given 'typed'"));
    EXPECT_TRUE(Has(retry.log, "process a op 2"));

    // Asked again after it was handed over, the engine found it wrong: back to the user.
    JobRun wrong = RunJob("entry /v/set.rar a 4 1 0 22 x:password\n", "typed", 1);
    EXPECT_EQ(wrong.needPassword, 1);
    EXPECT_TRUE(wrong.errors.empty());
    EXPECT_TRUE(Has(wrong.log, "callback password -> 0 given ''"));
}

TEST_F(Binding, ProgressVolumeLabelsAndCancel)
{
    JobRun run = RunJob(
        "entry /v/set.part1.rar a 2 300 0 0 x:data:100 x:move:/v/set.part2.rar\n"
        "entry /v/set.part2.rar a 1 300 0 0 x:data:200\n");
    EXPECT_EQ(run.done, 300);
    EXPECT_EQ(run.labels, (std::vector<std::string>{"set.rar", "set.part2.rar"}));

    JobRun cancelled = RunJob(
        "entry /v/set.rar a 0 300 0 21 x:data:100\n"
        "entry /v/set.rar b 0 300 0 21 x:data:100\n",
        "", 0, true);
    EXPECT_TRUE(cancelled.errors.empty());
    EXPECT_TRUE(Has(cancelled.log, "callback data:100 -> -1"));
}

TEST(RarJob, WithoutAnEngineSaysSo)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "a.rar", "");
    CArchiveWorker worker;
    worker.m_hUnrar = nullptr;
    worker.ExtractRar((tmp / "a.rar").string());
    EXPECT_EQ(worker.m_errors, std::vector<std::string>{"RAR support is not available: the RAR engine library could not be loaded"});
}
