// SPDX-License-Identifier: GPL-3.0-or-later
// The user's language as the environment gives it: the main window, an error
// box and the command line's answers come out in it, and the legacy ZIP names
// keep following the character type, whatever the language of the messages.
// What each text should read is taken from the built catalogue itself.
#include "AppTestSupport.h"

#include "Artwork.h"
#include "ErrorBoxText.h"
#include "MainWindow.h"
#include "PasswordPrompt.h"
#include "ProgressWindow.h"
#include "Translations.h"

#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>

namespace fs = std::filesystem;
using namespace apptest;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

// Sets the language variables in many combinations and checks that windows, error boxes and the
// command line answer in the expected language. LocaleRows lists the environments with the
// language each should give; LanguageEnvironment applies one to this process, while Printed gives
// it to a separate run of the program. Catalogue reads the built translation files directly and
// supplies the expected texts. Further tests measure whether the translated texts fit their
// widgets, decode an old archive name, and translate job lines that carry awkward names.
const std::string kProgram = std::string(STAVEMERE_BINARY_DIR) + "/bin/stavemere";
// LanguageEnvironment sets, clears and restores just these names; an entry of an Environment under
// another name would have no effect on this process.
const char* const kLanguageVariables[] = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE"};

using Environment = std::map<std::string, std::string>;

// The language variables as given for one scope, the others unset; restored after.
class LanguageEnvironment {
public:
    explicit LanguageEnvironment(const Environment& values)
    {
        for (const char* name : kLanguageVariables) {
            // The old value is copied at once, since the pointer from getenv need not survive the
            // setenv below. A variable that was unset gets no entry, which keeps it apart from one
            // set to an empty string.
            if (const char* old = std::getenv(name))
                m_saved[name] = old;
            auto it = values.find(name);
            // Variables the test does not name are cleared, so the language of whoever runs the
            // tests cannot show through.
            if (it == values.end())
                ::unsetenv(name);
            else
                ::setenv(name, it->second.c_str(), 1);
        }
    }
    ~LanguageEnvironment()
    {
        for (const char* name : kLanguageVariables) {
            auto it = m_saved.find(name);
            // No saved entry means the variable did not exist before, so it is removed rather than
            // set to empty.
            if (it == m_saved.end())
                ::unsetenv(name);
            else
                ::setenv(name, it->second.c_str(), 1);
        }
        // Loaded translations belong to the application, not to the environment, so putting the
        // variables back would not undo them.
        platform::LoadTranslations({}, {});
    }
    // A copy would restore the variables a second time, perhaps in the middle of another scope.
    LanguageEnvironment(const LanguageEnvironment&) = delete;
    LanguageEnvironment& operator=(const LanguageEnvironment&) = delete;

private:
    std::map<std::string, std::string> m_saved;
};

struct LocaleRow {
    // Null in the rows made for each shipped language; RowName then builds the name from the
    // language.
    const char* name;
    Environment environment;
    std::string language;  // "" for the untranslated texts
};

std::vector<LocaleRow> LocaleRows()
{
    // The rows pin down which variable wins: LC_ALL over LC_MESSAGES over LANG, with the LANGUAGE
    // list ahead of them unless the locale is C. In "sv:it" the first entry has no catalogue, so
    // Italian is taken; in "en:de" English comes first and the texts stay untranslated.
    std::vector<LocaleRow> rows = {
        {"CIgnoresLanguage", {{"LC_ALL", "C"}, {"LANGUAGE", "de"}, {"LANG", "fr_FR.UTF-8"}}, ""},
        {"Posix", {{"LANG", "POSIX"}}, ""},
        {"Nothing", {}, ""},
        {"English", {{"LANG", "en_GB.UTF-8"}}, ""},
        {"EnglishFirstInList", {{"LANGUAGE", "en:de"}, {"LANG", "de_DE.UTF-8"}}, ""},
        {"UnshippedLanguage", {{"LANG", "sv_SE.UTF-8"}}, ""},
        {"ListBeforeLang", {{"LANGUAGE", "de:fr"}, {"LANG", "fr_FR.UTF-8"}}, "de"},
        {"ListSkipsUnshipped", {{"LANGUAGE", "sv:it"}, {"LANG", "sv_SE.UTF-8"}}, "it"},
        {"AllBeforeMessages", {{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "es"},
        {"MessagesNotCtype", {{"LC_MESSAGES", "ru_RU.UTF-8"}, {"LC_CTYPE", "ja_JP.UTF-8"}}, "ru"},
        {"CountryFallsBackToLanguage", {{"LANG", "de_AT.UTF-8"}}, "de"},
        {"Modifier", {{"LANG", "uk_UA.UTF-8@euro"}}, "uk"},
    };
    for (const std::string& language : platform::ShippedLanguages()) {
        // A bare language gets a country that does not exist, so "de" is tried as de_XX.UTF-8 and
        // has to fall back to the language. A name with a country, such as zh_CN, is kept and
        // becomes zh_CN.UTF-8.
        const std::string locale =
            language.find('_') == std::string::npos ? language + "_XX.UTF-8" : language + ".UTF-8";
        rows.push_back({nullptr, {{"LANG", locale}}, language});
    }
    return rows;
}

std::string RowName(const LocaleRow& row)
{
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique within the suite.
    return row.name ? row.name : "Shipped_" + row.language;
}

// GoogleTest finds this function through the row's namespace; without it a failing row would be
// printed as raw bytes.
void PrintTo(const LocaleRow& row, std::ostream* out)
{
    *out << RowName(row);
}

// A text as the built catalogue of the language has it; the source for English.
class Catalogue {
public:
    explicit Catalogue(const std::string& language) : m_language(language)
    {
        // With no language neither translator is loaded, and each lookup gives back the source
        // text.
        if (!language.empty()) {
            EXPECT_TRUE(m_program.load(QString::fromStdString("stavemere_" + language),
                QString::fromStdString(platform::TranslationsFolder())))
                << language;
            // Qt ships no catalogue for some languages; the source text stands in.
            static_cast<void>(m_qt.load(QString::fromStdString("qtbase_" + language),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        }
    }

    QString Program(const char* context, const char* source, int n = -1) const
    {
        return Of(m_program, context, source, n);
    }
    QString Qt(const char* context, const char* source) const { return Of(m_qt, context, source, -1); }

    // A translated text must differ from the English one and, for the
    // languages of other scripts, be written in them.
    void ExpectInLanguage(const QString& text, const char* source) const
    {
        if (m_language.empty())
            return;
        // Without this, a text missing from the catalogue would pass unseen: the lookup falls back
        // to English, and so does the program.
        EXPECT_NE(text.toStdString(), source) << m_language;
        // The first two letters are enough here, so zh_CN and zh_TW would both count as "zh".
        const std::string base = m_language.substr(0, 2);
        if (base == "ru" || base == "uk") {
            // One Cyrillic letter is enough, which leaves room for Latin words such as ZIP in the
            // same text.
            EXPECT_TRUE(text.contains(QRegularExpression("[\\x{0400}-\\x{04FF}]"))) << text.toStdString();
        }
        if (base == "zh" || base == "ja") {
            // The ranges cover the Japanese syllabaries and the common Chinese characters, so
            // either language passes with one of them.
            EXPECT_TRUE(text.contains(QRegularExpression("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]")))
                << text.toStdString();
        }
    }

private:
    static QString Of(const QTranslator& translator, const char* context, const char* source, int n)
    {
        // The result is empty when the catalogue has no entry, and the source text is used
        // instead.
        QString text = translator.isEmpty() ? QString() : translator.translate(context, source, nullptr, n);
        if (text.isEmpty())
            text = QString::fromUtf8(source);
        // QTranslator picks the plural form but leaves "%n" in the text, so the number is put in
        // here. The default of -1 marks a text without a count.
        if (n >= 0)
            text.replace("%n", QString::number(n));
        return text;
    }

    std::string m_language;
    QTranslator m_program;
    QTranslator m_qt;
};

std::string Printed(const Environment& environment, const std::string& args, std::string* errors)
{
    TempDir tmp;
    // "env -i" starts the program with nothing but PATH and the given variables, so this process's
    // own environment plays no part.
    std::string command = "{ env -i PATH=/usr/bin:/bin";
    for (const auto& [name, value] : environment)
        command += " " + name + "=" + ShellQuote(value);
    // The arguments are not quoted, so the shell splits them at spaces; only the program, the
    // values and the file names are protected.
    command += " " + ShellQuote(kProgram) + " " + args + " >" + ShellQuote((tmp / "out").string()) + " 2>" +
        ShellQuote((tmp / "err").string()) + "; }";
    // The exit status is not looked at, since callers also ask for an option that must be refused
    // and judge by the text.
    testsupport::Run(command);
    if (errors)
        *errors = testsupport::ReadFileBytes(tmp / "err");
    return testsupport::ReadFileBytes(tmp / "out");
}

class LocaleTable : public ::testing::TestWithParam<LocaleRow> {};

TEST_P(LocaleTable, WindowAndErrorBoxSpeakTheChosenLanguage)
{
    const LocaleRow& row = GetParam();
    App();
    // Has to come before the translations are loaded, and lasts to the end of the test so that the
    // windows below are built under it.
    LanguageEnvironment environment(row.environment);
    EXPECT_EQ(platform::LoadUserTranslations(), row.language);
    const Catalogue catalogue(row.language);

    {
        MainWindow window;
        auto* button = window.findChild<QPushButton*>("unpackButton");
        ASSERT_NE(button, nullptr);
        const QString expected = catalogue.Program("MainWindow", "Unpack ZIP or RAR file");
        // The button's lettering is drawn as a picture, so the accessible name is where its text
        // can be read.
        EXPECT_EQ(button->accessibleName().toStdString(), expected.toStdString());
        catalogue.ExpectInLanguage(button->accessibleName(), "Unpack ZIP or RAR file");
    }

    TempDir tmp;
    // An end record that claims 60,000 entries in an empty directory.
    testsupport::WriteFileBytes(tmp / "broken.zip",
        std::string("PK\x05\x06\0\0\0\0\x60\xea\x60\xea\0\0\0\0\0\0\0\0\0\0", 22));
    Observed observed;
    ProgressWindow progress(nullptr);
    progress.Run(UnpackRequestFor((tmp / "broken.zip").string()));
    ASSERT_EQ(observed.boxes.size(), 1u);
    const char* line = "Zipfile is corrupt or not a zipfile";
    EXPECT_EQ(observed.boxes[0].text, catalogue.Program("JobLine", line).toStdString() + "\n");
    // Trimmed first, because the added line break alone would make an English text differ from its
    // source.
    catalogue.ExpectInLanguage(QString::fromStdString(observed.boxes[0].text).trimmed(), line);
    EXPECT_EQ(progress.windowTitle().toStdString(), catalogue.Program("ProgressWindow", "Unpacking").toStdString());
}

TEST_P(LocaleTable, CommandLineAnswersInTheChosenLanguage)
{
    const LocaleRow& row = GetParam();
    const Catalogue catalogue(row.language);
    // The reference for the untranslated rows, printed under the plain C locale.
    const std::string english = Printed({{"LC_ALL", "C"}}, "--help", nullptr);
    std::string errors;
    const std::string help = Printed(row.environment, "--help", nullptr);
    Printed(row.environment, "--no-such-option", &errors);
    if (row.language.empty()) {
        EXPECT_EQ(help, english);
        // Only the first line is compared; what follows the error message is left open.
        EXPECT_EQ(errors.substr(0, errors.find('\n')), "stavemere: Unknown option 'no-such-option'.");
        return;
    }
    const char* usage = "Usage: stavemere [--] [ARCHIVE...]\n       stavemere --zip [--] PATH...\n";
    const QString translatedUsage = catalogue.Program("CommandLine", usage);
    // The length is counted in UTF-8 bytes, as the printed help is a byte string. A Cyrillic
    // letter is one unit in a QString but two bytes here, so the QString's own size would cut the
    // text short.
    EXPECT_EQ(help.substr(0, static_cast<std::size_t>(translatedUsage.toUtf8().size())), translatedUsage.toStdString());
    catalogue.ExpectInLanguage(translatedUsage, usage);
    const char* option = "Show this help and exit.";
    EXPECT_NE(help.find(catalogue.Program("CommandLine", option).toStdString()), std::string::npos) << help;
    catalogue.ExpectInLanguage(catalogue.Program("CommandLine", option), option);
    // Qt's own words: the headings and the parser's error.
    EXPECT_NE(help.find("\n" + catalogue.Qt("QCommandLineParser", "Options:").toStdString() + "\n"), std::string::npos)
        << help;
    const QString unknown = catalogue.Qt("QCommandLineParser", "Unknown option '%1'.").arg("no-such-option");
    // The program puts its name before Qt's message, and the option appears without its dashes.
    EXPECT_EQ(errors.substr(0, errors.find('\n')), "stavemere: " + unknown.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTable, ::testing::ValuesIn(LocaleRows()),
    [](const ::testing::TestParamInfo<LocaleRow>& row) { return RowName(row.param); });

// Fitting one label or caption: a text that does not fit is cut off on screen.
void ExpectFits(const QWidget* widget, const QString& text, int width)
{
    // Measured in the widget's own font, as a label may use another one than the window.
    const QFontMetrics metrics(widget->font());
    EXPECT_LE(metrics.horizontalAdvance(text), width)
        << widget->objectName().toStdString() << ": " << text.toStdString();
}

void ExpectEveryLabelFits(const QWidget& window)
{
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->objectName() == "itemLabel")
            continue;
        // A wrapped label has a given width and grows downwards, so the height its text needs is
        // what must fit. The others stay on one line and are measured across.
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->contentsRect().width()), label->height())
                << label->text().toStdString();
        } else {
            ExpectFits(label, label->text(), label->contentsRect().width());
        }
    }
    // The caption must stay 16 pixels short of the box's full width.
    for (const QGroupBox* box : window.findChildren<QGroupBox*>())
        ExpectFits(box, box->title(), box->width() - 16);
}

class ShippedLanguage : public ::testing::TestWithParam<std::string> {};

// In every language each text fits the place the window gives it.
TEST_P(ShippedLanguage, EveryTextFitsItsPlace)
{
    App();
    // LANG has to name a locale other than C, or the LANGUAGE list would be ignored. German stands
    // there for every row, and the list decides the language.
    LanguageEnvironment environment(Environment{{"LANGUAGE", GetParam()}, {"LANG", "de_DE.UTF-8"}});
    ASSERT_EQ(platform::LoadUserTranslations(), GetParam());
    const Catalogue catalogue(GetParam());

    MainWindow window;
    // Measured while the window is shown, when its layout has given the labels their final sizes.
    RunMainWindow(window, [&] {
        ExpectEveryLabelFits(window);
        // The picture spells the English lettering; the translated one is drawn in its place.
        auto* button = window.findChild<QPushButton*>("unpackButton");
        // A failed ASSERT leaves only this lambda; the checks of the password prompt below still
        // run.
        ASSERT_NE(button, nullptr);
        // Both pictures are drawn at the same size and at a pixel ratio of 1.0, so they can be
        // compared pixel by pixel.
        const QImage face = button->icon().pixmap(QSize(229, 36), 1.0).toImage();
        const QImage english = artwork::SvgIcon(artwork::kUnpackButton, window.palette().color(QPalette::ButtonText))
                                   .pixmap(QSize(229, 36), 1.0)
                                   .toImage();
        ASSERT_EQ(face.size(), english.size());
        EXPECT_NE(face, english);
        // Counts the pixels that are not fully transparent from column 45 on; what lies to the
        // left is not taken for lettering. On a face of 229 by 36 that area is 184 by 36, or 6,624
        // pixels, of which more than 100 must be covered.
        int lettering = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 45; x < face.width(); ++x)
                lettering += qAlpha(face.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(lettering, 100) << "the translated lettering is drawn";
        // ...and nothing of the English one is left under it.
        const QImage blank =
            artwork::ButtonFace(artwork::kUnpackButton, Qt::black, " ").pixmap(QSize(229, 36), 1.0).toImage();
        // The caption is a single space, so no letter is drawn and a covered pixel here could only
        // come from the picture itself.
        for (int y = 0; y < blank.height(); ++y)
            for (int x = 45; x < blank.width(); ++x)
                ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0) << x << "," << y;
    });

    PasswordPrompt prompt(nullptr);
    ExpectEveryLabelFits(prompt);
    const auto* firstLine = prompt.findChild<QLabel*>("firstLine");
    ASSERT_NE(firstLine, nullptr);
    // The check of all labels sees only the text a label holds at that moment, so this message is
    // measured against the same place by itself.
    ExpectFits(firstLine, catalogue.Program("PasswordPrompt", "The password you gave was incorrect."),
        firstLine->contentsRect().width());
    for (const char* button : {"okButton", "cancelButton"}) {
        const auto* pushButton = prompt.findChild<QPushButton*>(button);
        ASSERT_NE(pushButton, nullptr);
        // Eight pixels of the button's width are kept free beside the caption.
        ExpectFits(pushButton, pushButton->text(), pushButton->width() - 8);
    }
}

// The list is read while the tests are registered, before a test body has called App(), so
// ShippedLanguages has to work without that call.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguage, ::testing::ValuesIn(platform::ShippedLanguages()),
    [](const ::testing::TestParamInfo<std::string>& language) { return language.param; });

// Russian messages with Japanese character types: the texts follow the
// messages, an old ZIP's names the character type.
TEST(Translations, MessagesAndLegacyNamesFollowTheirOwnVariables)
{
    App();
    // LC_ALL and LANGUAGE are cleared by this scope; either of them could override the split
    // between the two variables.
    LanguageEnvironment environment(Environment{{"LC_MESSAGES", "ru_RU.UTF-8"}, {"LC_CTYPE", "ja_JP.UTF-8"}});
    ASSERT_EQ(platform::LoadUserTranslations(), "ru");
    const Catalogue catalogue("ru");

    TempDir tmp;
    // A name in the Japanese DOS code page, from a DOS host, without the UTF-8 flag.
    const std::string script = "import zipfile\n"
                               "info = zipfile.ZipInfo('XXXX.txt')\n"
                               "info.create_system = 0\n"
                               "with zipfile.ZipFile('old.zip', 'w') as z:\n"
                               "    z.writestr(info, b'hello')\n"
                               "data = open('old.zip', 'rb').read().replace(b'XXXX.txt', '日本.txt'.encode('cp932'))\n"
                               "open('old.zip', 'wb').write(data)\n";
    // The script writes a plain ASCII name first, so zipfile sets no UTF-8 flag, then swaps the
    // bytes in the finished file. XXXX and the two Japanese characters in cp932 are both 4 bytes
    // long, so the stored lengths and offsets stay right, and the swap reaches the name in the
    // file header and in the central directory.
    testsupport::WriteFileBytes(tmp / "make.py", script);
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(tmp.path().string()) + " && python3 make.py"), 0);

    Observed observed;
    ProgressWindow progress(nullptr);
    progress.Run(UnpackRequestFor((tmp / "old.zip").string()));
    ASSERT_EQ(observed.boxes.size(), 1u);
    EXPECT_EQ(observed.boxes[0].text, catalogue.Program("ProgressWindow", "Completed successfully").toStdString());
    catalogue.ExpectInLanguage(QString::fromStdString(observed.boxes[0].text), "Completed successfully");
    // Found under its proper name only if the bytes were read as Japanese; Russian messages must
    // not lead to a Cyrillic code page.
    EXPECT_EQ(testsupport::ReadFileBytes(tmp / "old" / "日本.txt"), "hello");
}

// Every line a job can give is in the catalogue, and a translated line keeps
// the name it carried, also a name that looks like a placeholder.
TEST(Translations, JobLinesKeepTheirNames)
{
    App();
    LanguageEnvironment environment(Environment{{"LANG", "de_DE.UTF-8"}});
    ASSERT_EQ(platform::LoadUserTranslations(), "de");
    const Catalogue catalogue("de");
    struct Row {
        std::string line;
        QString expected;
    };
    // The expected texts are built with replace, which does not search what it has just inserted,
    // so "../%1/%V" survives as a name. A CRC line with the password hint is translated in two
    // steps, first the inner line and then the hint around it. A line unknown to the catalogue
    // stays as it is, though a hint after it is still translated.
    const Row rows[] = {
        {"Unsafe path in archive: ../%1/%V",
            catalogue.Program("JobLine", "Unsafe path in archive: %1").replace("%1", "../%1/%V")},
        {"disk: 2.rar: CRC error", catalogue.Program("JobLine", "%V: CRC error").replace("%V", "disk: 2.rar")},
        {"a.rar: CRC error (wrong password?)",
            catalogue.Program("JobLine", "%1 (wrong password?)")
                .replace("%1", catalogue.Program("JobLine", "%V: CRC error").replace("%V", "a.rar"))},
        {"big.bin: needs 4096 MB of memory to unpack",
            catalogue.Program("JobLine", "%E: needs %M of memory to unpack")
                .replace("%E", "big.bin")
                .replace("%M", "4096 MB")},
        // A name that ends with the password hint is kept as it is, not taken for a wrapped line.
        {"FIFO skipped: x (wrong password?)",
            catalogue.Program("JobLine", "FIFO skipped: %1").replace("%1", "x (wrong password?)")},
        {"Unable to create: x (wrong password?) (wrong password?)",
            catalogue.Program("JobLine", "Unable to create: %1")
                .replace("%1", "x (wrong password?) (wrong password?)")},
        {"File missing: a.rar (wrong password?)",
            catalogue.Program("JobLine", "File missing: %1").replace("%1", "a.rar (wrong password?)")},
        {"A line no job gives", "A line no job gives"},
        {"A line no job gives (wrong password?)",
            catalogue.Program("JobLine", "%1 (wrong password?)").replace("%1", "A line no job gives")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // A fresh outcome for each row, so the box text comes from that one line, and the line
        // break added after it is part of what is expected.
        JobOutcome outcome;
        outcome.kind = JobOutcome::Kind::Failed;
        outcome.lines = {row.line};
        EXPECT_EQ(ErrorBoxTextFor(outcome).shown, row.expected.toStdString() + "\n");
    }
}

}  // namespace
