#include "common/file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};

void killedAt(const QString& folder, common::InPlaceStage at)
{
    EXPECT_THROW(common::replaceFilesInPlace(folder, {{"a.xml", "new a"}, {"b.xml", "new b"}}, nullptr,
                                             [at](common::InPlaceStage s) {
                                                 if (s == at) throw Killed();
                                             }),
                 Killed);
}

// File times come from a coarse clock: waits (a second at most) until a change made now stamps `folder`
// with another time than it has.
void untilAChangeStampsAnew(const QString& folder)
{
    const auto stamped = std::filesystem::last_write_time(folder.toStdString());
    const QFileInfo info(folder);
    const QString probe = info.dir().filePath(QStringLiteral("probe-") + info.fileName());
    QElapsedTimer t;
    t.start();
    do {
        ASSERT_TRUE(common::writeFileAtomic(probe, "probe"));
    } while (std::filesystem::last_write_time(probe.toStdString()) == stamped && t.elapsed() < 1000);
    QFile::remove(probe);
}

class FilesInPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(common::writeFileAtomic(a, "old a"));
        ASSERT_TRUE(common::writeFileAtomic(b, "old b"));
    }

    QTemporaryDir dir;
    QString a = dir.filePath("a.xml");
    QString b = dir.filePath("b.xml");
};

// A kill after the commit leaves files unplaced; the next call places them, except one saved again
// in between: that later save is the one to keep.
TEST_F(FilesInPlace, ALaterSaveOfAnUnplacedFileWins)
{
    killedAt(dir.path(), common::InPlaceStage::Committed);
    ASSERT_TRUE(common::writeFileAtomic(b, "later b"));
    common::settleFilesInPlace(dir.path());
    EXPECT_EQ(contents(a), "new a");
    EXPECT_EQ(contents(b), "later b");
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

TEST_F(FilesInPlace, SomethingInTheWayOfOneFileChangesNone)
{
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(QDir().mkpath(b));
    QString error;
    EXPECT_FALSE(common::replaceFilesInPlace(dir.path(), {{"a.xml", "new a"}, {"b.xml", "new b"}}, &error));
    EXPECT_TRUE(error.contains("b.xml")) << qPrintable(error);
    EXPECT_EQ(contents(a), "old a");
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

// A folder read with nothing staged is read again once anything is made in it: a write another
// program was killed in is settled however soon it follows.
TEST_F(FilesInPlace, AWriteKilledAfterAnEmptyReadingIsSettled)
{
    for (int round = 0; round < 2; ++round) {
        common::settleFilesInPlace(dir.path(), std::chrono::nanoseconds(0));
        killedAt(dir.path(), common::InPlaceStage::Committed);
        common::settleFilesInPlace(dir.path(), std::chrono::nanoseconds(0));
        EXPECT_EQ(contents(a), "new a") << round;
        EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"})) << round;
        ASSERT_TRUE(common::writeFileAtomic(a, "old a"));
    }
}

// The names a settle hands on are the folder's as it stands, also where they come from a reading
// before and the folder has since gained or lost a file; after a settle that placed files they are not
// known.
TEST_F(FilesInPlace, TheNamesHandedOnFollowTheFolder)
{
    if (!common::namesAreExact(dir.path()))
        GTEST_SKIP() << "the temporary folder lies on a file system whose names a settle does not hand on";
    const auto settle = [&] { return common::settleFilesInPlace(dir.path(), std::chrono::nanoseconds(0)); };
    const QString c = dir.filePath("c.xml");
    EXPECT_TRUE(settle().known());
    const common::FolderNames kept = settle();
    EXPECT_TRUE(kept.known());
    EXPECT_TRUE(kept.mayHold(a));
    EXPECT_FALSE(kept.mayHold(c));
    EXPECT_TRUE(kept.mayHold(dir.filePath("sub/c.xml")));  // not right inside: not known
    EXPECT_TRUE(kept.mayHold(dir.path() + "x/c.xml"));
    untilAChangeStampsAnew(dir.path());
    ASSERT_TRUE(common::writeFileAtomic(c, "c"));
    EXPECT_TRUE(settle().mayHold(c));
    untilAChangeStampsAnew(dir.path());
    ASSERT_TRUE(QFile::remove(a));
    EXPECT_FALSE(settle().mayHold(a));
    killedAt(dir.path(), common::InPlaceStage::Committed);
    EXPECT_FALSE(settle().known());
    EXPECT_TRUE(settle().mayHold(a));
}

// Another program's write in progress holds its staging folder: a reader settling meanwhile leaves it
// alone, and the write ends as if nobody had looked.
TEST_F(FilesInPlace, ALiveWriteIsNotSettled)
{
    ASSERT_TRUE(common::replaceFilesInPlace(dir.path(), {{"a.xml", "new a"}, {"b.xml", "new b"}}, nullptr,
                                            [&](common::InPlaceStage s) {
                                                if (s != common::InPlaceStage::Committed) return;
                                                common::settleFilesInPlace(dir.path());
                                                EXPECT_EQ(contents(a), "old a");
                                                EXPECT_EQ(entries(dir.path()).size(), 3);
                                            }));
    EXPECT_EQ(contents(a) + contents(b), "new anew b");
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

// Only a staging folder of ours is ever cleared: hidden look-alikes and links a user made stay.
TEST_F(FilesInPlace, LookAlikesStay)
{
    const QStringList mine{".saving-", ".saving-abc", ".saving-abcdefg", "saving-abcdef", ".saving-abc-ef"};
    for (const QString& name : mine) ASSERT_TRUE(QDir().mkpath(dir.filePath(name + "/new")));
    ASSERT_TRUE(QFile::link(dir.filePath(".saving-abc"), dir.filePath(".saving-Link12")));
    killedAt(dir.path(), common::InPlaceStage::Staged);
    common::settleFilesInPlace(dir.path());
    QStringList expected = mine + QStringList{".saving-Link12", "a.xml", "b.xml"};
    QStringList found = entries(dir.path());
    expected.sort();
    found.sort();
    EXPECT_EQ(found.join(' '), expected.join(' '));
    EXPECT_EQ(contents(a), "old a");
}

} // namespace
