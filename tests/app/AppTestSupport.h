// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the program's windows from a test as a user would, on the offscreen
// platform: a QApplication, a private profile folder, recorded message boxes
// and file-manager launches, scripted pickers and answers to modal windows.
#pragma once

#include "JobRequest.h"

#include "FileManager.h"
#include "FilePicker.h"
#include "MessageBox.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class MainWindow;
class ProgressWindow;

namespace apptest {

// Creates the application on first use (offscreen unless a platform was chosen).
QApplication& App();

struct Box {
    std::string text;
    platform::MessageIcon icon;
};

// Records boxes and file-manager launches instead of showing them; the
// progress window's fields are captured at the moment of each box.
class Observed {
public:
    Observed();
    ~Observed();
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

    struct JobFields {
        std::string path;
        JobKind kind = JobKind::Unrecognised;
        std::string title;
        std::string itemLabel;
        int progress = -1;
    };

    std::vector<Box> boxes;
    std::vector<std::string> launches;  // "open: <folder>" or "select: <path>"
    std::vector<JobFields> jobsAtBox;  // one per box shown while a progress window existed
};

// Answers picker requests in order; an unexpected request fails the test and cancels.
class ScriptedPicker {
public:
    explicit ScriptedPicker(std::vector<std::string> answers);
    ~ScriptedPicker();
    ScriptedPicker(const ScriptedPicker&) = delete;
    ScriptedPicker& operator=(const ScriptedPicker&) = delete;

    std::vector<platform::PickRequest> requests;

private:
    std::deque<std::string> m_answers;
};

// Each time a window of type T is shown, the next action is run on it once
// its modal loop runs. A window left over when the actions run out is
// rejected, and the test fails.
template <class T>
class ModalResponder : public QObject {
public:
    using Action = std::function<void(T*)>;
    explicit ModalResponder(std::vector<Action> actions) : m_actions(actions.begin(), actions.end())
    {
        App().installEventFilter(this);
    }
    ~ModalResponder() override { App().removeEventFilter(this); }
    std::size_t Remaining() const { return m_actions.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Counted by showing, not by polling: a prompt can close and open
        // again between two looks.
        auto* window = qobject_cast<T*>(watched);
        if (window && event->type() == QEvent::Show && !event->spontaneous())
            QTimer::singleShot(0, this, [this, shown = QPointer<T>(window)] {
                if (shown)
                    Respond(shown);
            });
        return false;
    }

private:
    void Respond(T* window)
    {
        if (!window->isVisible())
            return;
        if (m_actions.empty()) {
            ADD_FAILURE() << "an unexpected " << window->metaObject()->className() << " appeared";
            window->reject();
            return;
        }
        Action action = std::move(m_actions.front());
        m_actions.pop_front();
        action(window);
    }

    std::deque<Action> m_actions;
};

// Ends every modal window after the given time so that a test that went
// wrong fails instead of waiting for ever.
class Watchdog {
public:
    explicit Watchdog(int milliseconds = 60000);
    bool Fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};

// Runs the main window as the program does (Run) and, once it is shown,
// calls user(); the window is then closed unless user() ended it.
void RunMainWindow(MainWindow& dlg, const std::function<void()>& user);

// Key presses as the keyboard sends them, to the widget with the focus or the one given.
void PressKey(QWidget* target, int key, const QString& text = QString());
void TypeText(QWidget* target, const QString& text);

// Lets posted events and timers run for a while.
void Wait(int milliseconds);

std::string Str(const QString& s);

}  // namespace apptest
