// SPDX-License-Identifier: GPL-3.0-or-later
// The user's language: which one their settings ask for, and the program's
// catalogue and Qt's own for it. Usable before the application object exists,
// so the command line's answers are translated too.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The languages the program ships a catalogue for, as in the catalogues' file names.
const std::vector<std::string>& ShippedLanguages();

// What a variable of the environment holds; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;
EnvironmentLookup ProcessEnvironment();

// The languages the user's settings ask for, best first, read as gettext
// reads them: the locale of messages comes from LC_ALL, else LC_MESSAGES,
// else LANG; "C" or "POSIX" there means untranslated whatever LANGUAGE says;
// otherwise LANGUAGE's list, when set, comes before it. Entries are as
// given ("pt_BR.UTF-8", "de"); "C" stands for the untranslated texts.
std::vector<std::string> PreferredLanguages(const EnvironmentLookup& environment);

// The first of the preferred languages the program ships, matched on
// language and country and then on language alone ("de_AT" takes "de",
// "pt_BR" takes "pt_BR"). Empty: the untranslated texts, also when "C" or
// an English entry comes first.
std::string ChosenLanguage(const std::vector<std::string>& preferred);

// Where the catalogues are: share/stavemere/translations beside the
// program's bin folder, as installed and in the build tree.
std::string TranslationsFolder();

// Loads the program's catalogue for the language from the folder and Qt's
// own for it, replacing any loaded before; "" loads English's plural forms only. Installed on
// the application when it exists, else when InstallTranslations is called.
// False when the program's catalogue could not be loaded.
bool LoadTranslations(const std::string& language, const std::string& folder);

// LoadTranslations for the language the process's environment asks for, from
// the program's own folder; the language loaded ("" for none).
std::string LoadUserTranslations();

// Installs the loaded catalogues on the application object, once it exists.
void InstallTranslations();

// The language whose catalogues are loaded ("" for none).
std::string LoadedLanguage();

// A text in the loaded language, before or after the application object
// exists; n >= 0 picks the plural form and fills "%n".
QString Translate(const char* context, const char* source, int n = -1);

}  // namespace platform
