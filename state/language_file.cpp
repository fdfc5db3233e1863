/*
 * Finds a language file, decodes its bytes and overlays its lines on the message table. The load
 * functions share one path: reset the table to English, read the whole file, decode it, split it
 * into lines and set a slot for each line that parses. Lines that do not parse are skipped
 * silently, whereas a file that exists but cannot be read throws. A missing file is no error:
 * English.lng is tried instead and the caller gets false.
 */
#include "state/language_file.h"

#include "common/file.h"
#include "common/text.h"
#include "state/app_state.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <stdexcept>

namespace state {

namespace {

constexpr char16_t kPilcrow = u'\u00B6';

// Slot numbers are plain decimal: an optional sign, then digits.
std::optional<int> decimal(QStringView text)
{
    const qsizetype first = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    // Refuses an empty text and a lone sign, neither of which has a digit.
    if (first >= text.size()) return std::nullopt;
    for (qsizetype k = first; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9') return std::nullopt;
    // Digits alone can still overflow an int, as in "99999999999"; ok is then false and the line
    // sets nothing.
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::runtime_error fileError(const QString& fileName, const QFile& file)
{
    return std::runtime_error(
        QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
}

} // namespace

std::optional<LanguageLine> parseLanguageLine(QStringView rawLine)
{
    const QString line = common::trim(rawLine);
    if (!line.startsWith(QLatin1String("STR"))) return std::nullopt;
    // The first "=" splits the line, so the text itself may contain more of them.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;

    // The number runs from after "STR" up to the "="; "STR12=x" sets slot 12, not slot 1.
    const std::optional<int> slot = decimal(common::trim(QStringView(line).mid(3, eq - 3)));
    if (!slot || *slot < 0 || *slot >= LangStrings::Num_Lang_Strings) return std::nullopt;

    QString text = common::trim(QStringView(line).mid(eq + 1));
    if (text.isEmpty()) return std::nullopt;
    // The comment is cut before the pilcrows are looked at, so a pilcrow inside a comment has no
    // effect on the text.
    const qsizetype comment = text.indexOf(QLatin1String("/#/"));
    if (comment >= 0) {
        text = common::trim(QStringView(text).left(comment));
        if (text.isEmpty()) return std::nullopt;
    }
    // Nothing is trimmed from here on, which is what preserves the outer blanks: "¶ Open ¶"
    // becomes " Open ¶" and then " Open ". The empty-text tests are also behind, so "¶¶" does set
    // its slot, to an empty string.
    if (text.startsWith(kPilcrow)) text.remove(0, 1);
    const qsizetype pilcrow = text.indexOf(kPilcrow);
    if (pilcrow >= 0) text.truncate(pilcrow);
    return LanguageLine{*slot, text};
}

QString decodeLanguageFile(const QByteArray& bytes)
{
    struct Bom {
        const char* mark;
        QStringConverter::Encoding encoding;
    };
    static const Bom boms[] = {
        {"\xEF\xBB\xBF", QStringConverter::Utf8},
        {"\xFF\xFE", QStringConverter::Utf16LE},
        {"\xFE\xFF", QStringConverter::Utf16BE},
    };
    for (const Bom& bom : boms) {
        if (bytes.startsWith(bom.mark)) {
            QStringDecoder decoder(bom.encoding);  // drops the mark itself
            return decoder(bytes);
        }
    }
    // The code page the language files were written in.
    QStringDecoder decoder("Windows-1252");
    return decoder(bytes);
}

void applyLanguageText(LangStrings& table, QStringView fileText)
{
    // CR LF, LF and CR all end a line; the empty pieces between CR and LF set nothing.
    qsizetype start = 0;
    // Runs one step past the last character, so that a final line without a line end is applied
    // too.
    for (qsizetype i = 0; i <= fileText.size(); ++i) {
        if (i < fileText.size() && fileText[i] != u'\r' && fileText[i] != u'\n') continue;
        if (const auto line = parseLanguageLine(fileText.mid(start, i - start)))
            table.set(line->slot, line->text);
        start = i + 1;
    }
}

void Load_Language_File(LangStrings& table, const QString& fileName)
{
    QFile file(fileName);
    // Checked before opening, since opening something like a named pipe could block. A missing
    // file passes this test and fails in open() instead.
    if (file.exists() && !common::isRegularFile(fileName))
        throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". Not a regular file").arg(fileName).toStdString());
    if (!file.open(QIODevice::ReadOnly)) throw fileError(fileName, file);
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself and may return only part of the file. Testing the error
    // before anything is applied keeps a partial read out of the table.
    if (file.error() != QFileDevice::NoError) throw fileError(fileName, file);
    applyLanguageText(table, decodeLanguageFile(bytes));
}

QString languageFilePath(const QString& languageFolder, const QString& languageName)
{
    // The empty path makes loadLanguageFrom fall back to English.
    if (languageName.contains(u'/') || languageName.contains(u'\\')) return {};
    const QString exact = languageFolder + u'/' + languageName + QLatin1String(".lng");
    // An exact match wins, so the folder is searched only when the name as given does not exist.
    if (QFileInfo::exists(exact)) return exact;
    // Language files come from a file system that ignores case: "Italiano.LNG" is the file of "Italiano".
    const QString wanted = languageName + QLatin1String(".lng");
    for (const QString& entry : QDir(languageFolder).entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return languageFolder + u'/' + entry;
    return exact;
}

namespace {
bool loadLanguageFrom(LangStrings& table, const QString& languageFolder, const QString& fileName)
{
    // Done first, so that slots the new file leaves out show English rather than the previous
    // language, and so that a read error leaves the table in English.
    table.resetToEnglish();
    if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
        Load_Language_File(table, fileName);
        return true;
    }
    const QString english = languageFilePath(languageFolder, QLatin1String(kEnglishLanguage));
    if (QFileInfo::exists(english)) Load_Language_File(table, english);
    return false;
}
} // namespace

bool loadLanguage(LangStrings& table, const QString& languageFolder, const QString& languageName)
{
    return loadLanguageFrom(table, languageFolder, languageFilePath(languageFolder, languageName));
}

bool loadListedLanguage(LangStrings& table, const QString& languageFolder, const QString& listedFile)
{
    // A listed name containing a separator is replaced by an empty path, which ends in the English
    // fallback.
    const bool plain = !listedFile.contains(u'/') && !listedFile.contains(u'\\');
    return loadLanguageFrom(table, languageFolder, plain ? languageFolder + u'/' + listedFile : QString());
}

void Load_Language(AppState& state)
{
    // If loading throws, the assignment is not reached and Language_Name keeps its value.
    if (!loadLanguage(state.Lang_Strings, state.Language_Folder, state.Language_Name))
        state.Language_Name = QLatin1String(kEnglishLanguage);
}

} // namespace state
