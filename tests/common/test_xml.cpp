#include "common/file.h"
#include "common/xml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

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
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {folder, fifo, QStringLiteral("/dev/null")}) {
        pugi::xml_document doc;
        EXPECT_EQ(common::loadXmlFile(path, doc).status, common::XmlLoad::Unreadable) << qPrintable(path);
        EXPECT_FALSE(common::isRegularFile(path));
    }
    const QString file = dir.filePath("real.xml");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath("link.xml")));
    EXPECT_FALSE(common::isRegularFile(dir.filePath("link.xml")));
    ASSERT_TRUE(common::writeFileAtomic(file, "<A/>"));
    ASSERT_TRUE(QFile::link(file, dir.filePath("to-real.xml")));
    pugi::xml_document doc;
    EXPECT_TRUE(common::loadXmlFile(dir.filePath("to-real.xml"), doc));
}

TEST(Xml, BlankValueIsKept)
{
    pugi::xml_document doc;
    ASSERT_TRUE(common::loadXmlText("<R><Name>  </Name></R>", doc));
    EXPECT_EQ(common::childText(common::documentRoot(doc), "Name"), QString("  "));
}

TEST(Xml, MalformedAndMissingAreTold)
{
    pugi::xml_document doc;
    EXPECT_EQ(common::loadXmlText("<a><b></a>", doc).status, common::XmlLoad::Malformed);
    EXPECT_EQ(common::loadXmlFile("/nonexistent/x.xml", doc).status, common::XmlLoad::Missing);
}

TEST(Xml, WritesRootThenVersionCommentWithoutDeclaration)
{
    pugi::xml_document doc;
    pugi::xml_node root = common::newProjectDocument(doc, "Par_Gen", "1.001");
    common::appendTextElement(root, "PROFINET_NB_IN", "512");
    common::appendTextElement(root, "Empty", "");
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
    EXPECT_FALSE(common::writeFileAtomic(dir.filePath("missing/f.xml"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.xml"});
}

} // namespace
