// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: what the program is asked to do, and the texts it prints
// for --help, --version and a mistaken command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class CommandLineRequest {
    Run,  // open the main window, then work on the paths if there are any
    Help,  // print the usage to standard output
    Version,  // print the name and version to standard output
    Mistake,  // an unknown option or the like: the usage goes to standard error
};

// What to do with each path given.
enum class PathAction {
    Unpack,
    Pack,  // --zip: pack each path beside itself
};

struct CommandLineOptions {
    CommandLineRequest request = CommandLineRequest::Run;
    PathAction action = PathAction::Unpack;
    // The paths in the order given, byte for byte as the system passed them.
    std::vector<std::string> paths;
    // What was wrong, for a Mistake.
    std::string error;
};

// Reads the arguments after the program's own name. Needs no application
// object, so it can answer before any window system is opened.
CommandLineOptions ParseCommandLine(int argc, char* argv[]);

std::string HelpText();
std::string VersionText();

// For Help, Version and Mistake: prints what is due and gives the exit status
// (0, 0 and 2); for Run nothing is printed and there is no status.
std::optional<int> AnswerWithoutWindow(const CommandLineOptions& info);
