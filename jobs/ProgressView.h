// SPDX-License-Identifier: GPL-3.0-or-later
// What the worker needs of the progress window it reports to.
#pragma once

#include <string>

class ProgressView {
public:
    // Position of the progress bar, 0..100.
    virtual int ProgressPosition() const = 0;
    virtual void SetProgressPosition(int percent) = 0;
    // The launcher/taskbar progress of the window's owner; nothing where there is none.
    virtual void SetOwnerTaskbarProgress(int percent) = 0;
    // The item label under the bar.
    virtual void SetItemLabel(const std::string& text) = 0;

protected:
    ~ProgressView() = default;
};
