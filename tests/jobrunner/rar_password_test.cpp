// SPDX-License-Identifier: GPL-3.0-or-later
// Protected RAR archives through the whole loop: the real job and progress
// window, the real engine, and the real password prompt answered by the test.
#include "FileManager.h"
#include "MessageBox.h"
#include "PasswordPrompt.h"
#include "ProgressWindow.h"
#include "TestApp.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempDir;

using jobrunnertest::Box;
using jobrunnertest::Observed;
using jobrunnertest::PromptAnswerer;

namespace {

struct Protected {
    const char* archive;   // under the fixtures folder
    const char* password;
};

const Protected kProtected[] = {
    {"rar/rar4-encrypted.rar", "12345678"},
    {"rar/rar5-encrypted.rar", "password"},
    {"rar/rar4-encrypted-headers.rar", "password"},
    {"rar/rar5-encrypted-headers.rar", "password"},
    {"rar/rar20-encrypted-comment.rar", "password"},  // RAR 2.0's own cipher, no check value
};

// The archive copied into its own folder, where the job unpacks next to it.
struct Staged {
    TempDir tmp;
    fs::path archive;
    fs::path destination;
};

void Stage(const char* archive, Staged& staged)
{
    const fs::path source = testsupport::FixturesDir() / archive;
    staged.archive = staged.tmp / source.filename();
    staged.destination = staged.tmp / source.stem();
    fs::copy_file(source, staged.archive);
}

// Runs the unpack job on the archive with the real engine, the prompt answered in order.
struct PromptedRun {
    std::vector<std::string> firstLines;
    std::vector<Box> boxes;
    std::vector<std::string> launches;
    int prompts = 0;
};

PromptedRun RunJob(const fs::path& archive, std::vector<const char*> answers)
{
    Observed seen;
    ProgressWindow dlg(nullptr);
    void* engine = dlopen(STAVEMERE_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(engine, nullptr) << dlerror();
    JobSettings settings;
    settings.engineLibrary = engine;
    dlg.SetJobSettings(settings);
    PromptAnswerer answerer(std::move(answers));
    dlg.Run(UnpackRequestFor(archive.string()));
    return {answerer.firstLines, seen.boxes, seen.launches, dlg.PasswordPrompts()};
}

std::vector<std::string> FilesUnder(const fs::path& folder)
{
    std::vector<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const std::string& item : testsupport::ListTree(folder))
        if (item.empty() || item.back() != '/')
            files.push_back(item);
    return files;
}

TEST(RarPassword, RightPasswordAtTheFirstPromptUnpacksEverything)
{
    SKIP_WITHOUT_FIXTURES();
    for (const Protected& row : kProtected) {
        SCOPED_TRACE(row.archive);
        Staged staged;
        Stage(row.archive, staged);
        const PromptedRun out = RunJob(staged.archive, {row.password});
        ASSERT_EQ(out.firstLines.size(), 1u);
        EXPECT_EQ(out.firstLines[0], "This file is password protected.");
        ASSERT_EQ(out.boxes.size(), 1u);
        EXPECT_EQ(out.boxes[0].text, "Completed successfully");
        EXPECT_EQ(out.boxes[0].icon, platform::MessageIcon::Information);
        EXPECT_EQ(out.launches.size(), 1u);
        testsupport::ExpectTreeMatchesManifest(staged.destination, testsupport::ManifestFor(row.archive));
    }
}

TEST(RarPassword, WrongPasswordPromptsAgainThenTheRightOneUnpacks)
{
    SKIP_WITHOUT_FIXTURES();
    for (const Protected& row : kProtected) {
        SCOPED_TRACE(row.archive);
        Staged staged;
        Stage(row.archive, staged);
        const PromptedRun out = RunJob(staged.archive, {"not the password", row.password});
        ASSERT_EQ(out.firstLines.size(), 2u);
        EXPECT_EQ(out.firstLines[0], "This file is password protected.");
        EXPECT_EQ(out.firstLines[1], "The password you gave was incorrect.");
        EXPECT_EQ(out.prompts, 2);
        ASSERT_EQ(out.boxes.size(), 1u);
        EXPECT_EQ(out.boxes[0].text, "Completed successfully");
        // Exactly the archive's entries: nothing left over from the wrong attempt.
        testsupport::ExpectTreeMatchesManifest(staged.destination, testsupport::ManifestFor(row.archive));
    }
}

TEST(RarPassword, WrongPasswordThenCancelLeavesNothing)
{
    SKIP_WITHOUT_FIXTURES();
    for (const Protected& row : kProtected) {
        SCOPED_TRACE(row.archive);
        Staged staged;
        Stage(row.archive, staged);
        const PromptedRun out = RunJob(staged.archive, {"not the password", nullptr});
        ASSERT_EQ(out.firstLines.size(), 2u);
        EXPECT_EQ(out.firstLines[1], "The password you gave was incorrect.");
        EXPECT_TRUE(out.boxes.empty());
        EXPECT_TRUE(out.launches.empty());
        EXPECT_EQ(FilesUnder(staged.destination), std::vector<std::string>{});
    }
}

TEST(RarPassword, CancelledPromptWritesNothingAndReportsNothing)
{
    SKIP_WITHOUT_FIXTURES();
    for (const Protected& row : kProtected) {
        SCOPED_TRACE(row.archive);
        Staged staged;
        Stage(row.archive, staged);
        const PromptedRun out = RunJob(staged.archive, {nullptr});
        ASSERT_EQ(out.firstLines.size(), 1u);
        EXPECT_EQ(out.firstLines[0], "This file is password protected.");
        EXPECT_TRUE(out.boxes.empty());
        EXPECT_TRUE(out.launches.empty());
        EXPECT_EQ(FilesUnder(staged.destination), std::vector<std::string>{});
    }
}

}  // namespace
