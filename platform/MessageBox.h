// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message box: the application's name as title, one OK button.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace platform {

enum class MessageIcon { Error, Information, None };

void ShowMessageBox(QWidget* parent, const std::string& text, MessageIcon icon);

// Test and benchmark seam: when set, boxes are reported here instead of shown.
using MessageBoxHook = std::function<void(const std::string& text, MessageIcon icon)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace platform
