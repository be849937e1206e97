// SPDX-License-Identifier: GPL-3.0-or-later
#include "Translations.h"

#include "EngineLibrary.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace platform {

namespace {

// Picks a language from the locale variables, loads the matching catalogues and looks texts up in
// them. The choice runs from the environment through the preferred list to a shipped language,
// whose files are then read into one shared record. That record outlives each call, so catalogues
// loaded before the application object exists can be installed later, and until then lookups go to
// them directly.
struct Loaded {
    std::string language;
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
    bool installed = false;
};

Loaded& Catalogues()
{
    static Loaded loaded;
    return loaded;
}

// Empty parts are dropped: "de::fr" gives "de" and "fr", and an empty text gives nothing.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsUntranslatedLocale(const std::string& locale)
{
    return locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

// Without an application object the flag keeps its value, as there is nothing to remove the
// translators from.
void Uninstall(Loaded& loaded)
{
    if (!loaded.installed || !QCoreApplication::instance())
        return;
    for (QTranslator* translator : {loaded.program.get(), loaded.qt.get()})
        if (translator)
            QCoreApplication::removeTranslator(translator);
    loaded.installed = false;
}

}  // namespace

const std::vector<std::string>& ShippedLanguages()
{
    static const std::vector<std::string> languages{"de", "fr", "es", "it", "pt_BR", "ru", "pl", "uk", "zh_CN", "ja"};
    return languages;
}

EnvironmentLookup ProcessEnvironment()
{
    return [](const char* name) -> const char* { return std::getenv(name); };
}

std::vector<std::string> PreferredLanguages(const EnvironmentLookup& environment)
{
    auto value = [&](const char* name) {
        const char* text = environment(name);
        return std::string(text ? text : "");
    };
    std::string messages = value("LC_ALL");
    if (messages.empty())
        messages = value("LC_MESSAGES");
    if (messages.empty())
        messages = value("LANG");
    // Also taken when all three variables are unset or empty; LANGUAGE is not consulted then.
    if (IsUntranslatedLocale(messages))
        return {"C"};
    std::vector<std::string> preferred = Split(value("LANGUAGE"), ':');
    // The locale itself comes last, as the fallback: LANGUAGE "fr:de" with LANG "pl_PL.UTF-8"
    // gives "fr", "de", "pl_PL.UTF-8".
    preferred.push_back(messages);
    return preferred;
}

std::string ChosenLanguage(const std::vector<std::string>& preferred)
{
    const std::vector<std::string>& shipped = ShippedLanguages();
    auto ships = [&](const std::string& language) {
        return std::find(shipped.begin(), shipped.end(), language) != shipped.end();
    };
    for (const std::string& entry : preferred) {
        // An untranslated entry ends the search, so languages listed after it are not tried.
        if (IsUntranslatedLocale(entry))
            return {};
        // "ll_CC.codeset@modifier": the codeset and modifier do not choose a catalogue.
        const std::string full = entry.substr(0, entry.find_first_of(".@"));
        // "pt_BR.UTF-8" gives full "pt_BR" and language "pt". As plain "pt" is not shipped,
        // "pt_PT" matches neither way and the next entry is tried.
        const std::string language = full.substr(0, full.find('_'));
        if (language == "en")
            return {};
        if (ships(full))
            return full;
        if (ships(language))
            return language;
    }
    return {};
}

std::string TranslationsFolder()
{
    const std::string program = ProgramFolder();
    if (program.empty())
        return {};
    // The parent of the program's folder is taken, so "/usr/bin" leads to
    // "/usr/share/stavemere/translations".
    return std::filesystem::path(program).parent_path().string() + "/share/stavemere/translations";
}

bool LoadTranslations(const std::string& language, const std::string& folder)
{
    Loaded& loaded = Catalogues();
    Uninstall(loaded);
    // The assignment destroys the old translators, so they are taken off the application first. It
    // also clears the installed flag, without which InstallTranslations would skip the new ones.
    loaded = Loaded{};
    auto program = std::make_unique<QTranslator>();
    // The language field stays empty here, so LoadedLanguage gives "" even with the plural forms
    // loaded, and a missing English catalogue still counts as success.
    if (language.empty()) {
        // English has a catalogue too, of its plural forms only ("1 second").
        if (!folder.empty() && program->load(QStringLiteral("stavemere_en"), QString::fromStdString(folder))) {
            loaded.program = std::move(program);
            InstallTranslations();
        }
        return true;
    }
    // The previous catalogues are already gone by now: after a failure, texts appear as they stand
    // in the source.
    if (!program->load(QString::fromStdString("stavemere_" + language), QString::fromStdString(folder)))
        return false;
    loaded.language = language;
    loaded.program = std::move(program);
    // Qt's catalogue gives the standard buttons and the toolkit's own dialogs;
    // without it they stay English, which is no reason to fail.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QString::fromStdString("qtbase_" + language), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        loaded.qt = std::move(qt);
    InstallTranslations();
    return true;
}

std::string LoadUserTranslations()
{
    const std::string language = ChosenLanguage(PreferredLanguages(ProcessEnvironment()));
    return LoadTranslations(language, TranslationsFolder()) ? language : std::string();
}

void InstallTranslations()
{
    Loaded& loaded = Catalogues();
    // The flag makes repeated calls harmless, and a call before the application object exists
    // leaves it unset so that a later one can do the work.
    if (loaded.installed || !QCoreApplication::instance())
        return;
    for (QTranslator* translator : {loaded.program.get(), loaded.qt.get()})
        if (translator)
            QCoreApplication::installTranslator(translator);
    loaded.installed = true;
}

std::string LoadedLanguage()
{
    return Catalogues().language;
}

QString Translate(const char* context, const char* source, int n)
{
    if (QCoreApplication::instance())
        return QCoreApplication::translate(context, source, nullptr, n);
    // Before the application exists nothing is installed: ask the catalogues.
    const Loaded& loaded = Catalogues();
    QString text;
    // The program's catalogue is asked first; Qt's is asked only if that gave no text.
    for (const QTranslator* translator : {loaded.program.get(), loaded.qt.get()}) {
        if (translator && text.isEmpty())
            text = translator->translate(context, source, nullptr, n);
    }
    if (text.isEmpty())
        text = QString::fromUtf8(source);
    // QCoreApplication::translate fills in the number itself, but a translator asked directly does
    // not: "%n files" with n = 3 becomes "3 files" here. The default of -1 leaves "%n" as it is.
    if (n >= 0)
        text.replace(QLatin1String("%n"), QString::number(n));
    return text;
}

}  // namespace platform
