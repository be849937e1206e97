// SPDX-License-Identifier: GPL-3.0-or-later
// The ZIP job names each entry it did not unpack and why, in archive order,
// and tells an archive it could not read at all apart from a failed entry.
#include "JobTestSupport.h"
#include "zip_job_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempDir;

// GoogleTest finds this by argument-dependent lookup when a comparison of entries fails, so it
// stays outside the unnamed namespace below. The cause is printed as its enum number, and the
// method is empty for causes other than an unsupported method.
void PrintTo(const FailedEntry& entry, std::ostream* out)
{
    *out << entry.name << ": cause " << static_cast<int>(entry.problem) << " " << entry.method;
}

namespace {

struct Row {
    const char* label;
    std::string script;  // Python over zipfile writing `out`
    // Compared whole and in order with what the job reports, so a missing, extra or swapped entry
    // fails the row, as does a different method text.
    std::vector<FailedEntry> failed;
};

// Rewrites the method field of every header of the archive written so far.
const std::string kSetMethod = "def set_method(path, method):\n"
                               "    d = bytearray(open(path, 'rb').read())\n"
                               "    for sig, at in ((b'PK\\x03\\x04', 8), (b'PK\\x01\\x02', 10)):\n"
                               "        i = d.find(sig)\n"
                               "        while i >= 0:\n"
                               "            d[i + at:i + at + 2] = method.to_bytes(2, 'little')\n"
                               "            i = d.find(sig, i + 4)\n"
                               "    open(path, 'wb').write(bytes(d))\n";

TEST(FailedEntries, ZipJobNamesEachEntryAndItsCause)
{
    // ZipFile stores data uncompressed unless told otherwise, which lets the first script find its
    // text in the archive: flipping the lowest bit turns the first "bravo" into "cravo" while the
    // recorded CRC stays that of the original. set_method patches offset 8 in local headers and 10
    // in central ones, so both copies of the method agree. In the link row, the upper 16 bits of
    // external_attr hold the Unix mode, and the entry's data is the link's target.
    const Row rows[] = {
        {"damaged data",
            "z = zipfile.ZipFile(out, 'w'); z.writestr('a.txt', 'alpha'); z.writestr('b.txt', 'bravo' * 100); "
            "z.close()\n"
            "d = bytearray(open(out, 'rb').read()); i = d.find(b'bravobravo'); d[i] ^= 1\n"
            "open(out, 'wb').write(bytes(d))\n",
            {{"b.txt", EntryProblem::DamagedData, {}}}},
        {"unsupported method",
            kSetMethod +
                "z = zipfile.ZipFile(out, 'w'); z.writestr('old.txt', 'imploded once'); z.close()\n"
                "set_method(out, 6)\n",
            {{"old.txt", EntryProblem::UnsupportedMethod, "Implode"}}},
        {"unknown method number",
            kSetMethod + "z = zipfile.ZipFile(out, 'w'); z.writestr('new.bin', 'x'); z.close()\nset_method(out, 77)\n",
            {{"new.bin", EntryProblem::UnsupportedMethod, "77"}}},
        // Leading steps up are dropped; one that remains after a name is refused.
        {"unsafe name", "z = zipfile.ZipFile(out, 'w'); z.writestr('a/..', 'x'); z.close()\n",
            {{"a/..", EntryProblem::UnsafeName, {}}}},
        // A refused link costs only itself; the next entry is still unpacked.
        {"link refused",
            "z = zipfile.ZipFile(out, 'w')\n"
            "i = zipfile.ZipInfo('up'); i.create_system = 3; i.external_attr = 0o120777 << 16\n"
            "z.writestr(i, '/etc/passwd'); z.writestr('after.txt', 'still here'); z.close()\n",
            {{"up", EntryProblem::LinkRefused, {}}}},
        {"could not be written",
            "z = zipfile.ZipFile(out, 'w'); z.writestr('a', 'file'); z.writestr('a/b', 'below a file'); z.close()\n",
            {{"a/b", EntryProblem::NotWritten, {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir tmp;
        jobtest::PythonZip(tmp / "x.zip", row.script);
        // The same archive goes through both ways of reading, and the list must come out the same,
        // order included.
        for (bool readAhead : {false, true}) {
            SCOPED_TRACE(readAhead ? "read ahead" : "one thread");
            const jobtest::FinishedJob job = jobtest::Extract(tmp / "x.zip", "", {}, readAhead);
            ASSERT_EQ(job.outcome.kind, JobOutcome::Kind::Failed);
            EXPECT_EQ(job.outcome.failedEntries, row.failed);
            // One bad entry is enough for Failed, so this flag is what separates these cases from
            // an archive that could not be read.
            EXPECT_FALSE(job.outcome.archiveUnreadable);
            // The second pass must start without the first one's output, or it would meet names
            // already taken.
            fs::remove_all(tmp / "x");
        }
    }
}

TEST(FailedEntries, AnArchiveThatCannotBeReadBlamesNoEntry)
{
    TempDir tmp;
    testsupport::WriteFileBytes(tmp / "garbage.zip", "this is no archive at all");
    // The last central header signature, here the only one, becomes PK 00 02. The local header,
    // the data and the end record stay intact, so only the directory is unreadable.
    jobtest::PythonZip(tmp / "crc.zip",
        "z = zipfile.ZipFile(out, 'w'); z.writestr('a.txt', 'alpha'); z.close()\n"
        "d = bytearray(open(out, 'rb').read()); i = d.rfind(b'PK\\x01\\x02'); d[i + 2] = 0\n"
        "open(out, 'wb').write(bytes(d))\n");
    // missing.zip is never created, which covers a path with no file behind it.
    for (const char* name : {"garbage.zip", "crc.zip", "missing.zip"}) {
        SCOPED_TRACE(name);
        const jobtest::FinishedJob job = jobtest::Extract(tmp / name);
        ASSERT_EQ(job.outcome.kind, JobOutcome::Kind::Failed);
        // Even crc.zip, whose local header still names a.txt, must not have that entry blamed.
        EXPECT_TRUE(job.outcome.failedEntries.empty());
        EXPECT_TRUE(job.outcome.archiveUnreadable);
    }
}

}  // namespace
