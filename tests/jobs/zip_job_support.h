// SPDX-License-Identifier: GPL-3.0-or-later
// Running the ZIP jobs on a worker without a window, and making archives with real tools.
#pragma once

#include "ArchiveWorker.h"
#include "TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>

namespace jobtest {

namespace fs = std::filesystem;

inline std::unique_ptr<CArchiveWorker> Extract(const fs::path& archive, const std::string& password = "")
{
    auto worker = std::make_unique<CArchiveWorker>();
    worker->m_password = password;
    worker->ExtractZip(archive.string());
    return worker;
}

inline std::unique_ptr<CArchiveWorker> Create(const fs::path& source, bool isFile)
{
    auto worker = std::make_unique<CArchiveWorker>();
    worker->CreateZip(isFile ? 1 : 0, source.string());
    return worker;
}

// Runs a Python snippet with zipfile imported and the archive path as `out`.
inline void PythonZip(const fs::path& archive, const std::string& body)
{
    std::string script = "import zipfile, sys\nout = sys.argv[1]\n" + body;
    testsupport::TempDir tmp;
    testsupport::WriteFileBytes(tmp / "make.py", script);
    std::string output;
    int rc = testsupport::Run("python3 " + testsupport::ShellQuote((tmp / "make.py").string()) + " " + testsupport::ShellQuote(archive.string()), &output);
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

}  // namespace jobtest
