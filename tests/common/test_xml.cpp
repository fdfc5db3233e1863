#include "common/file.h"
#include "common/xml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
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

// A file read with the names of its settled folder reads as without them: whole at any size (past what a
// first read takes), a malformed one told the same, one the names lack missing, and what came to stand
// where a regular file was (a FIFO, a folder) unreadable, whether the names were read since or before.
TEST(Xml, AFileOfASettledFolderReadsAsWithoutItsNames)
{
    QTemporaryDir dir;
    if (!common::namesAreExact(dir.path()))
        GTEST_SKIP() << "the temporary folder lies on a file system whose names a settle does not hand on";
    const auto settle = [&] { return common::settleFilesInPlace(dir.path(), std::chrono::nanoseconds(0)); };
    const QString small = dir.filePath("small.xml"), large = dir.filePath("large.xml"), broken = dir.filePath("broken.xml");
    QByteArray big = "<R>";
    while (big.size() < 200 * 1024) big += "<row A=\"12345\" B=\"x\"/>";
    ASSERT_TRUE(common::writeFileAtomic(small, "<R><row A=\"1\"/></R><!--SW_VERSION = 1.0-->"));
    ASSERT_TRUE(common::writeFileAtomic(large, big + "</R>"));
    ASSERT_TRUE(common::writeFileAtomic(broken, "<R><row>"));
    settle();
    const common::FolderNames names = settle();
    EXPECT_TRUE(names.holdsRegularFile(small));
    const auto sameAsWithout = [&](const QString& path, const common::FolderNames& with) {
        pugi::xml_document plain, named;
        const common::XmlLoadResult a = common::loadXmlFile(path, plain), b = common::loadXmlFile(path, named, with);
        EXPECT_EQ(a.status, b.status) << qPrintable(path);
        EXPECT_EQ(a.message, b.message) << qPrintable(path);
        EXPECT_EQ(common::xmlBytes(plain), common::xmlBytes(named)) << qPrintable(path);
        return b.status;
    };
    EXPECT_EQ(sameAsWithout(small, names), common::XmlLoad::Ok);
    EXPECT_EQ(sameAsWithout(large, names), common::XmlLoad::Ok);
    EXPECT_EQ(sameAsWithout(broken, names), common::XmlLoad::Malformed);
    pugi::xml_document doc;
    EXPECT_EQ(common::loadXmlFile(dir.filePath("none.xml"), doc, names).status, common::XmlLoad::Missing);

    ASSERT_TRUE(QFile::remove(small));
    ASSERT_EQ(mkfifo(QFile::encodeName(small).constData(), 0600), 0);
    ASSERT_TRUE(QFile::remove(large));
    ASSERT_TRUE(QDir().mkpath(large));
    for (const common::FolderNames& with : {names, settle()}) {
        EXPECT_EQ(sameAsWithout(small, with), common::XmlLoad::Unreadable);
        EXPECT_EQ(sameAsWithout(large, with), common::XmlLoad::Unreadable);
    }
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
