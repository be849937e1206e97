// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobLines.h"

#include "Translations.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kContext = "JobLine";

// Every template of the ZIP library, the RAR binding's table and the jobs,
// with its name or path as %1 where the line ends with one.
constexpr const char* const kTemplates[] = {
    // ZIP results
    QT_TRANSLATE_NOOP("JobLine", "Success"),
    QT_TRANSLATE_NOOP("JobLine", "Couldn't create/open file"),
    QT_TRANSLATE_NOOP("JobLine", "Failed to allocate memory"),
    QT_TRANSLATE_NOOP("JobLine", "Error writing to file"),
    QT_TRANSLATE_NOOP("JobLine", "Zipfile is corrupt or not a zipfile"),
    QT_TRANSLATE_NOOP("JobLine", "Error reading file"),
    QT_TRANSLATE_NOOP("JobLine", "Failed to unzip file"),
    QT_TRANSLATE_NOOP("JobLine", "Failed to create ZIP file"),
    QT_TRANSLATE_NOOP("JobLine", "Unknown zip result code"),
    QT_TRANSLATE_NOOP("JobLine", "Unsafe path in archive: %1"),
    // The jobs
    QT_TRANSLATE_NOOP("JobLine", "Wrong type of file"),
    QT_TRANSLATE_NOOP("JobLine", "Could not find file: \"%1\""),
    QT_TRANSLATE_NOOP("JobLine", "Not enough free disk space to unpack this archive"),
    QT_TRANSLATE_NOOP("JobLine", "Unable to create the folder \"%1\""),
    // RAR
    QT_TRANSLATE_NOOP("JobLine", "File missing: %1"),
    QT_TRANSLATE_NOOP("JobLine", "%1 (wrong password?)"),
    QT_TRANSLATE_NOOP("JobLine", "RAR support is not available: the RAR engine library could not be loaded"),
    QT_TRANSLATE_NOOP("JobLine", "Not enough memory"),
    QT_TRANSLATE_NOOP("JobLine", "%E: out of memory"),
    QT_TRANSLATE_NOOP("JobLine", "%V: out of memory"),
    QT_TRANSLATE_NOOP("JobLine", "%V: Archive header broken"),
    QT_TRANSLATE_NOOP("JobLine", "%V: CRC error"),
    QT_TRANSLATE_NOOP("JobLine", "%V: File header broken"),
    QT_TRANSLATE_NOOP("JobLine", "%V: File is broken"),
    QT_TRANSLATE_NOOP("JobLine", "%V Is not RAR archive"),
    QT_TRANSLATE_NOOP("JobLine", "%V: Bad volume"),
    QT_TRANSLATE_NOOP("JobLine", "%V: unsupported format or encryption"),
    QT_TRANSLATE_NOOP("JobLine", "%V: Unknown archive format"),
    QT_TRANSLATE_NOOP("JobLine", "Cannot open %V"),
    QT_TRANSLATE_NOOP("JobLine", "%V: Could not open the RAR file"),
    QT_TRANSLATE_NOOP("JobLine", "Unable to create \"%E\" on the hard disk drive."),
    QT_TRANSLATE_NOOP("JobLine", "%V: File close error"),
    QT_TRANSLATE_NOOP("JobLine", "Unable to extract \"%E\" because of a read error."),
    QT_TRANSLATE_NOOP("JobLine", "%V: read error"),
    QT_TRANSLATE_NOOP("JobLine", "Unable to write %E to the hard disk drive."),
    QT_TRANSLATE_NOOP("JobLine", "%V: Unknown error"),
    QT_TRANSLATE_NOOP("JobLine", "%E: needs %M of memory to unpack"),
    QT_TRANSLATE_NOOP("JobLine", "%V: needs %M of memory to unpack"),
    QT_TRANSLATE_NOOP("JobLine", "%V: Error opening archive"),
    QT_TRANSLATE_NOOP("JobLine", "%E: damaged or unsupported data"),
    QT_TRANSLATE_NOOP("JobLine", "%V: damaged or unsupported data"),
    // 7z, tar and single compressed files
    QT_TRANSLATE_NOOP("JobLine", "The file is not a 7z archive, or it is damaged"),
    QT_TRANSLATE_NOOP("JobLine", "The file is not a tar archive, or it is damaged"),
    QT_TRANSLATE_NOOP("JobLine", "The file is not compressed as its name says, or it is damaged"),
    QT_TRANSLATE_NOOP("JobLine", "The 7z archive is encrypted, and encrypted 7z archives cannot be unpacked"),
    QT_TRANSLATE_NOOP("JobLine", "The archive is damaged"),
    QT_TRANSLATE_NOOP("JobLine", "The archive is damaged at: %1"),
    QT_TRANSLATE_NOOP("JobLine", "The compressed file is damaged"),
    QT_TRANSLATE_NOOP("JobLine", "Hard link to a file not unpacked here, skipped: %1"),
    QT_TRANSLATE_NOOP("JobLine", "Device skipped: %1"),
    QT_TRANSLATE_NOOP("JobLine", "FIFO skipped: %1"),
    QT_TRANSLATE_NOOP("JobLine", "Socket skipped: %1"),
    QT_TRANSLATE_NOOP("JobLine", "Unable to create: %1"),
    QT_TRANSLATE_NOOP("JobLine", "Error writing to file: %1"),
};

// "%1 (wrong password?)" holds a whole line of its own, translated in turn.
constexpr const char* kWrappingTemplate = "%1 (wrong password?)";

struct Matcher {
    const char* source;
    QString leading;  // the literal text before the first placeholder
    QString trailing;  // ...and after the last
    QRegularExpression pattern;
    QStringList placeholders;  // in the order the template has them
    qsizetype literalLength = 0;
};

const QRegularExpression& PlaceholderPattern()
{
    static const QRegularExpression pattern(QStringLiteral("%[1-9VEM]"));
    return pattern;
}

Matcher MatcherFor(const char* source)
{
    Matcher matcher{source, {}, {}, {}, {}, 0};
    const QString text = QString::fromUtf8(source);
    QString pattern = QStringLiteral("^");
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = PlaceholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString literal = text.mid(at, match.capturedStart() - at);
        if (matcher.placeholders.isEmpty())
            matcher.leading = literal;
        pattern += QRegularExpression::escape(literal) + QStringLiteral("(.*)");
        matcher.literalLength += literal.size();
        matcher.placeholders << match.captured();
        at = match.capturedEnd();
    }
    const QString rest = text.mid(at);
    if (matcher.placeholders.isEmpty())
        matcher.leading = rest;
    matcher.trailing = rest;
    matcher.literalLength += rest.size();
    pattern += QRegularExpression::escape(rest) + QStringLiteral("$");
    matcher.pattern = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
    return matcher;
}

const std::vector<Matcher>& Matchers()
{
    static const std::vector<Matcher> matchers = [] {
        std::vector<Matcher> all;
        for (const char* source : kTemplates)
            all.push_back(MatcherFor(source));
        return all;
    }();
    return matchers;
}

// The translated template with each placeholder replaced by what the line
// held in its place, in one pass, so a name holding "%1" stays as it is.
QString Filled(const QString& translated, const Matcher& matcher, const QStringList& values)
{
    QString line;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = PlaceholderPattern().globalMatch(translated);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        line += translated.mid(at, match.capturedStart() - at);
        const qsizetype index = matcher.placeholders.indexOf(match.captured());
        line += index >= 0 ? values[index] : match.captured();
        at = match.capturedEnd();
    }
    return line + translated.mid(at);
}

// The template that made the line, the wrapping one left out, with what the
// line holds in its placeholders; none when no such template matches.
const Matcher* BestMatch(const QString& line, QStringList& values)
{
    const Matcher* best = nullptr;
    for (const Matcher& matcher : Matchers()) {
        if (qstrcmp(matcher.source, kWrappingTemplate) == 0)
            continue;
        if (best && matcher.literalLength <= best->literalLength)
            continue;
        if (!line.startsWith(matcher.leading) || !line.endsWith(matcher.trailing))
            continue;
        const QRegularExpressionMatch match = matcher.pattern.match(line);
        if (!match.hasMatch())
            continue;
        best = &matcher;
        values = match.capturedTexts().mid(1);
    }
    return best;
}

// The matcher's template in the loaded language, filled with the values.
QString FromTemplate(const Matcher& matcher, const QStringList& values)
{
    return Filled(platform::Translate(kContext, matcher.source), matcher, values);
}

QString Translated(const QString& line)
{
    QStringList values;
    if (const Matcher* best = BestMatch(line, values))
        return FromTemplate(*best, values);
    // Only a line no other template made is a wrapped one, and it wraps one
    // line, never another wrapped one: a name that ends with the hint, once
    // or many times over, stays as it is.
    static const QString hint = QString::fromUtf8(kWrappingTemplate).mid(2);
    if (!line.endsWith(hint))
        return line;
    const QString inner = line.chopped(hint.size());
    const Matcher* wrapped = BestMatch(inner, values);
    const QStringList innerText = {wrapped ? FromTemplate(*wrapped, values) : inner};
    const auto wrapping = std::find_if(Matchers().begin(), Matchers().end(),
        [](const Matcher& matcher) { return qstrcmp(matcher.source, kWrappingTemplate) == 0; });
    return FromTemplate(*wrapping, innerText);
}

}  // namespace

std::span<const char* const> JobLineTemplates()
{
    return kTemplates;
}

QString TranslatedJobLine(const std::string& line)
{
    return Translated(QString::fromUtf8(line.c_str(), static_cast<qsizetype>(line.size())));
}
