// SPDX-License-Identifier: GPL-3.0-or-later
// The pickers the main window asks for a file or folder: the desktop's own
// dialogs where the session offers them ("modern"), or the toolkit's built-in
// dialogs ("older"). Results are local 8-bit paths; empty means nothing was
// picked (cancelled, or no picker available).
#pragma once

#include <functional>
#include <string>

#include <QStringList>

class QWidget;

namespace platform {

enum class PickerKind { ModernFile, ModernFolder, OlderFile, OlderFolder };

struct PickRequest {
    PickerKind kind = PickerKind::ModernFile;
    QWidget* owner = nullptr;
    std::string title;  // empty: the dialog's own title
    std::string filterName;  // files only: the first type entry's name...
    std::string filterPattern;  // ...and its patterns, separated by ";"
    std::string moreName;  // files only: a second type entry after it ("": none)...
    std::string morePattern;  // ...and its patterns
    std::string initialFolder;  // older folder browser: the folder preselected, if any
};

std::string PickPath(const PickRequest& request);

// Test seam: when set, requests are answered here instead of by a dialog.
using FilePickerHook = std::function<std::string(const PickRequest& request)>;
void SetFilePickerHook(FilePickerHook hook);

// The Qt name filters of a file request: its first entry, then its second if it has one.
QStringList NameFiltersFor(const PickRequest& request);

// The Qt name filter for one entry: "Name (*.a *.b)"; "*.*" and an empty
// pattern become "*" so that names without a dot are listed too.
std::string NameFilterFor(const std::string& name, const std::string& pattern);

}  // namespace platform
