// SPDX-License-Identifier: GPL-3.0-or-later
// Job progress on the program's launcher or taskbar entry, through the
// launcher-entry signal that docks and panels listen for on the session bus.
#pragma once

namespace platform {

class LauncherEntry {
public:
    // Present only where a session bus is connected.
    static bool Available();

    // percent out of 100.
    void SetProgressValue(int percent);
    // Removes the progress display.
    void SetNoProgress();
};

inline constexpr const char* kLauncherAppUri = "application://stavemere.desktop";

}  // namespace platform
