// SPDX-License-Identifier: GPL-3.0-or-later
// Every line the RAR job can give, written once: the table of the engine's
// codes and the job's own lines. In a line's template "%V" stands for the
// file name of the volume (for an open: of the archive opened), "%E" for the
// entry's name as the engine gives it, "%M" for the memory an entry needs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rartext {
inline constexpr const char* kNoMemory = "Failed to allocate memory";  // an exception ended the pass or the job
inline constexpr const char* kFileMissing = "File missing: ";  // followed by the volume's file name
inline constexpr const char* kWrongPasswordHint = " (wrong password?)";  // after a CRC error, once the user was asked
inline constexpr const char* kEndedEarly =
    "%V: File is broken";  // the extraction reached fewer entries than the listing
inline constexpr const char* kNoEngine = "RAR support is not available: the RAR engine library could not be loaded";
}  // namespace rartext

// Where the binding met an engine code.
enum class RarCodeAt { Open, Entry, ListWalk, ExtractWalk };

// One code's lines: at the open, for one entry, and as the end of the header
// walk in each pass. Null: the default row's line.
struct RarCodeRow {
    int code;
    bool asksPassword;  // no line: the user is asked for the password
    const char* open;
    const char* entry;
    const char* listWalk;
    const char* extractWalk;
};

// The rows, the default row last (its code is -1).
std::span<const RarCodeRow> RarCodeTable();
// The template for a code met at a place; null when the code asks for the password.
const char* RarLineTemplate(int code, RarCodeAt at);
// A template filled in.
std::string RarLine(const char* lineTemplate, const std::string& volume, const std::string& entry = {},
    const std::string& memory = {});

// "12 GiB" for what is 1 GiB or more (whole GiB, rounded up), else "300 MiB".
std::string MemoryFigure(std::uint64_t bytes);
