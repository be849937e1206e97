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
    const char* archive;  // under the fixtures folder
    const char* password;
};

const Protected kProtected[] = {
    {"rar/rar4-encrypted.rar", "12345678"}, {"rar/rar5-encrypted.rar", "password"},
    {"rar/rar4-encrypted-headers.rar", "password"}, {"rar/rar5-encrypted-headers.rar", "password"},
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

// Every protected archive through every way of answering: the prompts'
// first lines, the boxes, and what is left on disk.
TEST(RarPassword, EachWayOfAnsweringEndsAsItShould)
{
    SKIP_WITHOUT_FIXTURES();
    constexpr const char* kFirst = "This file is password protected.";
    constexpr const char* kAgain = "The password you gave was incorrect.";
    constexpr const char* kRight = "";  // stands for the row's own password
    struct Way {
        const char* what;
        std::vector<const char*> answers;  // null: Cancel
        std::vector<std::string> firstLines;
        bool unpacks;
    };
    const Way ways[] = {
        {"the right password at once", {kRight}, {kFirst}, true},
        // Exactly the archive's entries afterwards: nothing left over from the wrong attempt.
        {"a wrong password, then the right one", {"not the password", kRight}, {kFirst, kAgain}, true},
        {"a wrong password, then Cancel", {"not the password", nullptr}, {kFirst, kAgain}, false},
        {"Cancel at once", {nullptr}, {kFirst}, false},
    };
    for (const Way& way : ways) {
        for (const Protected& row : kProtected) {
            SCOPED_TRACE(std::string(way.what) + ": " + row.archive);
            Staged staged;
            Stage(row.archive, staged);
            std::vector<const char*> answers = way.answers;
            for (const char*& answer : answers)
                if (answer == kRight)
                    answer = row.password;
            const PromptedRun out = RunJob(staged.archive, answers);
            EXPECT_EQ(out.firstLines, way.firstLines);
            EXPECT_EQ(out.prompts, static_cast<int>(way.answers.size()));
            if (way.unpacks) {
                ASSERT_EQ(out.boxes.size(), 1u);
                EXPECT_EQ(out.boxes[0].text, "Completed successfully");
                EXPECT_EQ(out.boxes[0].icon, platform::MessageIcon::Information);
                EXPECT_EQ(out.launches.size(), 1u);
                testsupport::ExpectTreeMatchesManifest(staged.destination, testsupport::ManifestFor(row.archive));
            } else {
                EXPECT_TRUE(out.boxes.empty());
                EXPECT_TRUE(out.launches.empty());
                EXPECT_EQ(FilesUnder(staged.destination), std::vector<std::string>{});
            }
        }
    }
}

}  // namespace
