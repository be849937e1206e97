// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordAnswerer.h"

#include "PasswordPrompt.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

// Watches the application's events for a password prompt being shown, then fills in or cancels
// that prompt by clicking its own buttons. The count of prompts decides which of the two happens.
PasswordAnswerer::PasswordAnswerer(std::optional<std::string> password) : m_password(std::move(password))
{
}

bool PasswordAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && qobject_cast<PasswordPrompt*>(watched)) {
        // Answered from the prompt's own loop, once it runs.
        QPointer<QObject> dialog(watched);
        // A zero timer puts the answer off until events are next processed, and the guarded
        // pointer turns null if the dialog is destroyed before then.
        QTimer::singleShot(0, this, [this, dialog] {
            if (dialog)
                Answer(dialog);
        });
    }
    return QObject::eventFilter(watched, event);
}

void PasswordAnswerer::Answer(QObject* dialog)
{
    ++m_prompts;
    auto* field = dialog->findChild<QLineEdit*>("passwordField");
    auto* ok = dialog->findChild<QPushButton*>("okButton");
    auto* cancel = dialog->findChild<QPushButton*>("cancelButton");
    // Without a password, or with the field or OK button not found, even the first prompt is
    // cancelled.
    if (m_prompts == 1 && m_password && field && ok) {
        std::fprintf(stderr, "prompt %d: password typed\n", m_prompts);
        field->setText(QString::fromStdString(*m_password));
        ok->click();
    } else if (cancel) {
        std::fprintf(stderr, "prompt %d: refused\n", m_prompts);
        cancel->click();
    }
}
