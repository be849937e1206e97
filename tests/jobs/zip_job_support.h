// SPDX-License-Identifier: GPL-3.0-or-later
// Running the ZIP jobs without a window, and making archives with real tools.
#pragma once

#include "JobTestSupport.h"
#include "Jobs.h"
#include "TestSupport.h"

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace jobtest {

namespace fs = std::filesystem;

// Unpacks the archive; the password (if any) answers the first prompt.
inline FinishedJob Extract(const fs::path& archive, const std::string& password = "", ProgressObserver observer = {},
    bool readAhead = false)
{
    return Finish([&](JobContext& context) { return UnpackZip(archive.string(), context, Settings(readAhead)); },
        Answers(password), std::move(observer));
}

inline FinishedJob Create(const fs::path& source, bool isFile, ProgressObserver observer = {})
{
    return Finish(
        [&](JobContext& context) {
            return PackZip(source.string(), isFile ? PackSource::File : PackSource::Folder, context);
        },
        {}, std::move(observer));
}

// Runs a Python snippet with zipfile imported and the archive path as `out`.
inline void PythonZip(const fs::path& archive, const std::string& body)
{
    std::string script = "import zipfile, sys\nout = sys.argv[1]\n" + body;
    testsupport::TempDir tmp;
    testsupport::WriteFileBytes(tmp / "make.py", script);
    std::string output;
    int rc = testsupport::Run("python3 " + testsupport::ShellQuote((tmp / "make.py").string()) + " " +
            testsupport::ShellQuote(archive.string()),
        &output);
    ASSERT_EQ(rc, 0) << output;
}

// Every regular file and folder below a, compared with b byte for byte.
inline void ExpectSameTree(const fs::path& a, const fs::path& b)
{
    EXPECT_EQ(testsupport::ListTree(a), testsupport::ListTree(b));
    for (const auto& rel : testsupport::ListTree(a)) {
        if (!rel.empty() && rel.back() == '/')
            continue;
        EXPECT_EQ(testsupport::ReadFileBytes(a / rel), testsupport::ReadFileBytes(b / rel)) << rel;
    }
}

// Runs body in a forked child, after prepare and, when asked, as the
// unprivileged uid 65534 (CI runs as root, who may read and write anything),
// and returns the lines body gave. A child that cannot get ready, or that does
// not end by itself within 20 s, fails the test.
inline std::vector<std::string> LinesFromChild(const std::function<std::vector<std::string>()>& body, bool asNobody,
    const std::function<bool()>& prepare = {})
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::alarm(20);
        bool ready = !prepare || prepare();
        if (asNobody && ::geteuid() == 0)
            ready = ready && ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        std::string report = ready ? "ready\n" : "not ready\n";
        if (ready) {
            for (const auto& line : body())
                report += line + '\n';
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the job did not end by itself";
    std::istringstream lines(report);
    std::string ready;
    std::getline(lines, ready);
    EXPECT_EQ(ready, "ready") << "the child could not drop its rights or set itself up";
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);)
        out.push_back(line);
    return out;
}

// A child's preparation for LinesFromChild: a tmpfs of diskBytes mounted over
// folder, in a mount namespace of its own, so that a disk really fills.
inline std::function<bool()> SmallDisk(const fs::path& folder, std::size_t diskBytes)
{
    return [folder, diskBytes] {
        // Root (as in CI) makes the namespace directly; elsewhere a user namespace gives the right.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        const std::string options = "size=" + std::to_string(diskBytes);
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    };
}

}  // namespace jobtest
