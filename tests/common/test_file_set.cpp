#include "common/file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using common::FileSetStage;

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};

class FileSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(common::replaceFileSet(bin, {{"bank.bin", "old0"}, {"bank1.bin", "old1"}}));
        ASSERT_TRUE(common::writeFileAtomic(bin + "/notes.txt", "mine"));
    }
    // The set as a reader finds it.
    QByteArray set() const { return contents(bin + "/bank.bin") + "|" + contents(bin + "/bank1.bin"); }
    void writeKilledAt(FileSetStage at)
    {
        EXPECT_THROW(common::replaceFileSet(bin, {{"bank.bin", "new0"}, {"bank1.bin", "new1"}}, nullptr,
                                            [at](FileSetStage s) {
                                                if (s == at) throw Killed();
                                            }),
                     Killed);
    }

    QTemporaryDir dir;
    QString bin = dir.filePath("bin");
};

TEST_F(FileSetTest, AKillBeforeTheSwapLeavesTheOldSet)
{
    writeKilledAt(FileSetStage::Staged);
    EXPECT_EQ(set(), "old0|old1");
    EXPECT_EQ(contents(bin + "/notes.txt"), "mine");
    // The next write clears what the killed one left.
    ASSERT_TRUE(common::replaceFileSet(bin, {{"bank.bin", "b0"}, {"bank1.bin", "b1"}}));
    EXPECT_EQ(set(), "b0|b1");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"bin"});
}

TEST_F(FileSetTest, AKillAfterTheSwapLeavesTheNewSet)
{
    writeKilledAt(FileSetStage::Swapped);
    EXPECT_EQ(set(), "new0|new1");
    EXPECT_EQ(contents(bin + "/notes.txt"), "mine");
}

TEST_F(FileSetTest, OtherFilesAndFoldersStay)
{
    ASSERT_TRUE(QDir().mkpath(bin + "/keep"));
    ASSERT_TRUE(common::writeFileAtomic(bin + "/keep/a.txt", "a"));
    ASSERT_TRUE(common::replaceFileSet(bin, {{"bank.bin", "n0"}, {"bank1.bin", "n1"}}));
    EXPECT_EQ(set(), "n0|n1");
    EXPECT_EQ(contents(bin + "/notes.txt"), "mine");
    EXPECT_EQ(contents(bin + "/keep/a.txt"), "a");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"bin"});
}

TEST_F(FileSetTest, SomethingInTheWayOfOneFileChangesNone)
{
    ASSERT_TRUE(QFile::remove(bin + "/bank1.bin"));
    ASSERT_TRUE(QDir().mkpath(bin + "/bank1.bin"));
    QString error;
    EXPECT_FALSE(common::replaceFileSet(bin, {{"bank.bin", "n0"}, {"bank1.bin", "n1"}}, &error));
    EXPECT_TRUE(error.contains("bank1.bin")) << qPrintable(error);
    EXPECT_EQ(contents(bin + "/bank.bin"), "old0");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"bin"});
}

// A kill after the commit leaves files unplaced; the next call places them, except one saved again
// in between: that later save is the one to keep.
TEST(FilesInPlace, ALaterSaveOfAnUnplacedFileWins)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.xml");
    const QString b = dir.filePath("b.xml");
    ASSERT_TRUE(common::writeFileAtomic(a, "old a"));
    ASSERT_TRUE(common::writeFileAtomic(b, "old b"));
    EXPECT_THROW(common::replaceFilesInPlace(dir.path(), {{"a.xml", "new a"}, {"b.xml", "new b"}}, nullptr,
                                             [](common::InPlaceStage s) {
                                                 if (s == common::InPlaceStage::Committed) throw Killed();
                                             }),
                 Killed);
    ASSERT_TRUE(common::writeFileAtomic(b, "later b"));
    common::settleFilesInPlace(dir.path());
    EXPECT_EQ(contents(a), "new a");
    EXPECT_EQ(contents(b), "later b");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), (QStringList{"a.xml", "b.xml"}));
}

} // namespace
