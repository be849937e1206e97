// SPDX-License-Identifier: GPL-3.0-or-later
// The local paths a drop carries (DroppedRequestFor in jobs/ says what is done with each).
#pragma once

#include <string>
#include <vector>

class QMimeData;

// The local files and folders a drag carries, in its order, as 8-bit paths;
// other addresses (web pages, remote files) are left out.
std::vector<std::string> LocalPathsOf(const QMimeData* data);
