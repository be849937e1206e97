// SPDX-License-Identifier: GPL-3.0-or-later
// The real program started as a shell or a file manager starts it: what it
// prints and its exit status without any display, and its jobs one after
// another under a virtual X server, where each box is answered with Enter.
#include "TestSupport.h"

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

const std::string kProgram = std::string(STAVEMERE_BINARY_DIR) + "/bin/stavemere";

struct Printed {
    int status = -1;
    std::string out;
    std::string err;
};

// With no display of any kind: the answers must not need one.
Printed RunWithoutDisplay(const std::string& args)
{
    TempDir tmp;
    Printed p;
    p.status = testsupport::Run("{ env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + ShellQuote(kProgram) + " " +
        args + " >" + ShellQuote((tmp / "out").string()) + " 2>" + ShellQuote((tmp / "err").string()) + "; }");
    p.out = testsupport::ReadFileBytes(tmp / "out");
    p.err = testsupport::ReadFileBytes(tmp / "err");
    return p;
}

// Runs the program in folder under a virtual X server and presses Enter in
// every box (the boxes are the windows titled just "Stavemere") and Escape
// in every password prompt, declining it, until it ends. The file manager is a stand-in xdg-open that notes what it was
// asked to open, one address a line; no session bus is reachable, so it is used.
struct Session {
    int status = -1;
    std::vector<std::string> opened;
    std::string output;
};

Session RunUnderX(const fs::path& folder, const std::string& args)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "bin/xdg-open",
        "#!/bin/sh\necho \"$1\" >> " + ShellQuote((tmp / "opened").string()) + "\n");
    fs::permissions(tmp / "bin/xdg-open", fs::perms::owner_all);
    // The X server picks a free display itself and names it once it accepts
    // connections (-displayfd), so parallel tests cannot race for a number.
    const std::string shown = ShellQuote((tmp / "x-display").string());
    const std::string serverLog = ShellQuote((tmp / "x-server.log").string());
    // -noreset: a server resets whenever its last client leaves (xwininfo, each
    // xdotool call) and refuses connections meanwhile, which the program met.
    testsupport::WriteFileBytes(tmp / "drive.sh",
        "Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>" + shown + " 2>" + serverLog +
            " &\n"
            "xpid=$!\n"
            // Waited for: a server still shutting down removes its socket by
            // name, which the next row's server may have taken by then.
            "trap 'kill $xpid 2>/dev/null; wait $xpid 2>/dev/null' EXIT\n"
            "while [ ! -s " +
            shown +
            " ]; do\n"
            "    kill -0 $xpid 2>/dev/null || { cat " +
            serverLog +
            "; exit 97; }\n"
            "    sleep 0.05\n"
            "done\n"
            "export DISPLAY=:$(cat " +
            shown +
            ")\n"
            // Named, the server is asked until it answers before the program starts.
            "tries=0\n"
            "until xwininfo -root >/dev/null 2>&1 || [ $tries -ge 200 ]; do tries=$((tries + 1)); sleep 0.05; done\n"
            "\"$@\" &\n"
            "pid=$!\n"
            "while kill -0 $pid 2>/dev/null; do\n"
            "    for id in $(xdotool search --onlyvisible --name '^Stavemere$' 2>/dev/null); do\n"
            "        xdotool key --window \"$id\" Return 2>/dev/null\n"
            "    done\n"
            "    for id in $(xdotool search --onlyvisible --name '^Password required$' 2>/dev/null); do\n"
            "        xdotool key --window \"$id\" Escape 2>/dev/null\n"
            "    done\n"
            "    sleep 0.2\n"
            "done\n"
            "wait $pid\n");
    const std::string command = "cd " + ShellQuote(folder.string()) +
        " && env PATH=" + ShellQuote((tmp / "bin").string()) + ":\"$PATH\"" +
        " QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=" + ShellQuote((tmp / "no-bus").string()) +
        " XDG_CONFIG_HOME=" + ShellQuote((tmp / "config").string()) + " timeout 120 sh " +
        ShellQuote((tmp / "drive.sh").string()) + " " + ShellQuote(kProgram) + " " + args;
    Session s;
    s.status = testsupport::Run(command, &s.output);
    std::istringstream lines(fs::exists(tmp / "opened") ? testsupport::ReadFileBytes(tmp / "opened") : "");
    for (std::string line; std::getline(lines, line);)
        s.opened.push_back(line);
    return s;
}

std::string FileUrl(const fs::path& p)
{
    return "file://" + p.string();
}

void MakeZip(const fs::path& folder, const std::string& name)
{
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(folder.string()) + " && zip -q -r " + ShellQuote(name) + " content"),
        0);
}

}  // namespace

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutAWindow)
{
    struct Row {
        const char* args;
        const char* expected;
    };
    const Row rows[] = {
        {"--help", "Usage: stavemere [--] [ARCHIVE...]\n"},
        {"-h", "Usage: stavemere [--] [ARCHIVE...]\n"},
        {"--version", "Stavemere 1.0\n"},
        {"-v", "Stavemere 1.0\n"},
    };
    for (const Row& row : rows) {
        Printed p = RunWithoutDisplay(row.args);
        EXPECT_EQ(p.status, 0) << row.args << ": " << p.err;
        EXPECT_EQ(p.out.rfind(row.expected, 0), 0u) << row.args << " printed:\n" << p.out;
        EXPECT_EQ(p.err, "") << row.args;
    }
    Printed help = RunWithoutDisplay("--help");
    for (const char* option : {"--zip", "--version", "--help", "--"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST(CommandLine, UnknownOptionsPrintTheUsageToStandardErrorAndEndWithTwo)
{
    for (const char* args : {"--frobnicate", "-x", "--zip=yes a", "a.zip --nonsense"}) {
        Printed p = RunWithoutDisplay(args);
        EXPECT_EQ(p.status, 2) << args;
        EXPECT_EQ(p.out, "") << args;
        EXPECT_NE(p.err.find("Usage: stavemere"), std::string::npos) << args << ":\n" << p.err;
    }
    EXPECT_NE(RunWithoutDisplay("--frobnicate").err.find("frobnicate"), std::string::npos) << "the mistake is named";
}

TEST(CommandLine, SeveralArchivesAreUnpackedOneAfterAnotherInOneRun)
{
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/a.txt", "alpha");
    MakeZip(tmp.path(), "first.zip");
    fs::copy_file(tmp / "first.zip", tmp / "--help.zip");
    testsupport::WriteFileBytes(tmp / "broken.zip", "not an archive at all");
    // The broken archive's error ends only its own job; after "--" a name may begin with "-".
    Session s = RunUnderX(tmp.path(), "first.zip broken.zip -- --help.zip");
    EXPECT_EQ(s.status, 1) << "one job failed\n" << s.output;
    EXPECT_EQ(s.opened, (std::vector<std::string>{FileUrl(tmp / "first/"), FileUrl(tmp / "--help/")})) << s.output;
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "first/content/a.txt"), "alpha");
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "--help/content/a.txt"), "alpha");
}

TEST(CommandLine, ZipOptionPacksAFileAndAFolderBesideThemselves)
{
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "content/inner/a.txt", "alpha");
    testsupport::WriteFileBytes(tmp / "report.txt", "figures");
    Session s = RunUnderX(tmp.path(), "--zip content report.txt");
    EXPECT_EQ(s.status, 0) << s.output;
    // Each new archive is shown in its folder.
    EXPECT_EQ(s.opened, (std::vector<std::string>(2, FileUrl(tmp.path())))) << s.output;
    std::string listing;
    ASSERT_EQ(testsupport::Run("unzip -Z1 " + ShellQuote((tmp / "content.zip").string()), &listing), 0) << listing;
    EXPECT_NE(listing.find("inner/a.txt"), std::string::npos) << listing;
    ASSERT_EQ(testsupport::Run("unzip -p " + ShellQuote((tmp / "report.zip").string()) + " report.txt", &listing), 0);
    EXPECT_EQ(listing, "figures");
}

namespace {
struct StatusRow {
    const char* args;
    int status;
};

// Each row in a folder of its own holding two good archives, a broken one, a
// protected one, a text file and a folder; every password prompt is declined.
void ExpectExitStatuses(const std::vector<StatusRow>& rows)
{
    for (const StatusRow& row : rows) {
        SCOPED_TRACE(row.args);
        TempDir tmp;
        testsupport::WriteFileBytes(tmp / "content/a.txt", "alpha");
        MakeZip(tmp.path(), "good.zip");
        MakeZip(tmp.path(), "second.zip");
        ASSERT_EQ(testsupport::Run(
                      "cd " + ShellQuote(tmp.path().string()) + " && zip -q -r -P secret locked.zip content"),
            0);
        testsupport::WriteFileBytes(tmp / "broken.zip", "not an archive at all");
        testsupport::WriteFileBytes(tmp / "notes.txt", "remember the milk");
        Session s = RunUnderX(tmp.path(), row.args);
        EXPECT_EQ(s.status, row.status) << s.output;
        EXPECT_FALSE(fs::exists(tmp / "locked/content/a.txt")) << "a declined prompt unpacks nothing";
        if (row.status == 2) {
            EXPECT_FALSE(fs::exists(tmp / "good")) << "a mistaken command line runs no job";
        }
    }
}
}  // namespace

TEST(CommandLine, ExitStatusOfOnePathSaysWhetherItsJobCompleted)
{
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    ExpectExitStatuses({
        {"good.zip", 0},
        {"broken.zip", 1},
        {"locked.zip", 1},  // its password prompt declined: the job is cancelled
        {"notes.txt", 1},  // "Wrong type of file"
        {"gone.zip", 1},
        {"--zip content", 0},
        {"--zip gone", 1},
        {"--frobnicate good.zip", 2},
    });
}

TEST(CommandLine, ExitStatusOfSeveralPathsIsOneWhenAnyJobDidNotComplete)
{
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    ExpectExitStatuses({
        {"good.zip second.zip", 0},
        // Wherever the failure comes, later successes do not hide it.
        {"broken.zip good.zip", 1},
        {"good.zip locked.zip second.zip", 1},
        {"good.zip second.zip notes.txt", 1},
        {"--zip content notes.txt", 0},
        {"--zip content gone notes.txt", 1},
        // A mistaken command line runs no job at all.
        {"good.zip second.zip -x", 2},
    });
}
