/*
 * Checks the table of interface texts, which is read by slot number. builtIn gives the English
 * text of a slot, while a LangStrings object starts from those texts, takes translations through
 * set and goes back to English with resetToEnglish. Slots outside the table read as empty.
 */
#include "shell/lang_strings.h"

#include <gtest/gtest.h>

namespace {

using shell::LangStrings;

// A slot and its exact English text; char16_t keeps characters such as the degree sign independent
// of the source encoding.
struct SlotCase {
    int slot;
    const char16_t* text;
};

// Spread over the table, with the texts that carry blanks at their ends, quotes, non-ASCII and "&&".
const SlotCase builtInCases[] = {
    {0, u"Begin"},
    {9, u"None Configuration Opened "},
    {57, u" / "},
    {68, u" to "},
    {203, u"N\u00B0"},
    {244, u"!! Transmition Type must be \"On Data Change\" or \"On Timer\""},
    {642, u" "},
    {748, u"Nodes     "},
    {972, u"Scan && Decode"},
    {1077, u"!! [SNMP Read] Description is not correct (allowed characters are \"a\"..\"z\", \"A\"..\"Z\" and "
           u"\"0\"..\"9\"). First character must be a letter and must be lowercase"},
    {1103, u"File already exists. Do you want to overwrite?"},
    {1230, u"Configuration saved! To do a new Scan press \"New Scan\" button otherwise press top-right \"X\" to "
           u"close the page"},
    {1848, u"Error CANopen!! Address of ID Device and Baudrate must be between 0 and %d"},
    {1938, u"Error!! The Descriptions must be all differents"},
    {2005, u"!! [Transmit PDO] Num Sync must be between 0 and 127"},
    {2099, u" "},
};

TEST(LangStrings, BuiltInEnglishSample)
{
    LangStrings table;
    // A new table and the static texts must agree, as nothing has been set yet.
    for (const SlotCase& c : builtInCases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(table[c.slot], QString::fromUtf16(c.text));
        EXPECT_EQ(LangStrings::builtIn(c.slot), QString::fromUtf16(c.text));
    }
}

TEST(LangStrings, SlotsWithoutATextHoldOneBlank)
{
    int withText = 0;
    for (int n = 0; n < LangStrings::Num_Lang_Strings; ++n) {
        const QString& t = LangStrings::builtIn(n);
        // An unused slot holds one blank. Empty is kept for numbers outside the table, so the two
        // cases can be told apart.
        ASSERT_FALSE(t.isEmpty()) << n;
        // A slot whose real text is one blank is not counted either.
        if (t != QStringLiteral(" ")) ++withText;
    }
    EXPECT_EQ(withText, 1298);  // with the scan window's reset-byte error and its replace question
}

TEST(LangStrings, OutsideTheTableReadsEmptyAndIsNeverWritten)
{
    LangStrings table;
    // -1 and Num_Lang_Strings are the nearest numbers outside on either side; set has to ignore
    // both.
    table.set(-1, "x");
    table.set(LangStrings::Num_Lang_Strings, "x");
    EXPECT_TRUE(table[-1].isEmpty());
    EXPECT_TRUE(table[LangStrings::Num_Lang_Strings].isEmpty());
}

TEST(LangStrings, ResetRestoresEnglish)
{
    LangStrings table;
    table.set(12, "Informazioni");
    // An emptied slot must get its blank back as well, not stay empty.
    table.set(2099, "");
    table.resetToEnglish();
    EXPECT_EQ(table[12], "Information");
    EXPECT_EQ(table[2099], " ");
}

} // namespace
