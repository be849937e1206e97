// SPDX-License-Identifier: GPL-3.0-or-later
// Where an entry may be written: its stored name turned into path components
// below the destination, and the test that a link stays inside it.
#pragma once

#include <string>
#include <vector>

namespace rarengine {

// Both separators count; a drive prefix, leading separators and every ".."
// step that could climb out are removed, as the ZIP reader does. Empty when
// nothing is left to write.
std::vector<std::string> SanitizedComponents(const std::string& storedName);

std::string JoinComponents(const std::vector<std::string>& components);

// True when a symbolic link at linkPath (components below the destination)
// with this target text resolves, from the link's folder, to a place inside
// the destination. ".." steps are accepted only at the target's start: after
// a name they could climb out of a folder reached through another link.
bool LinkTargetStaysInside(const std::vector<std::string>& linkPath, const std::string& target);

}  // namespace rarengine
