// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "CommandLine.h"
#include "FileManager.h"
#include "MessageBox.h"
#include "PasswordPrompt.h"
#include "Application.h"
#include "TestSupport.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {
// The test program's one application, with a profile folder of its own (never the user's).
using apptest::App;
using apptest::ModalResponder;
using apptest::Watchdog;

// Runs the program's start-up inside the test process and checks its exit status, its message
// boxes and the folders or files it asks the file manager to show. Start ties the steps together:
// it installs two hooks that write into an Outcome, turns the words into options with Parse, calls
// RunApplication and takes the hooks out again. The archives come from the zip tool through
// MakeZip. One table test stops at Parse and checks only how a command line is read.
struct Outcome {
    std::optional<int> status;  // none until the program has ended
    std::vector<std::string> boxes;
    std::vector<std::string> launches;
};

CommandLineOptions Parse(std::vector<std::string> args)
{
    // The program name goes in before any pointer is taken, since the insertion may move the
    // strings.
    args.insert(args.begin(), "stavemere");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // As for main, argv ends with a null that argc does not count: two arguments give an argc of 3
    // and four pointers.
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

Outcome Start(std::vector<std::string> args)
{
    App();
    Outcome out;
    // The hooks write into the local outcome, so they have to be removed again before this
    // function returns.
    platform::SetMessageBoxHook([&](const std::string& text, platform::MessageIcon) { out.boxes.push_back(text); });
    platform::SetFileManagerHook([&](platform::FileManagerAction action, const std::string& path) {
        out.launches.push_back((action == platform::FileManagerAction::OpenFolder ? "open: " : "select: ") + path);
    });
    CommandLineOptions info = Parse(std::move(args));
    // Only recorded as a failure; RunApplication is still called with whatever was parsed.
    EXPECT_EQ(info.request, CommandLineRequest::Run);
    out.status = RunApplication(info);
    platform::SetMessageBoxHook(nullptr);
    platform::SetFileManagerHook(nullptr);
    return out;
}

void MakeZip(const TempDir& tmp, const std::string& name, const std::string& options = "")
{
    // Zipping from inside the folder makes the stored names start with "content/" rather than a
    // full path. The options stay unquoted so that "-P secret" reaches zip as two words. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(tmp.path().string()) + " && zip -q -r " + options + " " +
                  testsupport::ShellQuote(name) + " content"),
        0);
}
}  // namespace

TEST(Startup, EachCommandLineArchiveIsUnpackedInTurnAndTheProgramEnds)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/a.txt", "alpha");
    MakeZip(tmp, "Photos.2010.ZIP");
    MakeZip(tmp, "locked.zip", "-P secret");
    // Copied rather than zipped, because the zip tool would read a name beginning with "-" as
    // options.
    fs::copy_file(tmp / "Photos.2010.ZIP", tmp / "-second.zip");
    testsupport::WriteFileBytes(tmp / "broken.zip", "this is not an archive");
    // A failed job and a job whose password prompt is given up end only
    // themselves; "--" lets a name begin with "-".
    Watchdog watchdog;
    // A single rejection, meant for locked.zip; the check of Remaining() below shows that its
    // prompt did appear.
    ModalResponder<PasswordPrompt> giveUp({[](PasswordPrompt* prompt) { prompt->reject(); }});
    const fs::path before = fs::current_path();
    // "-second.zip" is given without a folder, so it is found only from here. The working
    // directory belongs to the whole process and is put back before the temporary folder goes.
    fs::current_path(tmp.path());
    Outcome out = Start({(tmp / "Photos.2010.ZIP").string(), (tmp / "broken.zip").string(),
        (tmp / "locked.zip").string(), (tmp / "notes.txt").string(), "--", "-second.zip"});
    fs::current_path(before);
    EXPECT_EQ(out.status, 1) << "not every job completed";
    // Five jobs but four boxes: giving up the password prompt shows none. The others report in the
    // order of the command line.
    ASSERT_EQ(out.boxes.size(), 4u);
    EXPECT_EQ(out.boxes[0], "Completed successfully");
    EXPECT_NE(out.boxes[1], "Completed successfully") << "the broken archive reports its error";
    EXPECT_EQ(out.boxes[2], "Wrong type of file");
    EXPECT_EQ(out.boxes[3], "Completed successfully");
    EXPECT_EQ(giveUp.Remaining(), 0u);
    ASSERT_EQ(out.launches.size(), 2u);
    // Only the last extension is dropped, so Photos.2010.ZIP unpacks into Photos.2010 and not into
    // Photos.
    EXPECT_EQ(out.launches[0], "open: " + (tmp / "Photos.2010/").string());
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "Photos.2010/content/a.txt"), "alpha");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "-second/content/a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(tmp / "locked/content/a.txt"));
}

TEST(Startup, ZipOptionPacksEachFileOrFolderBesideItself)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/a.txt", "alpha");
    testsupport::WriteFileBytes(tmp / "report.txt", "figures");
    // Named like an archive, but a folder: packed like any folder.
    fs::create_directories(tmp / "old.zip/inner");
    testsupport::WriteFileBytes(tmp / "old.zip/inner/b.txt", "beta");
    Outcome out =
        Start({"--zip", (tmp / "content").string(), (tmp / "report.txt").string(), (tmp / "old.zip").string()});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.boxes, std::vector<std::string>(3, "Completed successfully"));
    // A file's extension is replaced, so report.txt gives report.zip, while a folder keeps its
    // whole name, so old.zip gives old.zip.zip.
    EXPECT_EQ(out.launches,
        (std::vector<std::string>{"select: " + (tmp / "content.zip").string(),
            "select: " + (tmp / "report.zip").string(), "select: " + (tmp / "old.zip.zip").string()}));
    std::string listing;
    ASSERT_EQ(testsupport::Run("unzip -Z1 " + testsupport::ShellQuote((tmp / "content.zip").string()), &listing), 0);
    EXPECT_NE(listing.find("a.txt"), std::string::npos) << listing;
    ASSERT_EQ(testsupport::Run("unzip -Z1 " + testsupport::ShellQuote((tmp / "report.zip").string()), &listing), 0);
    // An exact match: the file is stored under its bare name, without the folders leading to it.
    EXPECT_EQ(listing, "report.txt\n");
}

TEST(Startup, CommandLineOfAnotherTypeIsRefusedAndTheProgramEnds)
{
    // The type is judged by the last extension, so -notes.zip.txt is refused too. The refusal does
    // not depend on the files being there.
    for (std::vector<std::string> args :
        {std::vector<std::string>{"/tmp/readme.txt"}, {"/tmp/noextension"}, {"--", "-notes.zip.txt"}}) {
        Outcome out = Start(args);
        EXPECT_EQ(out.status, 1) << args.back();
        EXPECT_EQ(out.boxes, std::vector<std::string>{"Wrong type of file"}) << args.back();
        EXPECT_TRUE(out.launches.empty());
    }
}

TEST(Startup, CommandLineIsReadIntoARequestAndPaths)
{
    using R = CommandLineRequest;
    struct Row {
        std::vector<std::string> args;
        R request;
        PathAction action;
        std::vector<std::string> paths;
    };
    constexpr PathAction U = PathAction::Unpack;
    constexpr PathAction P = PathAction::Pack;
    // "--zip" counts on either side of a path but not after "--", where it is a path itself; of
    // two "--" only the first ends the options. For help, version and a mistake the paths come
    // back empty and the action stays Unpack, even when an archive was named first.
    const Row rows[] = {
        {{}, R::Run, U, {}},
        {{"/home/me/My Files/a.zip", "b.RAR"}, R::Run, U, {"/home/me/My Files/a.zip", "b.RAR"}},
        {{"--zip", "folder", "file.txt"}, R::Run, P, {"folder", "file.txt"}},
        {{"folder", "--zip"}, R::Run, P, {"folder"}},
        {{"--zip"}, R::Run, P, {}},
        {{"--", "--help.zip", "-x.rar", "--zip"}, R::Run, U, {"--help.zip", "-x.rar", "--zip"}},
        {{"--zip", "--", "--"}, R::Run, P, {"--"}},
        {{"-"}, R::Run, U, {"-"}},
        // Names need not be valid text: their bytes are kept.
        {{"caf\xe9.zip", "\xff\xfe"}, R::Run, U, {"caf\xe9.zip", "\xff\xfe"}},
        {{"--help"}, R::Help, U, {}},
        {{"-h"}, R::Help, U, {}},
        {{"a.zip", "--help"}, R::Help, U, {}},
        {{"--version"}, R::Version, U, {}},
        {{"-v"}, R::Version, U, {}},
        {{"--flag"}, R::Mistake, U, {}},
        {{"a.zip", "-x"}, R::Mistake, U, {}},
        {{"--zip=yes", "a"}, R::Mistake, U, {}},
        // Qt's own options are not the program's.
        {{"-platform", "offscreen"}, R::Mistake, U, {}},
    };
    for (const Row& row : rows) {
        std::string shown;
        for (const auto& a : row.args)
            shown += a + " ";
        CommandLineOptions info = Parse(row.args);
        EXPECT_EQ(info.request, row.request) << shown;
        EXPECT_EQ(info.action, row.action) << shown;
        EXPECT_EQ(info.paths, row.paths) << shown;
        // An error text is present exactly when the request is a mistake.
        EXPECT_EQ(info.error.empty(), row.request != R::Mistake) << shown;
    }
}

TEST(Startup, WithoutParametersTheMainWindowWaitsAndStartsNoJob)
{
    App();
    bool sawWindow = false;
    // RunApplication does not return while the main window is open, so the window has to be found
    // and closed from a timer that fires inside its event loop.
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowTitle() == "Stavemere 1.0") {
                sawWindow = true;
                window->close();
                return;
            }
        }
        // Give up after a few seconds rather than hang.
        if (++ticks > 200)
            for (QWidget* window : QApplication::topLevelWidgets())
                window->close();
    });
    // At 20 ms a tick, the limit of 200 ticks gives up after about 4 seconds; sawWindow is then
    // still false and the test fails.
    poll.start(20);
    Outcome out = Start({});
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(out.boxes.empty());
}
