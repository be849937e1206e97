// SPDX-License-Identifier: GPL-3.0-or-later
// The compressed RAR 5 fixtures through the whole engine (reader, decoder,
// output) extract to exactly their manifest lines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestUtil.h"
#include "TestSupport.h"

namespace {

using namespace testsupport;

TEST(Rar5Fixtures, CompressedArchivesExtractExactly)
{
    SKIP_WITHOUT_FIXTURES();
    int checked = 0;
    for (const ArchiveRow& row : ReadArchives()) {
        if (row.format != "rar5" || !row.HasFeature("compressed") || row.HasFeature("encrypted-data") ||
            row.HasFeature("encrypted-headers") || row.expect != "ok")
            continue;
        SCOPED_TRACE(row.archive);
        TempDir dest;
        const enginetest::EngineRun run = enginetest::ExtractWithEngine(FixturesDir() / row.archive, dest.path());
        EXPECT_TRUE(run.AllOk()) << "open " << run.openCode << ", end " << run.endCode;
        ExpectTreeMatchesManifest(dest.path(), ManifestFor(row.archive));
        ++checked;
    }
    // rar5-compressed, rar5-solid and the volume set at least.
    EXPECT_GE(checked, 3);
}

}  // namespace
