// SPDX-License-Identifier: GPL-3.0-or-later
// Where an entry may be written: its stored name turned into path components
// below the destination.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rarengine {

// The name's components below the destination, after the policy both formats
// share (EntryNames.h): none for the destination itself, and no value at all
// when a ".." remains, which refuses the entry whatever its kind.
std::optional<std::vector<std::string>> SanitizedComponents(const std::string& storedName);

std::string JoinComponents(const std::vector<std::string>& components);

}  // namespace rarengine
