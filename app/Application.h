// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: names the application and its profile, and runs the main window
// with the command line's paths.
#pragma once

#include "CommandLine.h"

// Runs the main window until it ends (at once after the command line's jobs,
// if there are any); returns the program's exit status: 0, or 1 when a job of
// the command line did not complete successfully.
int RunApplication(const CommandLineOptions& options);
