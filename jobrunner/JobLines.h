// SPDX-License-Identifier: GPL-3.0-or-later
// A job's lines in the user's language. The jobs and the Qt-free libraries
// make their lines in English from fixed templates; a line is matched here
// against those templates and rebuilt from its template's translation with
// the names and numbers it carried.
#pragma once

#include <QString>

#include <span>
#include <string>

// The templates as the catalogue holds them: a name, path or amount in a line
// is a placeholder, %1 or the RAR engine's %V (volume), %E (entry), %M (memory).
std::span<const char* const> JobLineTemplates();

// The line in the loaded language; a line made by no template is shown as it is.
QString TranslatedJobLine(const std::string& line);
