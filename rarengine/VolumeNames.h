// SPDX-License-Identifier: GPL-3.0-or-later
// The name of the volume that follows a given one in a set.
#pragma once

#include <string>

namespace rarengine {

// newNumbering: the set uses NAME.partN.rar (N keeps its count of digits and
// grows only when it overflows). Otherwise, or when the name does not have
// that form: NAME.rar, NAME.r00 ... NAME.r99, NAME.s00 and so on.
std::string NextVolumeName(const std::string& path, bool newNumbering);

}  // namespace rarengine
