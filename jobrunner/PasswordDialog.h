// SPDX-License-Identifier: GPL-3.0-or-later
// The password prompt of a protected archive.
#pragma once

#include <QDialog>

class CQuorvelCompact;
class QLabel;
class QLineEdit;
class QPushButton;

class CPWDialog : public QDialog {
    Q_OBJECT

public:
    // The parent is the progress window, which the prompt then belongs to: the
    // desktop keeps it above that window and parents it there.
    explicit CPWDialog(QWidget* parent = nullptr);
    ~CPWDialog() override;

    // Opens the prompt afresh (empty field, usual first line) and runs it.
    int DoModal();

    CQuorvelCompact* m_pOwner = nullptr;

public slots:
    void accept() override;
    void reject() override;

private:
    bool OnInitDialog();
    void OnPasswordOk();
    void OnPasswordCancel();

    QLabel* m_firstLine = nullptr;
    QLabel* m_secondLine = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
