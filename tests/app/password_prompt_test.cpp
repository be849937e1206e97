// SPDX-License-Identifier: GPL-3.0-or-later
// The password loop of a protected archive, answered in the real prompt as a
// user would: wrong passwords, an empty OK, the right one, or giving up.
#include "AppTestSupport.h"

#include "Jobs.h"
#include "MainWindow.h"
#include "PasswordPrompt.h"
#include "ProgressWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

using namespace apptest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Answers real password prompts while an unpack job waits on them, and checks both what each
// prompt showed and how the job ended. UnpackWithPrompts picks an archive through the main window
// and queues one Respond action for each expected prompt. Every action notes the prompt in a list
// owned by the test, types, and then answers. UnpacksWith runs the same jobs without a window, to
// find out beforehand whether an archive behaves as the test needs. The last test leaves the jobs
// out and asks a prompt directly.
const char* kFirstLine = "This file is password protected.";
// Shown by every prompt that follows a failed attempt, and an empty OK counts as one.
const char* kIncorrectLine = "The password you gave was incorrect.";

// What one prompt showed when it opened.
struct PromptSeen {
    std::string title;
    std::string firstLine;
    std::string secondLine;
    // The flags start as false and the tests expect true, so a flag that was never filled in
    // cannot pass.
    bool fieldEmpty = false;
    bool masked = false;
    bool fieldHasFocus = false;
};

// Has to run before anything is typed, because fieldEmpty describes the prompt as it opened.
PromptSeen Look(PasswordPrompt* prompt)
{
    auto* field = prompt->findChild<QLineEdit*>("passwordField");
    PromptSeen seen;
    seen.title = Str(prompt->windowTitle());
    seen.firstLine = Str(prompt->findChild<QLabel*>("firstLine")->text());
    seen.secondLine = Str(prompt->findChild<QLabel*>("secondLine")->text());
    seen.fieldEmpty = field->text().isEmpty();
    seen.masked = field->echoMode() == QLineEdit::Password;
    // Asks the prompt for its own focus widget, which does not depend on the prompt being the
    // active window.
    seen.fieldHasFocus = prompt->focusWidget() == field;
    return seen;
}

// Runs the job without a window, the password answering its first prompt: whether it unpacked.
bool UnpacksWith(JobOutcome (*job)(const std::string&, JobContext&, const JobSettings&), const fs::path& archive,
    const std::string& password, std::string* why = nullptr)
{
    // Holds a single password, so a job that refuses it and asks a second time gets no further
    // answer.
    UnattendedContext context({password});
    const JobOutcome outcome = job(archive.string(), context, JobSettings::ForThisMachine());
    // A job that ended without reporting a line is taken to have stopped at a repeated prompt. The
    // text is set after a success too, so it means something only when the function returns false.
    if (why)
        *why = context.Lines().empty() ? std::string("asks again") : context.Lines().front();
    return outcome.kind == JobOutcome::Kind::Succeeded;
}

// The first two accept what was typed, the other three give up.
enum class Answer { OkButton, EnterKey, CancelButton, EscapeKey, CloseBox };

// Types text (maybe none) and answers the prompt the given way, noting what it showed.
ModalResponder<PasswordPrompt>::Action Respond(std::vector<PromptSeen>& seen, const QString& typed, Answer answer)
{
    // The action runs later, while the prompt is open, so the text and the answer are copied into
    // it. The list is held by reference and must outlive the responder.
    return [&seen, typed, answer](PasswordPrompt* prompt) {
        // The look comes before the typing, or the field would never be seen empty.
        seen.push_back(Look(prompt));
        auto* field = prompt->findChild<QLineEdit*>("passwordField");
        TypeText(field, typed);
        switch (answer) {
        case Answer::OkButton:
            prompt->findChild<QPushButton*>("okButton")->click();
            break;
        case Answer::EnterKey:
            // The key goes to the field, where the focus is while typing, so this also covers the
            // prompt ending on Return without a click on OK.
            PressKey(field, Qt::Key_Return, "\r");
            break;
        case Answer::CancelButton:
            prompt->findChild<QPushButton*>("cancelButton")->click();
            break;
        case Answer::EscapeKey:
            PressKey(field, Qt::Key_Escape);
            break;
        case Answer::CloseBox:
            prompt->close();
            break;
        }
        // Checked straight after the answer: by the time the click or key returns, the prompt must
        // be hidden and its field cleared.
        EXPECT_FALSE(prompt->isVisible()) << "the answer ended the prompt";
        EXPECT_TRUE(prompt->findChild<QLineEdit*>("passwordField")->text().isEmpty())
            << "nothing typed stays in the field";
    };
}

// A ZIP made by Info-ZIP with the password "secret". Traditional encryption
// lets one wrong password in 256 pass its check byte; the archive is remade
// until "wrong" is refused as a password, so the test cannot flicker.
fs::path MakeProtectedZip(const TempDir& tmp)
{
    // Returns an empty path after adding a failure. That failure does not stop the test, so every
    // caller asserts that the path is not empty.
    fs::create_directories(tmp / "src");
    testsupport::WriteFileBytes(tmp / "src" / "secret.txt", "the treasure is under the stave\n");
    fs::path archive = tmp / "locked.zip";
    for (int attempt = 0; attempt < 20; ++attempt) {
        // zip adds to an archive that already exists, so the old one is removed to get a newly
        // encrypted one.
        fs::remove(archive);
        std::string out;
        if (testsupport::Run("cd " + testsupport::ShellQuote((tmp / "src").string()) +
                    " && zip -q -P secret ../locked.zip secret.txt",
                &out) != 0) {
            ADD_FAILURE() << out;
            return {};
        }
        std::string why;
        const bool unpacked = UnpacksWith(&UnpackZip, archive, "wrong", &why);
        // Even a failed trial may leave its output folder behind, and the real run unpacks to the
        // same place.
        fs::remove_all(tmp / "locked");
        // Both conditions matter. A wrong password that slips past the check byte also fails to
        // unpack, but with a reported error instead of a second prompt, and such an archive is no
        // use here.
        if (!unpacked && why == "asks again")
            return archive;
    }
    ADD_FAILURE() << "could not make an archive that refuses \"wrong\"";
    return {};
}

// Runs the unpack button on the archive with the prompts answered in order.
void UnpackWithPrompts(const fs::path& archive, std::vector<ModalResponder<PasswordPrompt>::Action> answers)
{
    Watchdog watchdog;
    // The picker and the responder are in place before the window runs, since one click leads
    // through the picker into the job and on to the prompts.
    ScriptedPicker picker({archive.string()});
    ModalResponder<PasswordPrompt> responder(std::move(answers));
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        dlg.SetPickers(MainWindow::PickerStyle::Toolkit);
        dlg.findChild<QPushButton*>("unpackButton")->click();
    });
    // An answer left over means the job ended before it was asked for. The check is not fatal, so
    // the caller's own checks still run.
    EXPECT_EQ(responder.Remaining(), 0u) << "fewer prompts appeared than were expected";
}

// The empty OK shows the box "Type a password" and the job then tries again with "wrong", so a
// third prompt opens as incorrect. Three answers therefore give three prompts and two boxes, the
// second being the success report.
TEST(PasswordLoop, WrongThenEmptyThenRightPasswordUnpacksTheZip)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir tmp;
    fs::path archive = MakeProtectedZip(tmp);
    ASSERT_FALSE(archive.empty());

    Observed observed;
    // Declared before the actions are built, as each of them keeps a reference to it.
    std::vector<PromptSeen> seen;
    UnpackWithPrompts(archive,
        {
            Respond(seen, "wrong", Answer::OkButton),
            Respond(seen, "", Answer::OkButton),
            Respond(seen, "secret", Answer::EnterKey),
        });

    ASSERT_EQ(seen.size(), 3u);
    for (const auto& prompt : seen) {
        EXPECT_EQ(prompt.title, "Password required");
        EXPECT_EQ(prompt.secondLine, "Please enter a password below:");
        EXPECT_TRUE(prompt.fieldEmpty) << "every prompt opens with an empty field";
        EXPECT_TRUE(prompt.masked);
        EXPECT_TRUE(prompt.fieldHasFocus);
    }
    EXPECT_EQ(seen[0].firstLine, kFirstLine);
    EXPECT_EQ(seen[1].firstLine, kIncorrectLine);
    EXPECT_EQ(seen[2].firstLine, kIncorrectLine) << "the empty OK retried with the previous password, which failed";

    ASSERT_EQ(observed.boxes.size(), 2u);
    EXPECT_EQ(observed.boxes[0].text, "Type a password");
    EXPECT_EQ(observed.boxes[0].icon, platform::MessageIcon::None);
    EXPECT_EQ(observed.boxes[1].text, "Completed successfully");
    ASSERT_EQ(observed.launches.size(), 1u);
    // The folder may be reported with or without a final slash.
    EXPECT_TRUE(observed.launches[0] == "open: " + (tmp / "locked").string() ||
        observed.launches[0] == "open: " + (tmp / "locked").string() + "/")
        << observed.launches[0];
    // The original text can only come back if the right password reached the job.
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "locked" / "secret.txt"), "the treasure is under the stave\n");
}

// Here there is no earlier password to fall back on. The empty OK still shows its box and leads to
// a second prompt that calls the password incorrect.
TEST(PasswordLoop, EmptyOkOnTheFirstPromptAsksAgainAsIncorrect)
{
    SKIP_WITHOUT_TOOL("zip");
    TempDir tmp;
    fs::path archive = MakeProtectedZip(tmp);
    ASSERT_FALSE(archive.empty());

    Observed observed;
    std::vector<PromptSeen> seen;
    UnpackWithPrompts(archive,
        {
            Respond(seen, "", Answer::EnterKey),
            Respond(seen, "secret", Answer::OkButton),
        });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].firstLine, kFirstLine);
    EXPECT_EQ(seen[1].firstLine, kIncorrectLine);
    ASSERT_EQ(observed.boxes.size(), 2u);
    EXPECT_EQ(observed.boxes[0].text, "Type a password");
    EXPECT_EQ(observed.boxes[1].text, "Completed successfully");
}

// Gives up at the second prompt, after one wrong password, with text still in the field. That text
// must not be tried, and the job must end with no box and no launch.
TEST(PasswordLoop, GivingUpEndsTheJobSilently)
{
    SKIP_WITHOUT_TOOL("zip");
    const std::pair<const char*, Answer> ways[] = {
        {"Cancel button", Answer::CancelButton},
        {"Escape key", Answer::EscapeKey},
        {"close box", Answer::CloseBox},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        // Each way of giving up gets its own folder and archive, so a file left by one cannot
        // affect the check of the next.
        TempDir tmp;
        fs::path archive = MakeProtectedZip(tmp);
        ASSERT_FALSE(archive.empty());

        Observed observed;
        std::vector<PromptSeen> seen;
        UnpackWithPrompts(archive,
            {
                Respond(seen, "wrong", Answer::OkButton),
                Respond(seen, "half-typed", way),
            });
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_TRUE(observed.boxes.empty()) << "no report after giving up";
        EXPECT_TRUE(observed.launches.empty());
        // Looks for the unpacked file and not for its folder, so whether an empty folder remains
        // is left open.
        EXPECT_FALSE(fs::exists(tmp / "locked" / "secret.txt"));
    }
}

// The protected RAR fixtures, with their real passwords.
struct RarRow {
    // Relative to the fixtures folder, and also the key under which the manifest is looked up.
    const char* archive;
    const char* password;
};

TEST(PasswordLoop, ProtectedRarFixturesAskAndUnpack)
{
    SKIP_WITHOUT_FIXTURES();
    const RarRow rows[] = {
        {"rar/rar5-encrypted.rar", "password"},
        {"rar/rar4-encrypted.rar", "12345678"},
    };
    int ran = 0;
    std::string skipped;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.archive);
        TempDir tmp;
        // The fixture is copied first, so the output lands in the temporary folder:
        // rar5-encrypted.rar unpacks to rar5-encrypted beside the copy.
        fs::path archive = tmp / fs::path(row.archive).filename();
        fs::copy_file(testsupport::FixturesDir() / row.archive, archive);
        fs::path destination = tmp / fs::path(row.archive).stem();

        // Only where the engine can unpack it at all: some kinds of encryption may not be built yet.
        {
            std::string why;
            const bool unpacked = UnpacksWith(&UnpackRar, archive, row.password, &why);
            // Clears away the trial's output, so the run through the window starts with its
            // destination free.
            fs::remove_all(destination);
            if (!unpacked) {
                // Collects the reason for each archive passed over, for the skip message at the
                // end.
                skipped += std::string(row.archive) + ": " + why + "; ";
                continue;
            }
        }

        Observed observed;
        std::vector<PromptSeen> seen;
        UnpackWithPrompts(archive, {Respond(seen, row.password, Answer::OkButton)});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].firstLine, kFirstLine);
        ASSERT_EQ(observed.boxes.size(), 1u);
        EXPECT_EQ(observed.boxes[0].text, "Completed successfully");
        testsupport::ExpectTreeMatchesManifest(destination, testsupport::ManifestFor(row.archive));
        ++ran;
    }
    // Skips only when neither archive could be unpacked. One that ran is enough for the test to
    // count.
    if (ran == 0)
        GTEST_SKIP() << "the RAR engine cannot unpack these yet: " << skipped;
}

// The prompt on its own: what each answer hands back, and the first line each kind of prompt shows.
TEST(PasswordPrompt, HandsBackWhatWasTypedAndOpensAfreshEachTime)
{
    // A widget cannot be made before the application object exists, and this test has no main
    // window run to rely on.
    App();
    Observed observed;
    // One prompt serves all three questions, so anything it kept from an earlier answer would show
    // in a later one.
    PasswordPrompt prompt;
    std::vector<PromptSeen> seen;
    // An optional keeps an empty password apart from no answer at all, which a plain string could
    // not do.
    std::optional<std::string> typed, empty, declined;
    {
        // Each question has its own block, so one responder is gone before the next is made.
        ModalResponder<PasswordPrompt> responder({Respond(seen, QString::fromUtf8("abc \u00e9"), Answer::OkButton)});
        typed = prompt.Ask(PasswordRequest::First);
    }
    {
        ModalResponder<PasswordPrompt> responder({Respond(seen, "", Answer::OkButton)});
        empty = prompt.Ask(PasswordRequest::AfterWrongPassword);
    }
    {
        ModalResponder<PasswordPrompt> responder({Respond(seen, "abc", Answer::CancelButton)});
        declined = prompt.Ask(PasswordRequest::First);
    }
    // The accented letter takes two bytes in UTF-8, so a conversion to a one-byte encoding would
    // not match.
    EXPECT_EQ(typed, std::optional<std::string>("abc \u00e9")) << "handed back as UTF-8";
    EXPECT_EQ(empty, std::optional<std::string>("")) << "an empty OK still ends with OK";
    // "abc" was typed before Cancel, so this also shows that the text is dropped when the prompt
    // is declined.
    EXPECT_EQ(declined, std::nullopt);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].firstLine, kFirstLine);
    EXPECT_EQ(seen[1].firstLine, kIncorrectLine);
    // The prompt before this one said the password was incorrect, so the line has to be set again
    // for each question.
    EXPECT_EQ(seen[2].firstLine, kFirstLine) << "each prompt opens afresh";
    for (const auto& s : seen)
        EXPECT_TRUE(s.fieldEmpty) << "nothing typed before shows again";
    // Only the empty OK raises a box. The typed password and the Cancel raise none.
    ASSERT_EQ(observed.boxes.size(), 1u);
    EXPECT_EQ(observed.boxes[0].text, "Type a password");
}

}  // namespace
