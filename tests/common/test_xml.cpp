/*
 * Checks reading and writing XML through pugixml, and the atomic file writing beneath it. On the
 * way in, a text is loaded from memory or a file, gets a status of its own for missing, unreadable
 * and malformed, and is refused where XML's rules are broken even if pugixml would accept it. On
 * the way out, a document is built, searched for characters XML cannot hold, and then replaces the
 * file whole or leaves it untouched. Many tests are tables, with the failing input printed in hex
 * where it may hold raw bytes.
 */
#include "common/file.h"
#include "common/xml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Returns the raw bytes, so comparisons are byte for byte. A failed open is reported but does not
// stop the test; the result is then empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(Xml, FirstNodeMustBeTheRoot)
{
    pugi::xml_document doc;
    ASSERT_TRUE(common::loadXmlText("<?xml version=\"1.0\"?><Par_Gen/>", doc));
    // A declaration or a comment counts as a node, so with either in front documentRoot gives a
    // null node even though the load succeeded. The version comment behind the root does no harm.
    // The same document is loaded again each time, and the earlier content must not linger.
    EXPECT_FALSE(common::documentRoot(doc));
    ASSERT_TRUE(common::loadXmlText("<!-- c --><Par_Gen/>", doc));
    EXPECT_FALSE(common::documentRoot(doc));
    ASSERT_TRUE(common::loadXmlText("<Par_Gen><A>1</A></Par_Gen><!--SW_VERSION = 1.001-->", doc));
    ASSERT_TRUE(common::documentRoot(doc));
    EXPECT_STREQ(common::documentRoot(doc).name(), "Par_Gen");
}

// A folder, FIFO or device where a file belongs is unreadable at once: opening a FIFO would block
// until a writer came, and a folder made the parser ask for an absurd size.
TEST(Xml, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("ParGen.xml");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fifo = dir.filePath("Mekanor.xml");
    // No writer ever opens this FIFO, so a loader that opened it for reading in the usual way
    // would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {folder, fifo, QStringLiteral("/dev/null")}) {
        pugi::xml_document doc;
        EXPECT_EQ(common::loadXmlFile(path, doc).status, common::XmlLoad::Unreadable) << qPrintable(path);
        EXPECT_FALSE(common::isRegularFile(path));
    }
    const QString file = dir.filePath("real.xml");
    // Links are judged by their target: one to /dev/null is no regular file, while one to a real
    // file loads as usual.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath("link.xml")));
    EXPECT_FALSE(common::isRegularFile(dir.filePath("link.xml")));
    ASSERT_TRUE(common::writeFileAtomic(file, "<A/>"));
    ASSERT_TRUE(QFile::link(file, dir.filePath("to-real.xml")));
    pugi::xml_document doc;
    EXPECT_TRUE(common::loadXmlFile(dir.filePath("to-real.xml"), doc));
}

TEST(Xml, BlankValueIsKept)
{
    // pugixml drops text made of blanks alone unless told otherwise, so this value survives only
    // through the parse options the loader sets.
    pugi::xml_document doc;
    ASSERT_TRUE(common::loadXmlText("<R><Name>  </Name></R>", doc));
    EXPECT_EQ(common::childText(common::documentRoot(doc), "Name"), QString("  "));
}

// Blank text between elements is no node, nor is blank text that is an element's whole content over
// several lines (an indented group or root left without rows); a blank value on one line stays.
TEST(Xml, BlankTextThatOnlyLaysOutIsNoNode)
{
    // The line break decides: blank text that is an element's whole content goes if it holds one
    // and stays if it does not. Text with any other character is kept whole, line break included,
    // as " a\n" shows. The compact form is what xmlBytes writes, with no indentation.
    const struct {
        QByteArray text, compact;
    } cases[] = {
        {"<R><G>\n</G></R>", "<R><G/></R>"},
        {"<R>\n</R>", "<R/>"},
        {"<R>\r\n  \t</R>", "<R/>"},
        {"<R>\n  <G>\n    <row A=\"1\"/>\n  </G>\n  <H>\n  </H>\n</R>\n<!--c-->\n",
         "<R><G><row A=\"1\"/></G><H/></R><!--c-->"},
        {"<R>\n  <!--c-->\n</R>", "<R><!--c--></R>"},
        {"<R><V> \t </V></R>", "<R><V> \t </V></R>"},
        {"<R><V> a\n</V></R>", "<R><V> a\n</V></R>"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(common::loadXmlText(c.text, doc)) << c.text.constData();
        EXPECT_EQ(common::xmlBytes(doc), c.compact) << c.text.constData();
    }
}

// A QString already holds UTF-16 units, so a character beyond U+FFFF comes out as its two halves
// in order, and a half standing alone passes through, which the refusal table relies on. Without
// the mark a reader has to tell the byte order from the first characters.
QByteArray utf16(const QString& text, bool bigEndian, bool mark)
{
    QByteArray out;
    if (mark) out += bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

// A row of `columns` attributes A, Map_1, Map_2, ..., and `last` as its last one when given.
QByteArray wideRow(int columns, const QByteArray& last = {})
{
    // `columns` includes A, so 300 gives A and Map_1 to Map_299. A `last` of "Map_17" or "A" then
    // repeats a name far back in the row, which a check of neighbouring attributes would miss.
    QByteArray row = "<R A=\"1\"";
    for (int i = 1; i < columns; ++i) row += " Map_" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    if (!last.isEmpty()) row += " " + last + "=\"x\"";
    return row + "/>";
}

// Writes each code point as four bytes, lowest first and without a mark: U+00E9 becomes E9 00 00
// 00.
QByteArray utf32le(const QString& text)
{
    QByteArray out;
    for (char32_t c : text.toUcs4())
        for (int k = 0; k < 4; ++k) out += char(c >> (8 * k) & 0xFF);
    return out;
}

// What XML allows and pugixml parses as well reads as before, in every encoding pugixml reads.
TEST(Xml, WellFormedTextsAreRead)
{
    // Some cases sit close to a refusal: "]]>" is allowed in an attribute value, a:A and A are
    // different names, and a single "-" may stand in a comment. The encodings cover UTF-8 with and
    // without a mark, ISO-8859-1 by declaration, UTF-16 in both orders and UTF-32.
    const struct {
        QByteArray text;
        QString value;  // the root's text, or its attribute A where it has one
    } cases[] = {
        {"<R A=\"a&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\"/>", "a&<>\"'AB"},
        {"<R A='x>y]]>' B=\"1\"/>", "x>y]]>"},
        {"<R><![CDATA[a & b <c>]]></R>", "a & b <c>"},
        {"<R>x<!-- a - b --><?pi x & y?></R><!--SW_VERSION = 1.0-->", "x"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE R [<!ELEMENT R ANY><!-- ] > -->]>\n<R>1</R>\n", "1"},
        {"<?xml-stylesheet href=\"a\"?><R xmlns:a=\"u\" a:A=\"1\" A=\"2\"/>", "2"},
        {"<R>\t\xC3\xA9\xEF\xBF\xBD\xF0\x9F\x98\x80\xC2\x85</R>", QStringLiteral("\t\u00E9\uFFFD\U0001F600\u0085")},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>\xE9</R>", QStringLiteral("\u00E9")},
        {utf16(QStringLiteral("<R>\u00E9\U0001F600</R>"), false, true), QStringLiteral("\u00E9\U0001F600")},
        {utf16(QStringLiteral("<R>\u00E9</R>"), true, false), QStringLiteral("\u00E9")},
        {utf32le(QStringLiteral("<R>\u00E9</R>")), QStringLiteral("\u00E9")},
        {wideRow(300), "1"},
        // names outside ASCII: a letter first, a middle dot and a combining accent after the first
        {"<\xC3\xA9\xE4\xB8\xAD A=\"3\" a\xC2\xB7\xCC\x81=\"4\"/>", "3"},
        {"<\xE5\x90\x8D>5<?\xC3\xA9t\xC3\xA9 x?></\xE5\x90\x8D>", "5"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        const common::XmlLoadResult r = common::loadXmlText(c.text, doc);
        ASSERT_TRUE(r) << c.text.toHex().constData() << ": " << r.message.toStdString();
        // documentRoot would give nothing for the texts that begin with a declaration, a DOCTYPE
        // or an instruction, so the root is taken from pugixml directly.
        const pugi::xml_node root = doc.document_element();
        EXPECT_EQ(common::hasAttr(root, "A") ? common::attr(root, "A") : QString::fromUtf8(root.text().get()), c.value)
            << c.text.toHex().constData();
    }
}

// What a conforming parser refuses and pugixml would take is refused, each with what is wrong.
TEST(Xml, NotWellFormedIsRefused)
{
    // An entity declared in the DOCTYPE is still refused as undefined, because entity declarations
    // are not applied. The byte cases cover an invalid byte FF, an overlong form C0 AF, an encoded
    // surrogate ED A0 80, U+FFFE as EF BF BE, and C3 without its second byte. The text with a zero
    // byte gives its length, 8, since a plain literal would end at the zero. One "<" added to
    // UTF-16 makes the byte count odd, so the text ends inside a character.
    const struct {
        QByteArray text;
        const char* what;
    } cases[] = {
        {"<R>a&foo;b</R>", "undefined entity"},
        {"<R A=\"&nbsp;\"/>", "undefined entity"},
        {"<!DOCTYPE R [<!ENTITY foo \"bar\">]><R>&foo;</R>", "undefined entity"},
        {"<R>a & b</R>", "begins no reference"},
        {"<R>&amp</R>", "begins no reference"},
        {"<R>&#12a;</R>", "broken character reference"},
        {"<R>&#x;</R>", "broken character reference"},
        {"<R>&#1;</R>", "character XML does not allow"},
        {"<R>&#xD800;</R>", "character XML does not allow"},
        {"<R>&#65534;</R>", "character XML does not allow"},
        {"<R A=\"1\" B=\"2\" A=\"3\"/>", "given twice"},
        {wideRow(300, "Map_17"), "given twice"},
        {wideRow(300, "A"), "given twice"},
        {"<R>\x01</R>", "character XML does not allow"},
        {QByteArray("<R>\0</R>", 8), "character XML does not allow"},
        {"<R A=\"\x1B\"/>", "character XML does not allow"},
        {"<!--\x7F\x08--><R/>", "character XML does not allow"},
        {"<R>\xFF</R>", "character XML does not allow"},
        {"<R>\xC0\xAF</R>", "character XML does not allow"},
        {"<R>\xED\xA0\x80</R>", "character XML does not allow"},
        {"<R>\xEF\xBF\xBE</R>", "character XML does not allow"},
        {"<R>\xC3</R>", "character XML does not allow"},
        {utf16(QStringLiteral("<R>\u0001</R>"), false, true), "character XML does not allow"},
        {utf16(QString(QChar(0xD800)) + QStringLiteral("<R/>"), true, true), "character XML does not allow"},
        {utf16(QStringLiteral("<R/>"), false, true) + "<", "ends inside a character"},
        {"<R/><S/>", "second top-level element"},
        {"<R/>\n<R/>", "second top-level element"},
        {"abc<R/>", "text outside the root"},
        {"<R/>x", "text outside the root"},
        {"<![CDATA[x]]><R/>", "character data outside the root"},
        {"<R A=\"x<y\"/>", "'<' in an attribute value"},
        {"<R>a]]>b</R>", "\"]]>\" in text"},
        {"<R><!-- a -- b --></R>", "\"--\" inside a comment"},
        {"<R><!-- a ---></R>", "\"--\" inside a comment"},
        {" <?xml version=\"1.0\"?><R/>", "XML declaration"},
        {"<R/><?xml version=\"1.0\"?>", "XML declaration"},
        {"<?XML version=\"1.0\"?><R/>", "XML declaration"},
        {"<R/><!DOCTYPE R>", "document type declaration out of place"},
        {"<\xC2\xB7r/>", "not allow in a name"},             // a middle dot may not begin a name
        {"<R \xE2\x80\x8B=\"1\"/>", "not allow in a name"},      // a zero-width space
        {"<R\xC3\x97>x</R\xC3\x97>", "not allow in a name"},       // a multiplication sign, past the first
        {"<R><?\xCC\x81x?></R>", "not allow in a name"},          // a combining accent first
        {"<a><b></a>", "mismatch"},
        {"<R><row>", "mismatch"},
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        const common::XmlLoadResult r = common::loadXmlText(c.text, doc);
        EXPECT_EQ(r.status, common::XmlLoad::Malformed) << c.text.toHex().constData();
        EXPECT_TRUE(r.message.contains(QLatin1String(c.what))) << c.text.toHex().constData() << ": " << r.message.toStdString();
        // A refused load leaves the document empty, so a caller that misses the status cannot go
        // on with half a tree.
        EXPECT_FALSE(doc.first_child()) << c.text.toHex().constData();
    }
}

// Files are refused the same by every loader.
TEST(Xml, EveryLoaderRefusesWhatIsNotWellFormed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.xml");
    ASSERT_TRUE(common::writeFileAtomic(path, "<R A=\"1\" A=\"1\"/>"));
    pugi::xml_document doc;
    const common::XmlLoadResult file = common::loadXmlFile(path, doc), secret = common::loadSecretXmlFile(path, doc);
    EXPECT_EQ(file.status, common::XmlLoad::Malformed);
    EXPECT_EQ(secret.status, common::XmlLoad::Malformed);
    // The offset counts bytes from 0 and points at the repeated name: in <R A="1" A="1"/> the
    // first A is at 3 and the second at 9.
    EXPECT_EQ(file.message, QStringLiteral("an attribute given twice (offset 9)"));
    EXPECT_EQ(secret.message, file.message);
}

TEST(Xml, MalformedAndMissingAreTold)
{
    pugi::xml_document doc;
    EXPECT_EQ(common::loadXmlText("<a><b></a>", doc).status, common::XmlLoad::Malformed);
    // A path with nothing there is Missing, apart from the Unreadable given for a folder or FIFO,
    // so callers can tell an absent file from one they cannot use.
    EXPECT_EQ(common::loadXmlFile("/nonexistent/x.xml", doc).status, common::XmlLoad::Missing);
}

TEST(Xml, WritesRootThenVersionCommentWithoutDeclaration)
{
    pugi::xml_document doc;
    // The version comment is a sibling behind the root, so children appended to the root later
    // still come out before it.
    pugi::xml_node root = common::newProjectDocument(doc, "Par_Gen", "1.001");
    common::appendTextElement(root, "PROFINET_NB_IN", "512");
    common::appendTextElement(root, "Empty", "");
    // Setting an attribute takes plain text; the escaping happens on writing, so a caller must not
    // escape a value itself.
    common::setAttr(root.append_child("Row"), "Cell", "a<\"&");
    EXPECT_EQ(common::xmlBytes(doc),
              QByteArray("<Par_Gen><PROFINET_NB_IN>512</PROFINET_NB_IN><Empty/>"
                         "<Row Cell=\"a&lt;&quot;&amp;\"/></Par_Gen><!--SW_VERSION = 1.001-->"));
}

TEST(File, ReplacesWholeOrLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.xml");
    ASSERT_TRUE(common::writeFileAtomic(path, "old"));
    ASSERT_TRUE(common::writeFileAtomic(path, "new"));
    EXPECT_EQ(readAll(path), QByteArray("new"));
    QString error;
    // The target folder does not exist and is not created for the write: the call fails and gives
    // a reason.
    EXPECT_FALSE(common::writeFileAtomic(dir.filePath("missing/f.xml"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    // Two writes succeeded and one failed, and f.xml must stand alone, with no temporary file left
    // beside it. QDir::Files passes over hidden names and folders, so those would not show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.xml"});
}

// Reads up to the terminating zero, so the case with U+0000 is joined from parts with QChar(0)
// instead.
QString u16(const char16_t* text) { return QString::fromUtf16(text); }

// A text XML cannot hold is never written: the writer names the file and the field, and the file stays
// as it was, byte for byte. Tab, line feed and carriage return are characters of XML and are written.
TEST(Xml, ATextXmlCannotHoldIsRefusedWithItsFileAndField)
{
    const struct {
        QString text;
        const char* why;  // empty: written
    } cases[] = {
        {u16(u"a\u0001b"), "U+0001"},
        {u16(u"dev\u000Bname"), "U+000B"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "U+0000"},
        {u16(u"\u001F"), "U+001F"},
        {u16(u"a\uFFFE"), "U+FFFE"},
        {u16(u"a\uFFFF"), "U+FFFF"},
        {u16(u"abcdefghij") + QChar(0xDE00) + u16(u"cd"), "U+DE00"},  // half a pair: never "?"
        {u16(u"abcdefgh") + QChar(0xD83D) + u16(u"x"), "U+D83D"},
        {u16(u"tab\tline\nreturn\r"), ""},
        {u16(u"\U0001F600 e\u0301 \u200D \uFFFD \u00E9"), ""},
        {u16(u"\uFEFF\uFEFFa"), ""},  // read back whole: no byte-order mark is taken off a value
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("Table.xml");
    const QByteArray old = "<Table><Group><row Description=\"old\"/></Group></Table>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (const bool inAttribute : {true, false}) {
            // Put back before each run, because a case that is written replaces the file and the
            // refused ones compare it with `old`.
            ASSERT_TRUE(common::writeFileAtomic(path, old));
            pugi::xml_document doc;
            pugi::xml_node group = common::newProjectDocument(doc, "Table", "1.000").append_child("Group");
            // A harmless first row makes the tested one the second, so the message has to carry
            // the number 2, counted from 1.
            common::setAttr(group.append_child("row"), "Description", "first");
            pugi::xml_node second = group.append_child("row");
            if (inAttribute) common::setAttr(second, "Description", c.text);
            else common::appendTextElement(second, "Note", c.text);
            QString error;
            const bool written = common::saveXmlFile(doc, path, &error);
            if (!*c.why) {
                EXPECT_TRUE(written) << error.toStdString();
                pugi::xml_document back;
                ASSERT_TRUE(common::loadXmlFile(path, back));
                // Steps past the harmless first row to the one that holds the text.
                const pugi::xml_node row = common::documentRoot(back).child("Group").child("row").next_sibling();
                // Line ends in an element's text read back as line feeds, as XML reads them.
                EXPECT_EQ(inAttribute ? common::attr(row, "Description") : common::childText(row, "Note"),
                          inAttribute ? c.text : QString(c.text).replace(u'\r', u'\n'));
                continue;
            }
            EXPECT_FALSE(written);
            // An attribute is named before its element's path, a child element at the end of it.
            // The path leaves out the root, Table, and numbers the row because it has a sibling of
            // the same name, while the single Group gets no number.
            const QString field = inAttribute ? "Description of Group/row 2" : "Group/row 2/Note";
            EXPECT_EQ(error, path + " cannot be written: " + field + " holds a character XML does not allow (" + c.why + ")");
            EXPECT_EQ(readAll(path), old);
            // The check can also be run without saving and gives the same message, path included.
            EXPECT_EQ(common::unwritableText(doc, path), error);
        }
    }
    // An element of its own name under the root is named alone, as ParGen.xml's keys are.
    pugi::xml_document doc;
    common::appendTextElement(common::newProjectDocument(doc, "Par_Gen", "1.001"), "SNMP_Contact", u16(u"a\u0001b"));
    // The path only goes into the message here; no P.xml is created by this test.
    EXPECT_EQ(common::unwritableText(doc, "P.xml"), "P.xml cannot be written: SNMP_Contact holds a character XML does not allow (U+0001)");
    // Beyond ASCII the length grows: U+00E9 takes two bytes, and the two UTF-16 units of U+1F600
    // become one sequence of four, not two of three.
    EXPECT_EQ(common::xmlUtf8(u16(u"a\u00E9\U0001F600")), QByteArray("a\xC3\xA9\xF0\x9F\x98\x80"));
}

} // namespace
