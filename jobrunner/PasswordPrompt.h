// SPDX-License-Identifier: GPL-3.0-or-later
// The password prompt of a protected archive.
#pragma once

#include "JobContext.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class PasswordPrompt : public QDialog {
    Q_OBJECT

public:
    // The parent is the progress window, which the prompt then belongs to: the
    // desktop keeps it above that window and parents it there.
    explicit PasswordPrompt(QWidget* parent = nullptr);
    ~PasswordPrompt() override;

    // Opens the prompt afresh (empty field, the first line the prompt calls
    // for) and runs it. The typed password, "" for an empty OK (after its
    // hint); none when the user declines.
    std::optional<std::string> Ask(PasswordRequest prompt);

public slots:
    void accept() override;
    void reject() override;

private:
    void Initialise(PasswordRequest prompt);
    void OnPasswordOk();
    void OnPasswordCancel();

    QLabel* m_firstLine = nullptr;
    QLabel* m_secondLine = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    // What the last OK gave, until Ask hands it over.
    std::optional<std::string> m_answer;
};
