// SPDX-License-Identifier: GPL-3.0-or-later
// The running free-space cap the unpacking jobs share: what each entry may
// write once the counted sizes are set aside.
#include "FreeSpaceCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One archive entry as the budget sees it: counted goes to StartEntry, then blocks go to Take in
// order.
struct EntryWrites {
    std::int64_t counted;
    std::vector<std::int64_t> blocks;
};

struct Row {
    const char* label;
    std::int64_t freeBytes;
    std::int64_t countedBytes;
    bool shortfall;
    std::vector<EntryWrites> entries;
    // One flat list across the row's entries: {{0, {60}}, {0, {50}}} pairs with {true, false}.
    std::vector<bool> taken;  // per block, in order
};

// Worked case: 100 free less 90 counted leaves a spare of 10. The entry counted at 10 writes 15
// and takes 5 of it; the next writes its own 80, then asks for 6 with 5 left and is refused.
const Row kRows[] = {
    {"counted sizes that fill the disk exactly", 100, 100, false, {{60, {60}}, {40, {40}}}, {true, true}},
    {"counted sizes past the free space", 100, 101, true, {}, {}},
    {"an undeclared size is held to what the counted sizes leave", 100, 60, false, {{60, {60}}, {0, {30, 10, 1}}},
        {true, true, true, false}},
    {"a refused block takes nothing, and a smaller one still fits", 100, 0, false, {{0, {70, 40, 30}}},
        {true, false, true}},
    {"undeclared entries share one spare", 100, 0, false, {{0, {60}}, {0, {50}}}, {true, false}},
    {"only what passes an entry's own count draws on the spare", 100, 90, false, {{10, {15}}, {80, {80, 6}}},
        {true, true, false}},
    {"a count past any disk (negative) counts as none", 100, 0, false, {{-1, {100, 1}}}, {true, false}},
    {"free space not known: nothing is capped", -1, 10, false, {{0, {std::int64_t{1} << 40}}}, {true}},
};

TEST(FreeSpaceBudget, EachEntryWritesItsCountAndTheRestComesFromOneSpare)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.label);
        FreeSpaceBudget budget(row.freeBytes, row.countedBytes);
        // Needing exactly what is free is no shortfall: 100 of 100 gives an empty line, 101 of 100
        // gives the message.
        EXPECT_EQ(budget.ShortfallLine(), row.shortfall ? "Not enough free disk space to unpack this archive" : "");
        std::vector<bool> taken;
        for (const EntryWrites& entry : row.entries) {
            // StartEntry comes before the entry's blocks, since Take measures them against the
            // count given here.
            budget.StartEntry(entry.counted);
            for (const std::int64_t block : entry.blocks)
                taken.push_back(budget.Take(block));
        }
        EXPECT_EQ(taken, row.taken);
    }
}

}  // namespace
