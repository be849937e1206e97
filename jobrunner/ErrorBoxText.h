// SPDX-License-Identifier: GPL-3.0-or-later
// What the error box shows of a failed job: its error lines, few enough to
// keep the box on the screen, and behind its details button each entry that
// failed with its cause.
#pragma once

#include "JobContext.h"

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kErrorBoxLines = 20;
inline constexpr std::size_t kErrorBoxDetails = 1000;

struct ErrorBoxText {
    std::string shown;  // each line followed by "\n"; past kErrorBoxLines, a count of the rest
    // "NAME: CAUSE" for each failed entry in archive order (past kErrorBoxDetails,
    // a count of the rest); for an archive that could not be read at all, one
    // line that says so; else every line when not all are shown; else empty.
    std::string details;
};

ErrorBoxText ErrorBoxTextFor(const JobOutcome& outcome);

// One entry's cause in the user's language.
QString EntryProblemText(const FailedEntry& entry);
