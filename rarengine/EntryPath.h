// SPDX-License-Identifier: GPL-3.0-or-later
// Where an entry may be written: its stored name turned into path components
// below the destination, and the test that a link stays inside it.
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

// True when a symbolic link at linkPath (components below the destination)
// with this target text resolves, from the link's folder, to a place inside
// the destination. ".." steps are accepted only at the target's start: after
// a name they could climb out of a folder reached through another link.
bool LinkTargetStaysInside(const std::vector<std::string>& linkPath, const std::string& target);

}  // namespace rarengine
