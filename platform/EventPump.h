// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Dispatches every user-interface event already waiting; never waits.
void ProcessWaitingEvents();

}  // namespace platform
