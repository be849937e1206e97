// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message box: the application's name as title, one OK button,
// plain text only (an entry name is never taken for markup).
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace platform {

enum class MessageIcon { Error, Information, None };

// details, when not empty, is offered behind the box's "Show Details..." button.
void ShowMessageBox(QWidget* parent, const std::string& text, MessageIcon icon, const std::string& details = {});

// Test and benchmark seam: when set, boxes are reported here (their text, not
// their details) instead of shown.
using MessageBoxHook = std::function<void(const std::string& text, MessageIcon icon)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace platform
