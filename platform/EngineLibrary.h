// SPDX-License-Identifier: GPL-3.0-or-later
// Finds and loads the RAR engine library. It stays loaded until the process ends.
#pragma once

#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kEngineFileName = "libunrar.so";

// The places tried, in order: the current directory, the bare name (the
// system's standard search), then the program's own library folder.
std::vector<std::string> EngineCandidates();

// dlopen of the first candidate that loads; null when none does.
void* LoadEngineLibrary();

// The folder the running program was started from (without trailing "/").
std::string ProgramFolder();

}  // namespace platform
