// SPDX-License-Identifier: GPL-3.0-or-later
// Finds and loads the RAR engine library. It stays loaded until the process ends.
#pragma once

#include <string>

namespace platform {

inline constexpr const char* kEngineFileName = "libunrar.so";

// The one place the engine is loaded from: the program's own library folder
// beside its real executable. Never the current folder or the system search,
// where a planted copy would run inside every job.
std::string EngineLibraryPath();

// dlopen of EngineLibraryPath(); null when it is missing or does not load.
void* LoadEngineLibrary();

// The folder the running program was started from (without trailing "/").
std::string ProgramFolder();

}  // namespace platform
