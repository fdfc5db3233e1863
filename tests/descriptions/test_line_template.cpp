// The line templates' values: written in ASCII, so a value reads the same whatever encoding the
// document declares, and only as characters the program's own readers take back.
#include "descriptions/line_template.h"

#include "common/xml.h"

#include <gtest/gtest.h>

namespace {

using descriptions::xmlAttributeText;

QString u16(const char16_t* text) { return QString::fromUtf16(text); }

// A value in an attribute of a small document, loaded as every reader of the program loads one.
std::optional<QString> readBack(const QString& written)
{
    pugi::xml_document doc;
    if (!common::loadXmlText("<a v=\"" + written.toUtf8() + "\"/>", doc)) return std::nullopt;
    return common::attr(common::documentRoot(doc), "v");
}

TEST(LineTemplate, AValueIsWrittenAsCharactersTheReadersTake)
{
    const struct {
        QString text;
        const char* written;
        QString read;  // what a reader takes back
    } cases[] = {
        {u16(u"plain text 1"), "plain text 1", u16(u"plain text 1")},
        {u16(u"a&b<c>d\"e'"), "a&amp;b&lt;c&gt;d&quot;e'", u16(u"a&b<c>d\"e'")},
        {u16(u"k\u00E4lte~\u007F"), "k&#228;lte~&#127;", u16(u"k\u00E4lte~\u007F")},
        {u16(u"tab\tline\nreturn\r"), "tab&#9;line&#10;return&#13;", u16(u"tab\tline\nreturn\r")},
        {u16(u"\U0001F600\uFFFD\uFEFF"), "&#128512;&#65533;&#65279;", u16(u"\U0001F600\uFFFD\uFEFF")},
        // What XML does not allow is left out: a reader refuses it even as a reference.
        {u16(u"a\uFFFEb\uFFFFc"), "abc", u16(u"abc")},
        {u16(u"a\u0001b\u000Bc\u001F"), "abc", u16(u"abc")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "ab", u16(u"ab")},
        {u16(u"a") + QChar(0xD83D) + u16(u"b") + QChar(0xDE00), "ab", u16(u"ab")},  // halves of pairs alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const QString written = xmlAttributeText(c.text);
        EXPECT_EQ(written.toStdString(), c.written);
        EXPECT_EQ(readBack(written), c.read);
    }
}

// Every code unit, alone and after each half of a pair, comes out as something the readers take.
TEST(LineTemplate, NoValueMakesADocumentTheReadersRefuse)
{
    for (uint u = 0; u <= 0xFFFF; ++u) {
        for (const QString& text : {QString(QChar(char16_t(u))), QChar(0xD800) + QString(QChar(char16_t(u))),
                                    QString(QChar(char16_t(u))) + QChar(0xDC00)}) {
            const QString written = xmlAttributeText(text);
            ASSERT_TRUE(readBack(written)) << std::hex << u << " as " << written.toStdString();
        }
    }
}

} // namespace
