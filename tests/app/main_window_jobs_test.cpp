// SPDX-License-Identifier: GPL-3.0-or-later
// The three picture buttons, driven as a user would: each picks through the
// picker kind of the session, runs its job in a progress window, and reports.
#include "AppTestSupport.h"

#include "MainWindow.h"

#include <QPushButton>

#include <filesystem>

using namespace apptest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// Clicks each of the three picture buttons in a running main window and checks what the click led
// to. A ScriptedPicker stands in for the user's choice and an Observed collects the message boxes,
// the launches and the job as it stood at a box. Both are created before the window runs, and
// their records are read once it has closed. The parameterized test takes its expectations from
// kJobs and runs each row with both picker styles, while the plain tests cover empty picks, a
// refused file type, the remembered folder and the owner of the pickers.
void ClickButton(MainWindow& dlg, const char* objectName)
{
    auto* button = dlg.findChild<QPushButton*>(objectName);
    // A fatal assertion returns from this helper only. It stops the null dereference below, but
    // the caller carries on after a missing button.
    ASSERT_NE(button, nullptr) << objectName;
    button->click();
}

// The main window run with one click on a button, in a session with or without the desktop's pickers.
void ClickInMainWindow(const char* objectName, bool modernPickers)
{
    // Declared before the window, so it is destroyed after it and spans the window's construction,
    // run and destruction.
    Watchdog watchdog;
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        // The style has to be set before the click, because the click is what opens the picker.
        dlg.SetPickers(modernPickers ? MainWindow::PickerStyle::Desktop : MainWindow::PickerStyle::Toolkit);
        ClickButton(dlg, objectName);
    });
}

// One text file at the top and a larger binary one level down, so a job that skipped subfolders
// would be noticed.
void MakeSourceTree(const fs::path& folder)
{
    fs::create_directories(folder / "inner");
    testsupport::WriteFileBytes(folder / "a.txt", "alpha\n");
    // The unpack check builds its expected bytes with a second MakeData(70000, 7), so both
    // arguments must stay the same in both places.
    testsupport::WriteFileBytes(folder / "inner" / "b.bin", testsupport::MakeData(70000, 7));
}

// What unzip lists in an archive, one name a line.
std::string UnzipListing(const fs::path& archive)
{
    std::string out;
    // A non-fatal check, since the fatal kind cannot be used in a function that returns a value.
    // After a failure the caller still gets whatever was printed.
    EXPECT_EQ(testsupport::Run("unzip -Z1 " + testsupport::ShellQuote(archive.string()), &out), 0) << out;
    return out;
}

// Lets a launch of a folder match with or without its final slash: "open: /t/sample/" becomes
// "open: /t/sample". One slash at most is removed.
std::string WithoutTrailingSlash(std::string s)
{
    // The empty test comes first because back() on an empty string is undefined.
    if (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

// What one button should ask for and what should come of it. createZip and sourceIsFile together
// choose the case: 0 and -1 unpack, 1 and 1 pack a file, 1 and 0 pack a folder.
struct JobRow {
    const char* name;
    const char* button;
    platform::PickerKind modernKind, olderKind;
    const char* modernTitle;
    // Strings rather than literals, because the unpack row joins the result of UnpackPatterns()
    // onto its text. A request with no filter at all reads "|", an empty name and an empty
    // pattern.
    std::string modernFilter, olderFilter;  // name|pattern as the request carries them
    int createZip;
    // Looked at only when createZip is 1, so the unpack row's -1 is never tested.
    int sourceIsFile;
    const char* windowTitle;
};

// The test parameter is an index into this table, so a new row also needs the Range(0, 3) below
// widened. The two unpack filters differ in capitals and in a closing semicolon, and are compared
// exactly.
const JobRow kJobs[] = {
    {"unpack", "unpackButton", platform::PickerKind::ModernFile, platform::PickerKind::OlderFile,
        "Select a ZIP or RAR file to unpack",
        "ZIP and RAR files|*.zip;*.rar;|All supported archives|" + UnpackPatterns(),
        "Zip and rar files|*.zip;*.rar|All supported archives|" + UnpackPatterns(), 0, -1, "Unpacking"},
    {"zip a file", "zipFileButton", platform::PickerKind::ModernFile, platform::PickerKind::OlderFile,
        "Select a file to compress into a zip file", "All files|*.*", "All files|*.*", 1, 1, "Creating ZIP file"},
    {"zip a folder", "zipFolderButton", platform::PickerKind::ModernFolder, platform::PickerKind::OlderFolder,
        "Select a folder to compress into a zip file", "|", "|", 1, 0, "Creating ZIP file"},
};

// The parameter is a row of kJobs and whether the modern pickers are used. These tests run under
// the prefix AllButtons/, which keeps them apart from the plain ButtonJobs tests further down.
class ButtonJobs : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(ButtonJobs, PickedPathRunsTheRightJobAndReports)
{
    const JobRow& row = kJobs[std::get<0>(GetParam())];
    const bool modern = std::get<1>(GetParam());
    SKIP_WITHOUT_TOOL("zip");
    SKIP_WITHOUT_TOOL("unzip");

    TempDir tmp;
    fs::path picked;
    if (row.createZip == 0) {
        MakeSourceTree(tmp / "src" / "content");
        std::string out;
        // zip runs inside src so that the entries are named content/... and not by their full
        // path. The archive lands one level up, beside src.
        ASSERT_EQ(testsupport::Run("cd " + testsupport::ShellQuote((tmp / "src").string()) +
                          " && zip -q -r ../sample.zip content",
                      &out),
            0)
            << out;
        picked = tmp / "sample.zip";
    } else if (row.sourceIsFile == 1) {
        testsupport::WriteFileBytes(tmp / "notes.txt", testsupport::MakeData(50000, 3));
        picked = tmp / "notes.txt";
    } else {
        MakeSourceTree(tmp / "folder");
        picked = tmp / "folder";
    }

    Observed observed;
    ScriptedPicker picker({picked.string()});
    ClickInMainWindow(row.button, modern);

    // The picker asked for the right thing.
    ASSERT_EQ(picker.requests.size(), 1u);
    const platform::PickRequest& request = picker.requests[0];
    EXPECT_EQ(request.kind, modern ? row.modernKind : row.olderKind);
    // Puts the request into the form used by the table. The second name and pattern are added only
    // when there is a second name, so a folder request comes out as "|".
    std::string filter = request.filterName + "|" + request.filterPattern;
    if (!request.moreName.empty())
        filter += "|" + request.moreName + "|" + request.morePattern;
    // olderKind serves here only to recognise the folder row, so this branch is taken with the
    // modern picker as well.
    if (row.olderKind == platform::PickerKind::OlderFolder) {
        EXPECT_EQ(request.title, row.modernTitle) << "both folder pickers carry the title";
        EXPECT_EQ(filter, "|");
    } else {
        EXPECT_EQ(request.title, modern ? row.modernTitle : "") << "the older file dialog keeps its own title";
        EXPECT_EQ(filter, modern ? row.modernFilter : row.olderFilter);
    }

    // The progress window ran the job with the fields the button gave it, and said it went well.
    ASSERT_EQ(observed.boxes.size(), 1u);
    EXPECT_EQ(observed.boxes[0].text, "Completed successfully");
    EXPECT_EQ(observed.boxes[0].icon, platform::MessageIcon::Information);
    ASSERT_EQ(observed.jobsAtBox.size(), 1u);
    // A reference into the recorded list, which is why the size is asserted before it is taken.
    const auto& job = observed.jobsAtBox[0];
    EXPECT_EQ(job.path, picked.string());
    // Tested in the same order as the set-up above: createZip first, sourceIsFile only for the
    // packing jobs.
    EXPECT_EQ(job.kind,
        row.createZip == 0          ? JobKind::UnpackZip
            : row.sourceIsFile == 1 ? JobKind::PackFile
                                    : JobKind::PackFolder);
    EXPECT_EQ(job.title, row.windowTitle);
    // The label is the last part of the path alone, such as notes.txt, while the job's path is the
    // full one.
    EXPECT_EQ(job.itemLabel, picked.filename().string());
    EXPECT_EQ(job.progress, 100);

    // And the result is really there, and shown in the file manager.
    ASSERT_EQ(observed.launches.size(), 1u);
    if (row.createZip == 0) {
        // Unpacking opens the new folder, named after the archive: sample.zip gives sample. The
        // archive's own content folder is kept inside it.
        EXPECT_EQ(WithoutTrailingSlash(observed.launches[0]), "open: " + (tmp / "sample").string());
        EXPECT_EQ(testsupport::ReadFileBytes(tmp / "sample" / "content" / "a.txt"), "alpha\n");
        EXPECT_EQ(testsupport::ReadFileBytes(tmp / "sample" / "content" / "inner" / "b.bin"),
            testsupport::MakeData(70000, 7));
    } else if (row.sourceIsFile == 1) {
        // Packing selects the new archive instead of opening it. The name swaps the extension, so
        // notes.txt gives notes.zip.
        EXPECT_EQ(observed.launches[0], "select: " + (tmp / "notes.zip").string());
        // One entry with no folder in front of it, so the whole listing can be compared. The
        // folder case searches for names instead, which leaves the order and any folder entries
        // open.
        EXPECT_EQ(UnzipListing(tmp / "notes.zip"), "notes.txt\n");
        // unzip -t reads every entry and checks it against its stored checksum. An exit code of 0
        // means no errors were found.
        EXPECT_EQ(testsupport::Run("unzip -tq " + testsupport::ShellQuote((tmp / "notes.zip").string())), 0);
    } else {
        EXPECT_EQ(observed.launches[0], "select: " + (tmp / "folder.zip").string());
        std::string listing = UnzipListing(tmp / "folder.zip");
        EXPECT_NE(listing.find("folder/a.txt"), std::string::npos) << listing;
        EXPECT_NE(listing.find("folder/inner/b.bin"), std::string::npos) << listing;
        EXPECT_EQ(testsupport::Run("unzip -tq " + testsupport::ShellQuote((tmp / "folder.zip").string())), 0);
    }
}

// Three rows times two picker styles make six tests.
INSTANTIATE_TEST_SUITE_P(AllButtons, ButtonJobs, ::testing::Combine(::testing::Range(0, 3), ::testing::Bool()),
    [](const auto& paramInfo) {
        // A test name may hold only letters, digits and underscores, and must be unique. "zip a
        // file" with the modern pickers becomes zip_a_file_modern.
        std::string name = kJobs[std::get<0>(paramInfo.param)].name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name + (std::get<1>(paramInfo.param) ? "_modern" : "_older");
    });

struct EmptyPickRow {
    const char* button;
    const char* message;
};

// An empty scripted answer stands for a picker closed without a choice. Each button should then
// show one error box in its own wording, under both picker styles.
TEST(ButtonJobs, NothingPickedSaysSoAndRunsNothing)
{
    const EmptyPickRow rows[] = {
        {"unpackButton", "No file selected"},
        {"zipFileButton", "No file selected"},
        {"zipFolderButton", "No folder selected"},
    };
    for (bool modern : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.button) + (modern ? " modern" : " older"));
            // Made anew for each pass, so the counts below belong to a single click.
            Observed observed;
            ScriptedPicker picker({""});
            ClickInMainWindow(row.button, modern);
            EXPECT_EQ(picker.requests.size(), 1u);
            ASSERT_EQ(observed.boxes.size(), 1u);
            EXPECT_EQ(observed.boxes[0].text, row.message);
            EXPECT_EQ(observed.boxes[0].icon, platform::MessageIcon::Error);
            EXPECT_TRUE(observed.jobsAtBox.empty()) << "no progress window was opened";
            EXPECT_TRUE(observed.launches.empty());
        }
    }
}

// The picker hands over a .txt file, and the unpack button must answer with one error box and
// launch nothing.
TEST(ButtonJobs, UnpackButtonRefusesAFileOfAnotherType)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "letter.txt", "not an archive");
    Observed observed;
    ScriptedPicker picker({(tmp / "letter.txt").string()});
    ClickInMainWindow("unpackButton", false);
    ASSERT_EQ(observed.boxes.size(), 1u);
    EXPECT_EQ(observed.boxes[0].text, "Wrong type of file");
    EXPECT_EQ(observed.boxes[0].icon, platform::MessageIcon::Error);
    EXPECT_TRUE(observed.launches.empty());
    // The exact listing shows that the picked file is still there and that no output folder was
    // left beside it.
    EXPECT_EQ(testsupport::ListTree(tmp.path()), std::vector<std::string>{"letter.txt"});
}

// Follows the remembered folder through five clicks. The browser opens at nothing, then first,
// then nothing after the cancel, then second. The fourth pick makes it first again, and the modern
// picker leaves that alone.
TEST(ButtonJobs, OlderFolderBrowserStartsAtTheFolderChosenLast)
{
    TempDir tmp;
    MakeSourceTree(tmp / "first");
    MakeSourceTree(tmp / "second");
    Observed observed;
    // Chosen, cancelled, chosen again, then once more through the modern picker.
    ScriptedPicker picker({(tmp / "first").string(), "", (tmp / "second").string(), (tmp / "first").string(), ""});
    MainWindow dlg;
    Watchdog watchdog;
    RunMainWindow(dlg, [&] {
        dlg.SetPickers(MainWindow::PickerStyle::Toolkit);
        EXPECT_TRUE(dlg.LastPickedFolder().empty());
        // These three clicks use up first, the cancel and second. The click after the loop picks
        // first again.
        for (int i = 0; i < 3; ++i)
            ClickButton(dlg, "zipFolderButton");
        ClickButton(dlg, "zipFolderButton");
        // The desktop's picker neither uses nor changes the remembered folder.
        dlg.SetPickers(MainWindow::PickerStyle::Desktop);
        ClickButton(dlg, "zipFolderButton");
        // Checked after the modern picker was cancelled: in the older browser a cancel empties the
        // starting folder, here it must not.
        EXPECT_EQ(dlg.LastPickedFolder(), (tmp / "first").string());
    });
    ASSERT_EQ(picker.requests.size(), 5u);
    EXPECT_EQ(picker.requests[0].initialFolder, "") << "nothing chosen yet in this run";
    EXPECT_EQ(picker.requests[1].initialFolder, (tmp / "first").string());
    EXPECT_EQ(picker.requests[2].initialFolder, "") << "a cancelled browse preselects nothing";
    EXPECT_EQ(picker.requests[3].initialFolder, (tmp / "second").string());
    EXPECT_EQ(picker.requests[4].kind, platform::PickerKind::ModernFolder);
    EXPECT_EQ(picker.requests[4].initialFolder, "");
    EXPECT_TRUE(fs::exists(tmp / "first.zip"));
    EXPECT_TRUE(fs::exists(tmp / "second.zip"));
}

TEST(ButtonJobs, TheMainWindowOwnsThePickers)
{
    Observed observed;
    // One empty answer for each of the six clicks, so no job starts and each click ends at its
    // message.
    ScriptedPicker picker({"", "", "", "", "", ""});
    MainWindow dlg;
    RunMainWindow(dlg, [&] {
        for (int modern : {1, 0}) {
            dlg.SetPickers(modern ? MainWindow::PickerStyle::Desktop : MainWindow::PickerStyle::Toolkit);
            for (const char* button : {"unpackButton", "zipFileButton", "zipFolderButton"})
                ClickButton(dlg, button);
        }
    });
    // Confirms that each click reached a picker. Without it the loop below would pass on an empty
    // list.
    ASSERT_EQ(picker.requests.size(), 6u);
    for (const auto& request : picker.requests)
        EXPECT_EQ(request.owner, &dlg);
}

}  // namespace
