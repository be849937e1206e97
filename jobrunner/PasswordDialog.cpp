// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordDialog.h"

#include "ArchiveWorker.h"
#include "DialogLayout.h"
#include "MessageBox.h"
#include "ProgressWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const char* kFirstLine = "This file is password protected.";
}

CPWDialog::CPWDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle("Dialog");
    platform::SetDialogClientSize(this, 146, 70);
    platform::DialogUnits du(this);

    m_okButton = new QPushButton("OK", this);
    m_okButton->setObjectName("control1");
    m_okButton->setGeometry(du.Rect(7, 49, 50, 14));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, [this] { OnPasswordOk(); });

    m_cancelButton = new QPushButton("Cancel", this);
    m_cancelButton->setObjectName("control2");
    m_cancelButton->setGeometry(du.Rect(89, 49, 50, 14));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnPasswordCancel(); });

    m_firstLine = new QLabel(kFirstLine, this);
    m_firstLine->setObjectName("control1002");
    m_firstLine->setGeometry(du.Rect(7, 7, 132, 8));

    m_secondLine = new QLabel("Please enter a password below:", this);
    m_secondLine->setObjectName("control1003");
    m_secondLine->setGeometry(du.Rect(7, 19, 111, 8));

    m_passwordField = new QLineEdit(this);
    m_passwordField->setObjectName("control1001");
    m_passwordField->setGeometry(du.Rect(7, 32, 132, 14));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setAccessibleName("Password");
    m_firstLine->setBuddy(m_passwordField);

    // Keyboard order: field, OK, Cancel.
    setTabOrder(m_passwordField, m_okButton);
    setTabOrder(m_okButton, m_cancelButton);
}

CPWDialog::~CPWDialog() = default;

int CPWDialog::DoModal()
{
    // Every prompt opens as new: nothing of an earlier one shows.
    m_passwordField->clear();
    m_firstLine->setText(kFirstLine);
    OnInitDialog();
    return exec();
}

bool CPWDialog::OnInitDialog()
{
    setWindowTitle("Password required");
    if (m_pOwner && m_pOwner->m_pWorker->PasswordPrompts() > 1)
        m_firstLine->setText("The password you gave was incorrect.");
    m_passwordField->setFocus(Qt::OtherFocusReason);
    return false;
}

void CPWDialog::OnPasswordOk()
{
    QByteArray text = m_passwordField->text().toUtf8();
    m_passwordField->clear();
    if (text.isEmpty())
        platform::ShowMessageBox(this, "Type a password", platform::MessageIcon::None);
    else if (m_pOwner)
        m_pOwner->m_pWorker->SetPassword(text.toStdString());
    text.fill('\0');
    QDialog::accept();
}

void CPWDialog::OnPasswordCancel()
{
    if (m_pOwner)
        m_pOwner->m_pWorker->ForgetPassword();
    m_passwordField->clear();
    QDialog::reject();
}

void CPWDialog::accept()
{
    OnPasswordOk();
}

void CPWDialog::reject()
{
    OnPasswordCancel();
}
