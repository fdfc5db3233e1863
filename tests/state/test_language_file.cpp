/*
 * Follows a language file from bytes to table: decodeLanguageFile picks the encoding,
 * applyLanguageText overlays the STR lines on the slots, and loadLanguage finds the file in a
 * folder and does both over fresh English. Load_Language does the same for the shared state and
 * corrects its Language_Name. Most checks end in expectTable, which compares the whole table, so a
 * line that disturbs another slot fails as well.
 */
#include "state/app_state.h"
#include "state/language_file.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

using state::LangStrings;

struct LineCase {
    const char16_t* line;
    std::map<int, QString> changed;  // every other slot keeps its English text
};

// Blanks around a text are trimmed and /#/ starts a comment. Text after a pilcrow keeps its blanks
// and ends at the next pilcrow: "¶ to ¶" gives " to ", and "¶a¶b¶" gives "a". An empty text
// without a pilcrow leaves the slot alone, while a lone pilcrow empties it. Keys are
// case-sensitive, with plain decimal slots from 0 to 2099.
const LineCase lineCases[] = {
    {u"STR12 = Information", {{12, "Information"}}},
    {u"  \tSTR12 = Informazioni  \t", {{12, "Informazioni"}}},
    {u"STR12=Informazioni", {{12, "Informazioni"}}},
    {u"STR 12 = x", {{12, "x"}}},
    {u"STR0 = first", {{0, "first"}}},
    {u"STR2099 = last", {{2099, "last"}}},
    {u"STR12 = a = b", {{12, "a = b"}}},
    {u"STR12 = x /#/ c", {{12, "x"}}},
    {u"STR12 = x/#/c /#/ d", {{12, "x"}}},
    {u"STR12 = \"quoted\" \\ text", {{12, "\"quoted\" \\ text"}}},
    {u"STR68 = \u00B6 to \u00B6", {{68, " to "}}},
    {u"STR68 = \u00B6 to \u00B6 /#/ comment", {{68, " to "}}},
    {u"STR68 = \u00B6", {{68, ""}}},
    {u"STR68 = \u00B6\u00B6", {{68, ""}}},
    {u"STR68 = a\u00B6b", {{68, "a"}}},
    {u"STR68 = \u00B6a\u00B6b\u00B6", {{68, "a"}}},
    {u"str12 = x", {}},
    {u"Str12 = x", {}},
    {u"STR2100 = x", {}},
    {u"STR-1 = x", {}},
    {u"STR1.5 = x", {}},
    {u"STR0x0C = x", {}},
    {u"STR12x = y", {}},
    {u"STR = x", {}},
    {u"STR12 x", {}},
    {u"STR12 = ", {}},
    {u"STR12 =", {}},
    {u"STR12 = /#/ only a comment", {}},
    {u"; STR12 = x", {}},
    {u"", {}},
};

void expectTable(const LangStrings& table, const std::map<int, QString>& changed)
{
    for (int n = 0; n < LangStrings::Num_Lang_Strings; ++n) {
        const auto it = changed.find(n);
        // Stops at the first wrong slot, so one fault does not print some two thousand failures.
        ASSERT_EQ(table[n], it != changed.end() ? it->second : LangStrings::builtIn(n)) << "slot " << n;
    }
}

TEST(LanguageFile, EachLineForm)
{
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        LangStrings table;
        state::applyLanguageText(table, QString::fromUtf16(c.line));
        expectTable(table, c.changed);
    }
}

TEST(LanguageFile, LinesInOrderWithEveryLineEnd)
{
    LangStrings table;
    // Mixes CRLF, LF and a lone CR, and ends without a line break. The heading is ignored, and
    // slot 12 is set twice, "uno" then "tre", so the later line must win.
    state::applyLanguageText(table, u"[Italiano]\r\nSTR12 = uno\nSTR13 = due\rSTR12 = tre\r\n\r\nSTR14 = quattro");
    expectTable(table, {{12, "tre"}, {13, "due"}, {14, "quattro"}});
}

struct EncodingCase {
    const char* name;
    QByteArray bytes;
    QString expected;
};

TEST(LanguageFile, Encodings)
{
    // The UTF-16 rows give their length because they hold zero bytes, at which a plain literal
    // would end: 2 bytes of mark and 9 characters of 2 bytes make 20. Their literals are split
    // before the digits, or "\0" followed by "1" would be read as one octal escape.
    const EncodingCase cases[] = {
        // No mark: Windows-1252, where 0x80 is the euro sign, 0xB6 the pilcrow and 0x9F "Y" with diaeresis.
        {"1252", QByteArray("STR12 = \xB6\x80 a\x9F \xB6\r\n"), QString::fromUtf16(u"\u20AC a\u0178 ")},
        {"1252 latin", QByteArray("STR12 = Caract\xE8re"), QString::fromUtf16(u"Caract\u00E8re")},
        {"utf-8", QByteArray("\xEF\xBB\xBFSTR12 = Caract\xC3\xA8re \xE2\x82\xAC"),
         QString::fromUtf16(u"Caract\u00E8re \u20AC")},
        {"utf-16le", QByteArray("\xFF\xFES\0T\0R\0" "1\0" "2\0 \0=\0 \0\xAC\x20", 20), QString::fromUtf16(u"\u20AC")},
        {"utf-16be", QByteArray("\xFE\xFF\0S\0T\0R\0" "1\0" "2\0 \0=\0 \x20\xAC", 20), QString::fromUtf16(u"\u20AC")},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        LangStrings table;
        state::applyLanguageText(table, state::decodeLanguageFile(c.bytes));
        EXPECT_EQ(table[12], c.expected);
    }
}

// Each test gets its own empty folder and a fresh table, so no language file carries over from one
// test to the next.
class LoadLanguage : public ::testing::Test {
protected:
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
    LangStrings table;
};

TEST_F(LoadLanguage, StartsFromEnglishEveryTime)
{
    write("Italiano.lng", "STR12 = Informazioni\r\nSTR13 = Opzioni\r\n");
    write("Deutsch.lng", "STR12 = Information (de)\r\n");
    ASSERT_TRUE(state::loadLanguage(table, dir.path(), "Italiano"));
    EXPECT_EQ(table[13], "Opzioni");
    ASSERT_TRUE(state::loadLanguage(table, dir.path(), "Deutsch"));
    // Slot 13 must be English again: Deutsch.lng does not name it, and "Opzioni" from the first
    // load may not remain.
    expectTable(table, {{12, "Information (de)"}});
}

TEST_F(LoadLanguage, MissingFileFallsBackToEnglishFile)
{
    write("English.lng", "STR12 = Info\r\n");
    table.set(13, "stale");
    // False reports that the requested language was not found, even though English.lng was applied
    // in its place.
    EXPECT_FALSE(state::loadLanguage(table, dir.path(), "Klingon"));
    expectTable(table, {{12, "Info"}});
}

TEST_F(LoadLanguage, EnglishFileOverlaysEnglish)
{
    write("English.lng", "STR12 = Info\r\n");
    EXPECT_TRUE(state::loadLanguage(table, dir.path(), "English"));
    expectTable(table, {{12, "Info"}});
}

TEST_F(LoadLanguage, NoFilesAtAllLeavesBuiltInEnglish)
{
    table.set(12, "stale");
    EXPECT_FALSE(state::loadLanguage(table, dir.path(), "Italiano"));
    expectTable(table, {});
}

TEST_F(LoadLanguage, NameThatLeavesTheFolderCountsAsMissing)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    write("sub/Evil.lng", "STR12 = evil\r\n");
    EXPECT_FALSE(state::loadLanguage(table, dir.path(), "sub/Evil"));
    // From inside sub, this name leads back to a file that does exist, so the refusal comes from
    // the path in the name and not from a failed lookup.
    EXPECT_FALSE(state::loadLanguage(table, dir.filePath("sub"), "../sub/Evil"));
    expectTable(table, {});
}

TEST_F(LoadLanguage, UnreadableFileRaisesWithEnglishInPlace)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Broken.lng"));  // exists, but cannot be read as a file
    table.set(12, "stale");
    EXPECT_THROW(state::loadLanguage(table, dir.path(), "Broken"), std::runtime_error);
    // The table is reset before the read fails, so a caller that catches the error has built-in
    // English and not "stale".
    expectTable(table, {});
}

TEST_F(LoadLanguage, SharedStateFallsBackToEnglishName)
{
    testing_support::ScriptedUi ui;
    state::AppState state(3004, ui);
    state.Language_Folder = dir.path();
    state.Language_Name = "Italiano";
    // The folder is still empty, so the load falls back and the name must follow what is really in
    // the table.
    state::Load_Language(state);
    EXPECT_EQ(state.Language_Name, "English");

    write("Italiano.lng", "STR12 = Informazioni\r\n");
    state.Language_Name = "Italiano";
    // The same state loads again now that the file exists; the earlier fallback must not stick.
    state::Load_Language(state);
    EXPECT_EQ(state.Language_Name, "Italiano");
    EXPECT_EQ(state.Lang_Strings[12], "Informazioni");
}

} // namespace
