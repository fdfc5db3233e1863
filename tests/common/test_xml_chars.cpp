// What XML can hold is one rule: the loader's check, the documents' writer and what a field takes in
// all follow `isXmlChar` and `isFieldChar` at the edges of XML's character set.
#include "common/text.h"
#include "common/xml.h"
#include "common/xml_chars.h"
#include "common/xml_check.h"

#include <gtest/gtest.h>

namespace {

struct CharCase {
    char32_t code;
    bool xml;    // XML allows it
    bool field;  // a field's text carries it
};

constexpr CharCase kChars[] = {
    {0x0, false, false},       {0x1, false, false},       {0x8, false, false},       {0x9, true, false},
    {0xA, true, false},        {0xB, false, false},       {0xC, false, false},       {0xD, true, false},
    {0xE, false, false},       {0x1F, false, false},      {0x20, true, true},        {0x7F, true, true},
    {0x80, true, true},        {0xFEFF, true, true},      {0xD7FF, true, true},      {0xD800, false, false},
    {0xDBFF, false, false},    {0xDC00, false, false},    {0xDFFF, false, false},    {0xE000, true, true},
    {0xFFFD, true, true},      {0xFFFE, false, false},    {0xFFFF, false, false},    {0x10000, true, true},
    {0x10FFFF, true, true},    {0x110000, false, false},  {0x7FFFFFFF, false, false},
};

std::string hex(char32_t c) { return QString::number(uint(c), 16).toStdString(); }

// The character in a QString: a code unit, a pair, or (a half alone) the code unit itself.
QString textOf(char32_t c)
{
    return c >= 0x10000 ? QString::fromUcs4(&c, 1) : QString(QChar(char16_t(c)));
}

// The character's UTF-8 bytes, a half of a pair as its own three bytes.
QByteArray utf8Of(char32_t c)
{
    if (c < 0x80) return QByteArray(1, char(c));
    const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    QByteArray out(length, '\0');
    for (int i = length - 1; i > 0; --i, c >>= 6) out[i] = char(0x80 | (c & 0x3F));
    static constexpr unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    out[0] = char(kLead[length] | c);
    return out;
}

bool refused(const QByteArray& text)
{
    return common::wellFormedFault(text.constData(), size_t(text.size())).has_value();
}

TEST(XmlChars, TheEdgesOfXmlsCharacters)
{
    for (const CharCase& c : kChars) {
        EXPECT_EQ(common::isXmlChar(c.code), c.xml) << hex(c.code);
        EXPECT_EQ(common::isFieldChar(c.code), c.field) << hex(c.code);
    }
}

// The loader refuses a character as it stands or as a reference where the rule says XML does not allow
// it; the writer refuses the same texts before it writes; a field leaves out what the rule says it
// cannot carry.
TEST(XmlChars, EveryReaderAndWriterFollowsTheOneRule)
{
    for (const CharCase& c : kChars) {
        SCOPED_TRACE(hex(c.code));
        const QByteArray reference = "&#" + QByteArray::number(uint(c.code)) + ';';
        EXPECT_EQ(refused("<a>" + reference + "</a>"), !c.xml);
        EXPECT_EQ(refused("<a v=\"" + reference + "\"/>"), !c.xml);
        if (c.code > 0x10FFFF) continue;
        if (c.code != 0) EXPECT_EQ(refused("<a>x" + utf8Of(c.code) + "</a>"), !c.xml);  // a zero ends the text
        pugi::xml_document doc;
        common::setAttr(common::newProjectDocument(doc, "Table", "1.000"), "Description", QStringLiteral("x") + textOf(c.code));
        EXPECT_EQ(common::unwritableText(doc, "T.xml").has_value(), !c.xml);
        EXPECT_EQ(common::writableChange(u"xy", QStringLiteral("x") + textOf(c.code) + QStringLiteral("y")),
                  c.field ? QStringLiteral("x") + textOf(c.code) + QStringLiteral("y") : QStringLiteral("xy"));
    }
}

// Bytes past the last code point start no character: the writer names the byte, as for any other
// sequence that is none.
TEST(XmlChars, ASequencePastTheLastCodePointIsNoCharacter)
{
    pugi::xml_document doc;
    common::newProjectDocument(doc, "Table", "1.000").append_attribute("Description").set_value("x\xF4\x90\x80\x80");
    EXPECT_EQ(common::unwritableText(doc, "T.xml"),
              "T.xml cannot be written: Description of Table holds a character XML does not allow (byte 0xF4)");
}

} // namespace
