// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the job's message boxes and file-manager launch into lines on
// standard output, and remembers how the job ended.
#pragma once

#include <string>

class BenchReport {
public:
    enum class Outcome { None, Success, Error };

    // Replaces the boxes and the launch for the rest of the process.
    void Install();

    // Exit status: 0 after success, 1 after an error box, 2 after a Cancel or a refused prompt.
    int ExitStatus() const;

    // For the run without a window, which reports as the window would.
    void ShowBox(const std::string& text, bool error);
    void Launch(const std::string& path);

private:
    Outcome m_outcome = Outcome::None;
};
