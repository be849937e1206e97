// SPDX-License-Identifier: GPL-3.0-or-later
// Whether what a job is about to unpack fits on the disk it goes to.
#pragma once

#include <cstdint>
#include <string>

// The line a job records when bytes will not fit on the file system holding
// folder; empty when they fit or its free space cannot be known.
std::string FreeSpaceShortfallLine(std::int64_t bytes, const std::string& folder);
