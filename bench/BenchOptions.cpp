// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchOptions.h"

#include <string_view>

// Reads leading options, then exactly two words, the job and its path. Parsing stops at the first
// problem and puts the reason in error, by when options may already be partly filled.
const char* const kBenchUsage = "usage: stavemere-bench [--password PW] [--no-window] extract ARCHIVE\n"
                                "       stavemere-bench [--no-window] create SOURCE\n";

bool ParseBenchOptions(int argc, char* argv[], BenchOptions& options, std::string& error)
{
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--no-window") {
            options.noWindow = true;
        } else if (arg == "--password") {
            if (i + 1 >= argc) {
                error = "--password needs a value";
                return false;
            }
            // The value is taken as it stands, even when it begins with two dashes.
            options.password = argv[++i];
        } else if (arg.starts_with("--")) {
            error = "unknown option " + std::string(arg);
            return false;
        } else {
            break;
        }
    }
    // Here i is at the first word that is no option. An option after the job counts as an extra
    // word, so "extract a.rar --no-window" leaves three and is refused.
    if (argc - i != 2) {
        error = "expected a job and one path";
        return false;
    }
    std::string_view job = argv[i];
    if (job == "extract") {
        options.job = BenchOptions::Job::Extract;
    } else if (job == "create") {
        options.job = BenchOptions::Job::Create;
        // Tested here because the password is read before the job is known.
        if (options.password) {
            error = "--password applies to extract only";
            return false;
        }
    } else {
        error = "unknown job " + std::string(job);
        return false;
    }
    options.path = argv[i + 1];
    if (options.path.empty()) {
        error = "empty path";
        return false;
    }
    return true;
}
