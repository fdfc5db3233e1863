#pragma once
// Language files "<language>.lng": lines "STR<n> = <text>" that overlay the built-in English texts.
#include "state/lang_strings.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace state {

class AppState;

inline constexpr const char* kEnglishLanguage = "English";

struct LanguageLine {
    int slot;
    QString text;
};

// The slot and text a line sets, or nothing for a line that sets no slot (comments, bad numbers,
// empty texts). "/#/" starts a comment; a text between two pilcrows keeps its outer blanks.
std::optional<LanguageLine> parseLanguageLine(QStringView line);

// A byte-order mark selects UTF-8, UTF-16 LE or BE; without one the file is Windows-1252.
QString decodeLanguageFile(const QByteArray& bytes);

// Applies every line of a decoded file in order; a later line for a slot wins.
void applyLanguageText(LangStrings& table, QStringView fileText);

// Overlays one language file; throws std::runtime_error when it cannot be opened or read.
void Load_Language_File(LangStrings& table, const QString& fileName);

// <folder>/<name>.lng, or the file of the folder whose name differs from it only in case; empty for
// a name that would reach outside the folder.
QString languageFilePath(const QString& languageFolder, const QString& languageName);

// Resets the table to English, then overlays <folder>/<name>.lng. Returns whether that file was
// found; when not, English.lng (if present) was overlaid and the language in use becomes English.
// Throws std::runtime_error when a file that exists cannot be read; the table is English then.
bool loadLanguage(LangStrings& table, const QString& languageFolder, const QString& languageName);
// The same for the file a language was listed from (a file name of the folder, with its extension).
bool loadListedLanguage(LangStrings& table, const QString& languageFolder, const QString& listedFile);

// loadLanguage for the shared state: Language_Name becomes "English" when its file is missing.
void Load_Language(AppState& state);

} // namespace state
