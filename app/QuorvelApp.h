// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: names the profile and runs the main window with the command line's paths.
#pragma once

#include "CommandLine.h"

class CQuorvelApp {
public:
    // Runs the main window; returns false once it has ended, which ends the program.
    bool InitInstance(const CCustomCommandLineInfo& cmdInfo);
};
