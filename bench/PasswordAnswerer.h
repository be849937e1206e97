// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the real password prompt when it appears: the given password the
// first time, Cancel after that (or at once when none was given).
#pragma once

#include <QObject>

#include <optional>
#include <string>

class PasswordAnswerer : public QObject {
    Q_OBJECT

public:
    explicit PasswordAnswerer(std::optional<std::string> password);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Answer(QObject* dialog);

    std::optional<std::string> m_password;
    int m_prompts = 0;
};
