// SPDX-License-Identifier: GPL-3.0-or-later
// The error box's text: the job's lines, and behind the details button each
// failed entry with its cause, or the one line for an archive that could not
// be read at all.
#include "ErrorBoxText.h"
#include "ShownNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

JobOutcome Failed(std::vector<std::string> lines, std::vector<FailedEntry> entries = {}, bool unreadable = false)
{
    JobOutcome outcome;
    outcome.kind = JobOutcome::Kind::Failed;
    outcome.lines = std::move(lines);
    outcome.failedEntries = std::move(entries);
    outcome.archiveUnreadable = unreadable;
    return outcome;
}

std::vector<std::string> Numbered(const std::string& prefix, std::size_t count)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i)
        lines.push_back(prefix + std::to_string(i));
    return lines;
}

TEST(ErrorBoxText, EachCauseReadsAsItsEntryAndWhy)
{
    const struct {
        FailedEntry entry;
        const char* line;
    } rows[] = {
        {{"a.txt", EntryProblem::WrongPassword, {}}, "a.txt: wrong password"},
        {{"a.txt", EntryProblem::DamagedData, {}}, "a.txt: damaged data"},
        {{"old.txt", EntryProblem::UnsupportedMethod, "Implode"}, "old.txt: unsupported method Implode"},
        {{"a.txt", EntryProblem::UnsupportedEncryption, {}}, "a.txt: unsupported encryption"},
        {{"big.iso", EntryProblem::NoDiskSpace, {}}, "big.iso: not enough disk space"},
        {{"a/b", EntryProblem::NotWritten, {}}, "a/b: could not be written"},
        {{"../../x", EntryProblem::UnsafeName, {}}, "../../x: unsafe name refused"},
        {{"l", EntryProblem::LinkRefused, {}}, "l: link refused"},
        {{"movie.mkv", EntryProblem::MissingVolume, {}}, "movie.mkv: missing volume"},
        // Names are shown as in a line: a line end or a placeholder in one stays harmless.
        {{"two\nlines %2", EntryProblem::DamagedData, {}}, "" /* filled below */},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry.name);
        const ErrorBoxText box = ErrorBoxTextFor(Failed({"the line"}, {row.entry}));
        EXPECT_EQ(box.shown, "the line\n");
        const std::string expected = *row.line ? row.line : entrynames::ShownName(row.entry.name) + ": damaged data";
        EXPECT_EQ(box.details, expected + "\n");
    }
}

TEST(ErrorBoxText, ListsAreCutWithACountOfTheRest)
{
    std::vector<FailedEntry> entries;
    for (const std::string& name : Numbered("f", 1003))
        entries.push_back({name, EntryProblem::DamagedData, {}});
    const ErrorBoxText box = ErrorBoxTextFor(Failed(Numbered("line ", 25), entries));

    std::string shown;
    for (const std::string& line : Numbered("line ", 20))
        shown += line + "\n";
    EXPECT_EQ(box.shown, shown + "\u2026 and 5 more\n");

    const std::string tail = "f999: damaged data\n\u2026 and 3 more\n";
    EXPECT_EQ(box.details.substr(0, 19), "f0: damaged data\nf1");
    ASSERT_GE(box.details.size(), tail.size());
    EXPECT_EQ(box.details.substr(box.details.size() - tail.size()), tail);
    EXPECT_EQ(std::count(box.details.begin(), box.details.end(), '\n'), 1001);
}

TEST(ErrorBoxText, DetailsWithoutFailedEntries)
{
    // No one entry to blame: the archive itself.
    EXPECT_EQ(ErrorBoxTextFor(Failed({"Zipfile is corrupt or not a zipfile"}, {}, true)).details,
        "The archive as a whole could not be read.\n");
    // Entries named win over the whole-archive line.
    EXPECT_EQ(ErrorBoxTextFor(Failed({"x"}, {{"a", EntryProblem::MissingVolume, {}}}, true)).details,
        "a: missing volume\n");
    // Otherwise, as before: every line once not all are shown, else nothing more.
    EXPECT_EQ(ErrorBoxTextFor(Failed({"one", "two"})).details, "");
    const ErrorBoxText many = ErrorBoxTextFor(Failed(Numbered("l", 21)));
    EXPECT_EQ(std::count(many.details.begin(), many.details.end(), '\n'), 21);
}

}  // namespace
