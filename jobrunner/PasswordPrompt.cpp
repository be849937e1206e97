// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordPrompt.h"

#include "DialogLayout.h"
#include "MessageBox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
const char* kFirstLine = QT_TRANSLATE_NOOP("PasswordPrompt", "This file is password protected.");
}

PasswordPrompt::PasswordPrompt(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint);
    setWindowTitle(tr("Dialog"));
    platform::SetDialogClientSize(this, 146, 70);
    platform::DialogUnits du(this);

    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName("okButton");
    m_okButton->setGeometry(du.Rect(7, 49, 50, 14));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] { OnPasswordOk(); });

    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName("cancelButton");
    m_cancelButton->setGeometry(du.Rect(89, 49, 50, 14));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnPasswordCancel(); });

    m_firstLine = new QLabel(tr(kFirstLine), this);
    m_firstLine->setObjectName("firstLine");
    m_firstLine->setGeometry(du.Rect(7, 7, 132, 8));

    m_secondLine = new QLabel(tr("Please enter a password below:"), this);
    m_secondLine->setObjectName("secondLine");
    m_secondLine->setGeometry(du.Rect(7, 19, 111, 8));

    m_passwordField = new QLineEdit(this);
    m_passwordField->setObjectName("passwordField");
    m_passwordField->setGeometry(du.Rect(7, 32, 132, 14));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setAccessibleName(tr("Password"));
    m_firstLine->setBuddy(m_passwordField);

    // Keyboard order: field, OK, Cancel.
    setTabOrder(m_passwordField, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
}

PasswordPrompt::~PasswordPrompt() = default;

std::optional<std::string> PasswordPrompt::Ask(PasswordRequest prompt)
{
    // Every prompt opens as new: nothing of an earlier one shows.
    m_passwordField->clear();
    m_firstLine->setText(tr(kFirstLine));
    m_answer.reset();
    Initialise(prompt);
    exec();
    std::optional<std::string> answer = std::move(m_answer);
    m_answer.reset();
    return answer;
}

void PasswordPrompt::Initialise(PasswordRequest prompt)
{
    setWindowTitle(tr("Password required"));
    if (prompt == PasswordRequest::AfterWrongPassword)
        m_firstLine->setText(tr("The password you gave was incorrect."));
    m_passwordField->setFocus(Qt::OtherFocusReason);
}

void PasswordPrompt::OnPasswordOk()
{
    QByteArray text = m_passwordField->text().toUtf8();
    m_passwordField->clear();
    if (text.isEmpty())
        platform::ShowMessageBox(this, tr("Type a password").toStdString(), platform::MessageIcon::None);
    m_answer = text.toStdString();
    text.fill('\0');
    QDialog::accept();
}

void PasswordPrompt::OnPasswordCancel()
{
    if (m_answer)
        std::fill(m_answer->begin(), m_answer->end(), '\0');
    m_answer.reset();
    m_passwordField->clear();
    QDialog::reject();
}

void PasswordPrompt::accept()
{
    OnPasswordOk();
}

void PasswordPrompt::reject()
{
    OnPasswordCancel();
}
