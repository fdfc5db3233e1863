/*
 * Pins down the text helpers by tables of input and expected result: number parsing, trimming,
 * upper-casing, narrowing to bytes, cutting to a length and filtering an edit. Lengths and cursors
 * count UTF-16 units, so a character beyond U+FFFF takes two, and several cases turn on not
 * splitting such a pair. The number tests share one syntax over two widths, 32 and 64 bits.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace {

// The default -7 marks a refusal, so no case may have -7 as its proper value.
struct IntCase {
    const char* text;
    int32_t expected;  // with default -7
};

TEST(ParseInt, TableOfCases)
{
    // Blanks may lead but not trail, and a sign goes before the hex prefix: "-$10" is -16. Decimal
    // must fit the signed range, while hex may fill all 32 bits and is taken as two's complement,
    // so $FFFFFFFF is -1 and only a 33rd bit is refused. A leading zero does not mean octal.
    const IntCase cases[] = {
        {"0", 0},           {"42", 42},          {"  42", 42},       {"-5", -5},
        {"+5", 5},          {"$1F", 31},         {"x1f", 31},        {"X1F", 31},
        {"0x1F", 31},       {"0X1f", 31},        {"-$10", -16},      {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},              {"2147483648", -7}, {"$FFFFFFFF", -1},
        {"$100000000", -7}, {"", -7},            {"   ", -7},        {"12 ", -7},
        {"1a", -7},         {"$", -7},           {"0x", -7},         {"-", -7},
        {"$G", -7},         {"1.5", -7},         {"0", 0},           {"007", 7},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(common::strToIntDef(QString::fromUtf8(c.text), -7), c.expected) << "text: '" << c.text << "'";
}

TEST(ParseInt64, SameSyntaxWiderRange)
{
    EXPECT_EQ(common::parseInt64(u"9223372036854775807"), INT64_MAX);
    EXPECT_EQ(common::parseInt64(u"-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(common::parseInt64(u"9223372036854775808"), std::nullopt);
    // Sixteen hex digits fill the 64 bits and give -1; the value in the next check needs a 65th
    // bit and is refused.
    EXPECT_EQ(common::parseInt64(u"$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(common::parseInt64(u"0x10000000000000000"), std::nullopt);
    EXPECT_EQ(common::parseInt64(u" 0x80000"), 0x80000);
    EXPECT_EQ(common::parseInt64(u"12 "), std::nullopt);
}

TEST(Trim, RemovesControlsAndBlanksAtBothEnds)
{
    EXPECT_EQ(common::trim(u"\t a b \r\n"), QStringLiteral("a b"));
    EXPECT_EQ(common::trim(u"   "), QString());
    // A no-break space, U+00A0, is not a blank here and stays.
    EXPECT_EQ(common::trim(QString(QChar(0xA0)) + "x"), QString(QChar(0xA0)) + "x");
}

TEST(UpperAZ, TouchesOnlyAToZ)
{
    EXPECT_EQ(common::upperAZ(u"abz-\u00e9\u00fc9"), QStringLiteral("ABZ-\u00e9\u00fc9"));
    EXPECT_EQ(common::choiceKey(u"  variable "), QStringLiteral("VARIABLE"));
}

TEST(LowBytes, KeepsTheLowByteOfEachUnit)
{
    // U+0141 loses its high byte and becomes 0x41, the same as "A", so the conversion cannot be
    // undone for units above U+00FF.
    const QByteArray b = common::lowBytes(u"A\u00e9\u0141");
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(uint8_t(b[0]), 0x41);
    EXPECT_EQ(uint8_t(b[1]), 0xE9);
    EXPECT_EQ(uint8_t(b[2]), 0x41);
}

TEST(LeftWhole, NeverKeepsHalfAPair)
{
    // The emoji takes units 2 and 3, so a limit of 3 falls inside it and the cut moves back to 2.
    // A limit past the end keeps the whole text; zero or a negative one keeps nothing.
    const struct {
        const char16_t* text;
        qsizetype units;
        const char16_t* kept;
    } cases[] = {
        {u"ab\U0001F600c", 2, u"ab"},
        {u"ab\U0001F600c", 3, u"ab"},  // the first half alone would be no character
        {u"ab\U0001F600c", 4, u"ab\U0001F600"},
        {u"ab\U0001F600c", 9, u"ab\U0001F600c"},
        {u"\U0001F600", 1, u""},
        {u"abc", 0, u""},
        {u"abc", -1, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::leftWhole(c.text, c.units), QStringView(c.kept)) << c.units;
}

// What a change puts in keeps only what an XML text can hold; what it keeps of the text before stays.
TEST(WritableChange, LeavesOutWhatTheChangeBringsInThatXmlCannotHold)
{
    // The cursor goes in as a position in `after` and comes back as one in the kept text, less the
    // units dropped before it: in the first case 4 becomes 3. Tab, line feed and carriage return
    // are dropped from a change too, although XML allows them.
    const struct {
        const char16_t* before;
        const char16_t* after;
        int cursor;
        const char16_t* kept;
        int keptCursor;
    } cases[] = {
        {u"xy", u"xa\u0001by", 4, u"xaby", 3},
        {u"xy", u"x\t\n\r\u001Fy", 5, u"xy", 1},
        {u"xy", u"xa\uFFFE\uFFFFby", 5, u"xaby", 3},
        {u"xy", u"xa\xD800" u"b\xDFFF" u"y", 5, u"xaby", 3},  // halves of pairs standing alone
        {u"xy", u"x\U0001F600y", 3, u"x\U0001F600y", 3},
        {u"xy", u"x\u00E9e\u0301\u200D\uFFFDy", 7, u"x\u00E9e\u0301\u200D\uFFFDy", 7},  // combining, joined, replacement
        {u"a\u0001b", u"a\u0001bc", 4, u"a\u0001bc", 4},  // what the text held stays
        {u"a\u0001b", u"c\u0001b", 1, u"c\u0001b", 1},
        {u"a\U0001F600", u"a\U0001F601", 3, u"a\U0001F601", 3},  // a pair whose first half was there
        {u"ab", u"a\xD83D" u"b", 2, u"ab", 1},
        {u"", u"\u0001\u0002", 2, u"", 0},
        {u"abc", u"ab", 2, u"ab", 2},
        {u"abc", u"a\u0007", 2, u"a", 1},  // in place of a selection
        // A half whose other half the change took goes with it; one the text held alone stays.
        {u"a\U0001F600b", u"a\xD83D" u"b", 2, u"ab", 1},
        {u"a\U0001F600b", u"a\xDE00" u"b", 1, u"ab", 1},
        {u"a\U0001F600", u"a\xD83D" u"x\xDE00", 3, u"ax", 2},
        {u"a\xD83D" u"b", u"a\xD83D" u"bc", 4, u"a\xD83D" u"bc", 4},
        {u"\xDE00" u"b", u"x\xDE00" u"b", 1, u"x\xDE00" u"b", 1},
    };
    for (const auto& c : cases) {
        int cursor = c.cursor;
        EXPECT_EQ(common::writableChange(c.before, c.after, &cursor), QString::fromUtf16(c.kept)) << QString::fromUtf16(c.after).toStdString();
        EXPECT_EQ(cursor, c.keptCursor) << QString::fromUtf16(c.after).toStdString();
    }
    // U+0000 would end a char16_t literal early, so this text is put together from parts. The
    // cursor argument may be left out.
    EXPECT_EQ(common::writableChange(u"xy", QStringLiteral("xa") + QChar(0) + QStringLiteral("by")), QStringLiteral("xaby"));
}

} // namespace
