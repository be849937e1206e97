// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark driver's command line.
#pragma once

#include <optional>
#include <string>

struct BenchOptions {
    enum class Job { Extract, Create };
    Job job = Job::Extract;
    std::string path;
    std::optional<std::string> password;  // typed at the first prompt
    bool noWindow = false;  // the worker alone, to measure what the window costs
};

// Fills options from argv; false (with the reason in error) for a malformed line.
bool ParseBenchOptions(int argc, char* argv[], BenchOptions& options, std::string& error);

extern const char* const kBenchUsage;
