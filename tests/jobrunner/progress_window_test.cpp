// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileManager.h"
#include "MessageBox.h"
#include "PasswordPrompt.h"
#include "ProgressWindow.h"
#include "TestApp.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testsupport::TempDir;

using jobrunnertest::App;

using jobrunnertest::Box;
using jobrunnertest::Observed;
using jobrunnertest::PromptAnswerer;

namespace {

// Runs zip inside the given folder, so entry names begin with "content/" and unpacked files land
// under that name. extraArgs goes into the command unquoted, so "-P right" reaches zip as an
// option and its value. ASSERT_EQ in a helper leaves only the helper: a calling test goes on after
// a failed zip.
void MakeZip(const fs::path& folder, const std::string& archive, const std::string& extraArgs = "")
{
    std::string out;
    // The output of zip is collected in out so that a failure prints what the tool said.
    ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote(folder.string()) + " && zip -q -r " + extraArgs + " " +
                      testsupport::ShellQuote(archive) + " content",
                  &out),
        0)
        << out;
}

}  // namespace

// None of these paths is created by the test, so the refusal rests on the name. The third ends in
// ".001", which hides the archive extension before it.
TEST(ProgressWindow, CommandLineStartRefusesOtherFileTypes)
{
    for (const char* path : {"/tmp/notes.txt", "/tmp/noextension", "/tmp/a.7z.001"}) {
        // A new recorder for each path, so the count of one box holds for that path alone.
        Observed seen;
        ProgressWindow dlg(nullptr);
        dlg.Run(UnpackRequestFor(path));
        ASSERT_EQ(seen.boxes.size(), 1u) << path;
        EXPECT_EQ(seen.boxes[0].text, "Wrong type of file");
        EXPECT_EQ(seen.boxes[0].icon, platform::MessageIcon::Error);
        EXPECT_TRUE(seen.launches.empty());
    }
}

TEST(ProgressWindow, APickedFileOfOtherTypeIsRefused)
{
    Observed seen;
    ProgressWindow dlg(nullptr);
    dlg.Run(UnpackRequestFor("/tmp/picture.png"));
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].text, "Wrong type of file");
}

// The whole path of a good job: unpack beside the archive into a folder named after it without its
// extension, one information box, then one request to open that folder.
TEST(ProgressWindow, SuccessfulUnpackReportsAndOpensTheFolder)
{
    Observed seen;
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/a.txt", testsupport::MakeData(70000, 1));
    // The capitals in the extension are deliberate: the type check has to accept them, and the
    // title label has to show the name unchanged.
    MakeZip(tmp.path(), "Holiday.ZIP");
    ProgressWindow dlg(nullptr);
    dlg.Run(UnpackRequestFor((tmp / "Holiday.ZIP").string()));
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].text, "Completed successfully");
    EXPECT_EQ(seen.boxes[0].icon, platform::MessageIcon::Information);
    ASSERT_EQ(seen.launches.size(), 1u);
    // The path is built with a trailing slash because the recorded launch carries one; without it
    // the strings would differ.
    EXPECT_EQ(seen.launches[0], "open: " + (tmp / "Holiday/").string());
    EXPECT_EQ(dlg.findChild<QProgressBar*>("progressBar")->value(), 100);
    EXPECT_EQ(dlg.windowTitle(), "Unpacking");
    EXPECT_EQ(dlg.ItemLabelText(), "Holiday.ZIP");
    EXPECT_EQ(testsupport::FileCrc32(tmp / "Holiday/content/a.txt"), testsupport::FileCrc32(tmp / "content/a.txt"));
}

// Drives the setters directly, with no job running, to check the two sides of the throttling: the
// getters give the newest value at once, while the widgets may lag until events are processed.
TEST(ProgressWindow, BarAndLabelCatchUpWithTheJobAndShowTheEndAtOnce)
{
    App();
    ProgressWindow dlg(nullptr);
    const QLabel* label = dlg.findChild<QLabel*>("itemLabel");
    ASSERT_NE(label, nullptr);
    dlg.SetProgressPosition(10);
    // No events have been processed yet, so the first change must have reached the bar inside the
    // setter itself.
    EXPECT_EQ(dlg.findChild<QProgressBar*>("progressBar")->value(), 10);
    // Changes that come fast are held back, but the latest ones still reach
    // the window though the job moves no further.
    dlg.SetProgressPosition(20);
    dlg.SetItemLabel("first.txt");
    dlg.SetProgressPosition(30);
    dlg.SetItemLabel("second.txt");
    // The getters answer with the latest values even while the widgets may still show older ones.
    EXPECT_EQ(dlg.ProgressPosition(), 30);
    EXPECT_EQ(dlg.ItemLabelText(), "second.txt");
    QElapsedTimer waited;
    waited.start();
    // The held-back update needs a running event loop to arrive, so events are pumped here in
    // turns of up to 10 ms. The 5 second limit turns a lost update into a failed check below
    // instead of an endless loop.
    while ((dlg.findChild<QProgressBar*>("progressBar")->value() != 30 || label->text() != "second.txt") &&
        waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(dlg.findChild<QProgressBar*>("progressBar")->value(), 30);
    EXPECT_EQ(label->text(), "second.txt");
    dlg.SetProgressPosition(31);
    // Out of range on purpose: 150 is cut to 100. The end must also skip the throttling, since the
    // bar is read next with no events processed in between.
    dlg.SetProgressPosition(150);
    EXPECT_EQ(dlg.findChild<QProgressBar*>("progressBar")->value(), 100);
    EXPECT_EQ(dlg.ProgressPosition(), 100);
}

// The name passes the type check, so the failure comes from opening the content. Lines gathered by
// the job end in a newline, unlike the plain "Wrong type of file" text of a refusal.
TEST(ProgressWindow, ErrorsAreShownInOneBoxEachLineEnded)
{
    Observed seen;
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "broken.zip", "this is not an archive at all");
    ProgressWindow dlg(nullptr);
    dlg.Run(UnpackRequestFor((tmp / "broken.zip").string()));
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].text, "Couldn't create/open file\n");
    EXPECT_EQ(seen.boxes[0].icon, platform::MessageIcon::Error);
    EXPECT_TRUE(seen.launches.empty());
}

// The real box, as the user sees it, for a job with 300 error lines: one of
// them names an entry that looks like markup.
TEST(ProgressWindow, LongErrorListsShowTwentyLinesAndEachFailedEntryInTheDetails)
{
    App();
    // The same handle is later given to the job through engineLibrary, so the script set here is
    // the one the job's engine reads.
    void* engine = dlopen(STAVEMERE_FAKE_ENGINE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(engine, nullptr) << dlerror();
    // dlsym finds the function by its plain name and returns an untyped pointer, hence the cast to
    // the signature the library has to match.
    auto script = reinterpret_cast<void (*)(const char*)>(dlsym(engine, "FakeEngineScript"));
    ASSERT_NE(script, nullptr);
    std::string entries = "entry /v/set.rar <b>x</b> 0 1 0 16\n";
    // Starts at 1 because the markup entry is already the first: 1 + 299 makes 300 entries, the
    // last named f299.
    for (int i = 1; i < 300; ++i)
        entries += "entry /v/set.rar f" + std::to_string(i) + " 0 1 0 16\n";
    script(entries.c_str());

    // Copies of what the box showed, since it is closed before the checks run. The defaults differ
    // from the expected values, so a box that never appeared fails the checks.
    struct Seen {
        QString text, details;
        Qt::TextFormat format = Qt::AutoText;
        bool detailsButton = false;
    };
    // The long list goes first because its script is already loaded; the second pass replaces it.
    for (const bool longList : {true, false}) {
        SCOPED_TRACE(longList ? "300 lines" : "1 line");
        if (!longList)
            script("entry /v/set.rar <b>x</b> 0 1 0 16\n");
        // The archive on disk is empty: the entry names expected below come from the script.
        TempDir tmp;
        testsupport::WriteFileBytes(tmp / "set.rar", "");
        ProgressWindow dlg(nullptr);
        JobSettings settings;
        settings.engineLibrary = engine;
        dlg.SetJobSettings(settings);
        Seen seen;
        QTimer poll;
        // Run does not return while the modal box is open, but the box's own event loop still
        // fires this timer, which reads the box and then closes it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.text = box->text();
            seen.details = box->detailedText();
            seen.format = box->textFormat();
            // The button Qt adds for detailed text has the action role, which tells it apart from
            // OK.
            for (QAbstractButton* button : box->buttons())
                seen.detailsButton |= box->buttonRole(button) == QMessageBox::ActionRole;
            // Must come last, as the click ends the box whose fields were just read.
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(10);
        dlg.Run(UnpackRequestFor((tmp / "set.rar").string()));

        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_FALSE(seen.text.contains('\r')) << "no Windows line ends";
        const QStringList shown = seen.text.split("\n", Qt::SkipEmptyParts);
        EXPECT_EQ(shown.front(), "Unable to create \"<b>x</b>\" on the hard disk drive.")
            << "shown as typed, not as markup";
        if (longList) {
            // Twenty error lines and one closing line. Index 0 is the markup entry, so index 19 is
            // f19, and 300 - 20 leaves the 280 named in the last line.
            ASSERT_EQ(shown.size(), 21);
            EXPECT_EQ(shown[19], "Unable to create \"f19\" on the hard disk drive.");
            EXPECT_EQ(shown[20], QString::fromUtf8("\u2026 and 280 more"));
            // The details pane gives its text back with its own line ends.
            const QStringList details = seen.details.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
            ASSERT_EQ(details.size(), 300);
            EXPECT_EQ(details.front(), "<b>x</b>: could not be written");
            EXPECT_EQ(details.back(), "f299: could not be written");
            EXPECT_TRUE(seen.detailsButton);
        } else {
            // A single line stays whole, with no closing count, and still gets its details.
            EXPECT_EQ(seen.text, "Unable to create \"<b>x</b>\" on the hard disk drive.\n");
            EXPECT_EQ(seen.details.trimmed(), "<b>x</b>: could not be written");
            EXPECT_TRUE(seen.detailsButton);
        }
    }
}

TEST(ProgressWindow, CancelDuringAJobIsSilentAndLeavesNoPartialFile)
{
    Observed seen;
    TempDir tmp;
    // Packed small, written large: the job is still writing when the bar first moves.
    fs::create_directories(tmp / "content");
    {
        // The inner block closes the stream, so all 256 MiB are flushed to disk before zip reads
        // the file.
        std::ofstream big(tmp / "content/big.bin", std::ios::binary);
        const std::string zeros(1 << 20, '\0');
        for (int i = 0; i < 256; ++i)
            big << zeros;
    }
    MakeZip(tmp.path(), "big.zip", "-1");
    fs::remove_all(tmp / "content");
    ProgressWindow dlg(nullptr);
    // Clicked as soon as the bar first moves, on the window's own thread.
    auto* bar = dlg.findChild<QProgressBar*>("progressBar");
    // Only values from 1 to 99 click Cancel: at 0 nothing has moved, and at 100 it would be too
    // late. The test therefore needs at least one middle value to reach the bar.
    QObject::connect(bar, &QProgressBar::valueChanged, &dlg, [&](int value) {
        if (value > 0 && value < 100)
            dlg.findChild<QPushButton*>("cancelButton")->click();
    });
    const JobOutcome outcome = dlg.Run(UnpackRequestFor((tmp / "big.zip").string()));
    EXPECT_TRUE(seen.boxes.empty());
    EXPECT_TRUE(seen.launches.empty());
    EXPECT_EQ(outcome.kind, JobOutcome::Kind::Cancelled);
    EXPECT_FALSE(fs::exists(tmp / "big/content/big.bin"));
    EXPECT_FALSE(fs::exists(tmp / "big")) << "nothing was unpacked: not even its folders stay";
}

// Packing puts the archive beside the source with the extension replaced, report.txt to
// report.zip, and asks the file manager to select it rather than open a folder.
TEST(ProgressWindow, CreateZipSelectsTheNewArchive)
{
    Observed seen;
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "report.txt", "quarterly figures");
    ProgressWindow dlg(nullptr);
    dlg.Run({JobKind::PackFile, (tmp / "report.txt").string()});
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].text, "Completed successfully");
    ASSERT_EQ(seen.launches.size(), 1u);
    EXPECT_EQ(seen.launches[0], "select: " + (tmp / "report.zip").string());
    EXPECT_EQ(dlg.windowTitle(), "Creating ZIP file");
    // unzip -t reads every entry and checks its CRC, so exit status 0 means another tool accepts
    // the archive.
    EXPECT_EQ(testsupport::Run("unzip -tq " + testsupport::ShellQuote((tmp / "report.zip").string())), 0);
}

// Each answer serves one prompt in order. The first line tells a first request from a repeated
// one, and the failed attempt must add no box: only the final success is reported.
TEST(ProgressWindow, PasswordLoopRetriesUntilTheRightPassword)
{
    Observed seen;
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/secret.txt", "the treasure is under the oak");
    MakeZip(tmp.path(), "locked.zip", "-P right");
    ProgressWindow dlg(nullptr);
    PromptAnswerer answers({"wrong", "right"});
    dlg.Run(UnpackRequestFor((tmp / "locked.zip").string()));
    ASSERT_EQ(answers.firstLines.size(), 2u);
    EXPECT_EQ(answers.firstLines[0], "This file is password protected.");
    EXPECT_EQ(answers.firstLines[1], "The password you gave was incorrect.");
    EXPECT_EQ(dlg.PasswordPrompts(), 2);
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].text, "Completed successfully");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "locked/content/secret.txt"), "the treasure is under the oak");
}

TEST(ProgressWindow, CancelledPromptEndsSilentlyWithNoPassword)
{
    Observed seen;
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/secret.txt", "hidden");
    MakeZip(tmp.path(), "locked.zip", "-P right");
    ProgressWindow dlg(nullptr);
    // A null answer stands for pressing Cancel, as opposed to giving an empty password.
    PromptAnswerer answers({nullptr});
    dlg.Run(UnpackRequestFor((tmp / "locked.zip").string()));
    EXPECT_TRUE(seen.boxes.empty());
    EXPECT_TRUE(seen.launches.empty());
    EXPECT_FALSE(fs::exists(tmp / "locked/content/secret.txt"));
    EXPECT_FALSE(fs::exists(tmp / "locked")) << "nothing was unpacked: not even its folders stay";
}
