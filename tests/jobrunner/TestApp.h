// SPDX-License-Identifier: GPL-3.0-or-later
// The one application object of the job-runner tests, and an answerer for the password prompt.
#pragma once

#include "FileManager.h"
#include "MessageBox.h"
#include "PasswordPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

namespace jobrunnertest {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

struct Box {
    std::string text;
    platform::MessageIcon icon;
};

// Records what a job would show the user instead of showing it: each message
// box, and each file-manager launch as "open: PATH" or "select: PATH".
class Observed {
public:
    Observed()
    {
        App();
        platform::SetMessageBoxHook([this](const std::string& text, platform::MessageIcon icon) {
            boxes.push_back({text, icon});
        });
        platform::SetFileManagerHook([this](platform::FileManagerAction action, const std::string& path) {
            launches.push_back((action == platform::FileManagerAction::OpenFolder ? "open: " : "select: ") + path);
        });
    }
    ~Observed()
    {
        platform::SetMessageBoxHook(nullptr);
        platform::SetFileManagerHook(nullptr);
    }
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    std::vector<Box> boxes;
    std::vector<std::string> launches;
};

// Answers each password prompt as it appears, in order: a password, or cancel for null.
class PromptAnswerer {
public:
    explicit PromptAnswerer(std::vector<const char*> answers) : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(5);
    }
    std::vector<std::string> firstLines;

private:
    void Tick()
    {
        auto* prompt = qobject_cast<PasswordPrompt*>(QApplication::activeModalWidget());
        if (!prompt || !prompt->isVisible() || m_next >= m_answers.size())
            return;
        firstLines.push_back(prompt->findChild<QLabel*>("firstLine")->text().toStdString());
        const char* answer = m_answers[m_next++];
        if (answer) {
            prompt->findChild<QLineEdit*>("passwordField")->setText(answer);
            prompt->findChild<QPushButton*>("okButton")->click();
        } else {
            prompt->findChild<QPushButton*>("cancelButton")->click();
        }
    }
    std::vector<const char*> m_answers;
    std::size_t m_next = 0;
    QTimer m_timer;
};

}  // namespace jobrunnertest
