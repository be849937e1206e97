// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchReport.h"

#include "FileManager.h"
#include "MessageBox.h"

#include <cstdio>

namespace {
// Prints the text of each box and launch to standard output and keeps the outcome that ExitStatus
// turns into a number. Boxes arrive either through the hooks that Install sets or by direct calls
// to ShowBox.
void PrintBoxText(const std::string& text)
{
    // An error box shows each line followed by CR LF; printed as plain lines.
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", and the final
        // newline is added below.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    if (out.empty() || out.back() != '\n')
        out += '\n';
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}
}  // namespace

void BenchReport::Install()
{
    // Both hooks capture this object, so it must outlive every box and launch.
    platform::SetMessageBoxHook([this](const std::string& text, platform::MessageIcon icon) {
        if (icon == platform::MessageIcon::Information)
            ShowBox(text, false);
        else if (icon == platform::MessageIcon::Error)
            ShowBox(text, true);
        else
            PrintBoxText(text);  // "Type a password": no outcome
    });
    platform::SetFileManagerHook([this](platform::FileManagerAction, const std::string& path) { Launch(path); });
}

void BenchReport::ShowBox(const std::string& text, bool error)
{
    PrintBoxText(text);
    // An error replaces an earlier success, while any other information text leaves the outcome as
    // it was.
    if (error)
        m_outcome = Outcome::Error;
    else if (text == "Completed successfully")
        m_outcome = Outcome::Success;
}

void BenchReport::Launch(const std::string& path)
{
    std::printf("open: %s\n", path.c_str());
    std::fflush(stdout);
}

int BenchReport::ExitStatus() const
{
    switch (m_outcome) {
    case Outcome::Success:
        return 0;
    case Outcome::Error:
        return 1;
    case Outcome::None:
        break;
    }
    return 2;
}
