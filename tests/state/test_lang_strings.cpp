/*
 * Compares the built-in English table, slot by slot, with a text file of quoted messages, then
 * checks the table's bounds and its reset. The quoted file is parsed into a map from slot to text,
 * and a slot missing from that map must hold a single space, not an empty string.
 */
#include "state/lang_strings.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

using state::LangStrings;

// Slot and text of every built-in English text, as the windows' documentation quotes them.
std::map<int, QString> quotedTexts()
{
    std::map<int, QString> texts;
    QFile f(QStringLiteral(STATE_TEST_DIR "/message_texts.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    // The greedy group runs to the last quote, so quotes inside a text are kept: 12 "Information"
    // gives slot 12 and the text between the outer quotes.
    const QRegularExpression line(QStringLiteral("^(\\d+) \"(.*)\"$"));
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (l.isEmpty() || l.startsWith(QLatin1Char('#'))) continue;
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch()) {
            ADD_FAILURE() << "not a slot line: " << l.toStdString();
            continue;
        }
        EXPECT_TRUE(texts.emplace(m.captured(1).toInt(), m.captured(2)).second) << "twice: " << l.toStdString();
    }
    return texts;
}

TEST(LangStrings, EveryBuiltInTextAsQuoted)
{
    const std::map<int, QString> quoted = quotedTexts();
    // Guards against a shortened quote file, whose lost slots would otherwise be expected to be
    // blank.
    EXPECT_EQ(quoted.size(), 1296u);
    LangStrings table;
    for (int n = 0; n < LangStrings::Num_Lang_Strings; ++n) {
        const auto it = quoted.find(n);
        const std::string expected = it == quoted.end() ? " " : it->second.toStdString();
        EXPECT_EQ(LangStrings::builtIn(n).toStdString(), expected) << n;
        EXPECT_EQ(table[n].toStdString(), expected) << n;
    }
}

TEST(LangStrings, OutsideTheTableReadsEmptyAndIsNeverWritten)
{
    LangStrings table;
    table.set(-1, "x");
    table.set(LangStrings::Num_Lang_Strings, "x");
    EXPECT_TRUE(table[-1].isEmpty());
    EXPECT_TRUE(table[LangStrings::Num_Lang_Strings].isEmpty());
}

TEST(LangStrings, ResetRestoresEnglish)
{
    LangStrings table;
    table.set(12, "Informazioni");
    // Slot 2099 is the last one, and its default is a space, so an empty text must be replaced
    // too.
    table.set(2099, "");
    table.resetToEnglish();
    EXPECT_EQ(table[12], "Information");
    EXPECT_EQ(table[2099], " ");
}

} // namespace
