// SPDX-License-Identifier: GPL-3.0-or-later
// Every line the jobs and libraries can make has a template in the catalogue,
// so no line stays English in a translated box; untranslated, a line comes
// back as it was made.
#include "ArchiveTexts.h"
#include "FreeSpaceCheck.h"
#include "JobLines.h"
#include "JobTexts.h"
#include "RarMessages.h"
#include "ShownNames.h"
#include "ZipResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool HasTemplate(const std::string& text)
{
    const auto templates = JobLineTemplates();
    return std::any_of(templates.begin(), templates.end(), [&](const char* t) { return text == t; });
}

// Each line as the libraries and jobs spell it, with %1 where a name follows.
std::vector<std::string> EveryLineTemplate()
{
    std::vector<std::string> lines;
    for (const ZipResultText& row : ZipResultTexts()) {
        for (const char* text : {row.unpackLine, row.description})
            if (text)
                lines.emplace_back(text);
    }
    for (const RarCodeRow& row : RarCodeTable()) {
        for (const char* text : {row.open, row.entry, row.listWalk, row.extractWalk})
            if (text)
                lines.emplace_back(text);
    }
    for (const char* text :
        {ziptext::kUnsafePath, rartext::kFileMissing, archivetext::kUnsafePath, archivetext::kDamagedAt,
            archivetext::kHardLinkSkipped, archivetext::kDeviceSkipped, archivetext::kFifoSkipped,
            archivetext::kSocketSkipped, archivetext::kCreateFailed, archivetext::kWriteFailed})
        lines.push_back(std::string(text) + "%1");
    for (const char* text : {rartext::kNoMemory, rartext::kEndedEarly, rartext::kNoEngine, archivetext::kNot7z,
             archivetext::kNotTar, archivetext::kNotCompressed, archivetext::kEncrypted, archivetext::kDamaged,
             archivetext::kDamagedFile, archivetext::kNoMemory, jobtext::kWrongType, FreeSpaceBudget::kLine})
        lines.emplace_back(text);
    lines.push_back(std::string(jobtext::kCouldNotFind) + "\"%1\"");
    lines.push_back(std::string("%1") + rartext::kWrongPasswordHint);
    lines.emplace_back("Unable to create the folder \"%1\"");
    return lines;
}

TEST(JobLines, EveryLineOfTheLibrariesAndJobsHasATemplate)
{
    for (const std::string& line : EveryLineTemplate())
        EXPECT_TRUE(HasTemplate(line)) << "no template for: " << line;
}

TEST(JobLines, WithoutACatalogueALineComesBackAsMade)
{
    const std::string lines[] = {
        "Zipfile is corrupt or not a zipfile",
        std::string(ziptext::kUnsafePath) + entrynames::ShownName("../../etc/%1 passwd"),
        jobtext::CouldNotFindLine("/home/u/Movie \"1\".rar"),
        "vol: 1.rar: CRC error (wrong password?)",
        "Unable to write a %E b to the hard disk drive.",
        "big.bin: needs 4096 MB of memory to unpack",
        "",
        "No job gives this line",
    };
    for (const std::string& line : lines)
        EXPECT_EQ(TranslatedJobLine(line).toStdString(), line);
}

// A name may end with the password hint, even thousands of times over: it is
// never taken for a wrapped line within a wrapped line, which would copy the
// whole line once for each, in time and memory that grow with its square.
TEST(JobLines, ANameEndingWithThePasswordHintIsJustAName)
{
    std::string name = "x";
    for (int i = 0; i < 20000; ++i)
        name += rartext::kWrongPasswordHint;
    for (const char* text : {archivetext::kFifoSkipped, archivetext::kCreateFailed, rartext::kFileMissing}) {
        const std::string line = text + name;
        EXPECT_EQ(TranslatedJobLine(line).toStdString(), line);
    }
}

}  // namespace
