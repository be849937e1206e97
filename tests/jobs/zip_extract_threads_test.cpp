// SPDX-License-Identifier: GPL-3.0-or-later
// Unpacking a ZIP with the second thread inflating ahead: the same files, times,
// modes, lines and stops as with one thread, and nothing written past a Cancel.
#include "zip_job_support.h"

#include <sys/stat.h>

using namespace jobtest;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

// Empty, small and chunk-sized entries, stored and deflated, folders, executables,
// and in the middle one larger than the read-ahead allowance. The folders the
// files go into have entries of their own (written first), so that every folder's
// time comes from the archive: a folder only implied takes the time of the last
// file made in it, which two runs need not share.
void MakeManyEntries(const fs::path& archive, int from, int to, const char* mode)
{
    PythonZip(archive,
        "import random\n"
        "r = random.Random(7)\n"
        "z = zipfile.ZipFile(out, '" +
            std::string(mode) +
            "')\n"
            "for k in range(5 if " +
            std::to_string(from) +
            " == 0 else 0):\n"
            "    d = zipfile.ZipInfo('d%d/' % k, (2020, 5, 6, 7, 8, 10))\n"
            "    d.external_attr = (0o40755 << 16) | 0x10\n"
            "    z.writestr(d, b'')\n"
            "sizes = [0, 1, 16383, 16384, 16385, 100000]\n"
            "for i in range(" +
            std::to_string(from) + ", " + std::to_string(to) +
            "):\n"
            "    if i % 50 == 7:\n"
            "        d = zipfile.ZipInfo('dir%03d/' % i, (2020, 1, 2, 3, 4, 6))\n"
            "        d.external_attr = (0o40755 << 16) | 0x10\n"
            "        z.writestr(d, b'')\n"
            "        continue\n"
            "    n = (12 << 20) if i == 200 else sizes[i % 6] if i % 3 == 0 else r.randrange(5000)\n"
            "    text = (b'entry %d of many ' % i) * (n // 20 + 1)\n"
            "    data = (r.randbytes(n // 2) + text)[:n] if i % 2 else text[:n]\n"
            "    e = zipfile.ZipInfo('d%d/f%03d.bin' % (i % 5, i), (2021, 3, 4, 5, 6, 2 * (i % 30)))\n"
            "    e.compress_type = zipfile.ZIP_STORED if i % 4 == 1 else zipfile.ZIP_DEFLATED\n"
            "    e.external_attr = (0o100755 if i % 9 == 0 else 0o100644) << 16\n"
            "    z.writestr(e, data)\n"
            "z.close()\n");
}

// Flips one byte of entry 153 (16384 bytes, stored): in its data, or in its local header's CRC.
void Damage(const fs::path& archive, int offsetInData)
{
    PythonZip(archive,
        "z = zipfile.ZipFile(out)\n"
        "e = [i for i in z.infolist() if i.filename.endswith('f153.bin')][0]\n"
        "z.close()\n"
        "b = bytearray(open(out, 'rb').read())\n"
        "h = e.header_offset\n"
        "data = h + 30 + int.from_bytes(b[h + 26:h + 28], 'little') + int.from_bytes(b[h + 28:h + 30], 'little')\n"
        "at = data + " +
            std::to_string(offsetInData) + " if " + std::to_string(offsetInData) +
            " >= 0 else h + 14\n"
            "b[at] ^= 0x5A\n"
            "open(out, 'wb').write(bytes(b))\n");
}

struct Outcome {
    bool stopped, needPassword;
    std::vector<std::string> lines;
    bool operator==(const Outcome&) const = default;
};

Outcome Unpack(const fs::path& archive, bool readAhead, const std::string& password = "")
{
    const auto job = Extract(archive, password, {}, readAhead);
    return {job.outcome.kind != JobOutcome::Kind::Succeeded, job.NeedsPassword(), job.Errors()};
}

// Same names and bytes, and the same modes and modification times. A job
// that stopped early leaves folders it never reached with the time they were
// made, which differs between two runs, so their times are compared only
// after a whole job.
void ExpectSameFiles(const fs::path& a, const fs::path& b, bool wholeJob)
{
    ExpectSameTree(a, b);
    for (const auto& rel : testsupport::ListTree(a)) {
        struct stat sa {
        }, sb{};
        ASSERT_EQ(::stat((a / rel).c_str(), &sa), 0) << rel;
        ASSERT_EQ(::stat((b / rel).c_str(), &sb), 0) << rel;
        EXPECT_EQ(sa.st_mode, sb.st_mode) << rel;
        if (wholeJob || !S_ISDIR(sa.st_mode)) {
            EXPECT_EQ(sa.st_mtim.tv_sec, sb.st_mtim.tv_sec) << rel;
        }
    }
}

// A Cancel once the job has written this many bytes.
ProgressObserver CancelAtBytes(std::int64_t bytes)
{
    return [bytes](UnattendedContext& context, const JobProgress& progress) {
        if (progress.doneBytes >= bytes)
            context.RequestCancel();
    };
}

}  // namespace

TEST(ExtractZipThreads, ManyEntriesComeOutAsWithOneThread)
{
    struct Case {
        const char* what;
        int damageAt;  // -2 none, -1 the local header's CRC, else an offset in the data
        bool linesExpected;
    };
    const Case cases[] = {
        {"sound", -2, false},
        {"damaged data", 40, true},
        {"damaged local header", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        MakeManyEntries(tmp / "one.zip", 0, 400, "w");
        if (c.damageAt != -2)
            Damage(tmp / "one.zip", c.damageAt);
        fs::copy_file(tmp / "one.zip", tmp / "two.zip");
        const Outcome one = Unpack(tmp / "one.zip", false);
        const Outcome two = Unpack(tmp / "two.zip", true);
        EXPECT_EQ(one, two);
        EXPECT_EQ(!one.lines.empty(), c.linesExpected);
        if (!c.linesExpected)
            EXPECT_EQ(testsupport::ListTree(tmp / "one").size(), 400u + 5u);
        else
            EXPECT_TRUE(fs::exists(tmp / "one/d2/f152.bin"));
        ExpectSameFiles(tmp / "one", tmp / "two", !c.linesExpected);
    }
}

// An encrypted entry in the middle: both stop there for the password, and the
// run with it finishes the same.
TEST(ExtractZipThreads, PasswordStopAndRetryAsWithOneThread)
{
    TempDir tmp;
    const std::string t = ShellQuote(tmp.path().string());
    MakeManyEntries(tmp / "one.zip", 0, 120, "w");
    testsupport::WriteFileBytes(tmp / "secret.txt", testsupport::MakeData(30000, 9));
    ASSERT_EQ(testsupport::Run("cd " + t + " && zip -q -P pw one.zip secret.txt"), 0);
    MakeManyEntries(tmp / "one.zip", 120, 240, "a");
    fs::copy_file(tmp / "one.zip", tmp / "two.zip");
    for (const std::string password : {"", "wrong"}) {
        SCOPED_TRACE(password);
        const Outcome one = Unpack(tmp / "one.zip", false, password);
        const Outcome two = Unpack(tmp / "two.zip", true, password);
        EXPECT_TRUE(one.needPassword);
        EXPECT_EQ(one, two);
        EXPECT_FALSE(fs::exists(tmp / "two/secret.txt"));
        EXPECT_FALSE(fs::exists(tmp / "two/d1/f121.bin"));
        ExpectSameFiles(tmp / "one", tmp / "two", false);
    }
    fs::remove_all(tmp / "one");
    fs::remove_all(tmp / "two");
    EXPECT_EQ(Unpack(tmp / "one.zip", false, "pw"), Unpack(tmp / "two.zip", true, "pw"));
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "two/secret.txt"), testsupport::MakeData(30000, 9));
    ExpectSameFiles(tmp / "one", tmp / "two", true);
}

// Cancel given from the progress callback during entry k: entries before k
// stay, k goes as a partial file, and nothing the helper inflated past k is written.
TEST(ExtractZipThreads, CancelAtAnEntryWritesNothingPastIt)
{
    constexpr int kEntries = 50;
    constexpr int kSize = 3000;
    constexpr int kCancelAt = 9;
    TempDir tmp;
    PythonZip(tmp / "c.zip",
        "z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
        "for i in range(" +
            std::to_string(kEntries) +
            "):\n"
            "    z.writestr('f%02d' % i, ((b'%d ' % i) * 2000)[:" +
            std::to_string(kSize) +
            "])\n"
            "z.close()\n");
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead);
        const auto job = Extract(tmp / "c.zip", "", CancelAtBytes(std::int64_t{kCancelAt + 1} * kSize), readAhead);
        EXPECT_TRUE(job.Cancelled());
        EXPECT_TRUE(job.Errors().empty());
        std::vector<std::string> expected;
        for (int i = 0; i < kCancelAt; ++i)
            expected.push_back((i < 10 ? "f0" : "f") + std::to_string(i));
        EXPECT_EQ(testsupport::ListTree(tmp / "c"), expected);
        fs::remove_all(tmp / "c");
    }
}
