// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
// Shows a modal Qt box, or hands the text and icon to the installed hook and returns before any
// widget is built. The hook lives in a function-local static, and setting an empty one brings the
// boxes back.
MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}

void ShowMessageBox(QWidget* parent, const std::string& text, MessageIcon icon, const std::string& details)
{
    if (Hook()) {
        Hook()(text, icon);
        return;
    }
    // MessageIcon::None matches neither test below and keeps this value.
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    if (icon == MessageIcon::Error)
        qtIcon = QMessageBox::Critical;
    else if (icon == MessageIcon::Information)
        qtIcon = QMessageBox::Information;
    QMessageBox box(qtIcon, QApplication::applicationName(), QString::fromUtf8(text.c_str()), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    if (!details.empty())
        box.setDetailedText(QString::fromUtf8(details.c_str()));
    box.exec();
}

}  // namespace platform
