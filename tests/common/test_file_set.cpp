#include "common/file.h"
#include "tests/support/set_wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// What a settle of the folder says: empty when it left no set it could not complete.
QString settle(const QString& folder) { return common::settleFilesInPlace(folder).value_or(QString()); }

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
    EXPECT_EQ(settle(dir.path()), "");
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

// A write another program was killed in is settled however soon it follows a settle that found
// nothing staged: no settle trusts what an earlier one saw.
TEST_F(FilesInPlace, AWriteKilledAfterAnEmptyReadingIsSettled)
{
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(settle(dir.path()), "");
        killedAt(dir.path(), common::InPlaceStage::Committed);
        EXPECT_EQ(settle(dir.path()), "");
        EXPECT_EQ(contents(a), "new a") << round;
        EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"})) << round;
        ASSERT_TRUE(common::writeFileAtomic(a, "old a"));
    }
}

// A project path that is a link settles the folder it names at each settle, and that one only.
TEST_F(FilesInPlace, ALinkMovedBetweenTwoFoldersSettlesTheFolderItNames)
{
    QTemporaryDir other;
    ASSERT_TRUE(common::writeFileAtomic(other.filePath("a.xml"), "old a"));
    const QString link = dir.filePath("project");
    const auto pointTo = [&](const QString& folder) {
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(folder, link));
    };
    QTemporaryDir first;
    ASSERT_TRUE(common::writeFileAtomic(first.filePath("a.xml"), "old a"));
    killedAt(first.path(), common::InPlaceStage::Committed);
    killedAt(other.path(), common::InPlaceStage::Committed);
    pointTo(first.path());
    EXPECT_EQ(settle(link), "");
    EXPECT_EQ(contents(first.filePath("a.xml")), "new a");
    EXPECT_EQ(contents(other.filePath("a.xml")), "old a");
    pointTo(other.path());
    EXPECT_EQ(settle(link), "");
    EXPECT_EQ(contents(link + "/a.xml"), "new a");
    EXPECT_EQ(entries(other.path()), (QStringList{"a.xml", "b.xml"}));
}

// A set's files all have plain names: one with any other is refused before anything is written.
TEST_F(FilesInPlace, ASetWithANameThatIsNoFileNameIsRefused)
{
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("x/b.xml"),
                               QStringLiteral("b.xml") + QChar(0), QStringLiteral("b\n.xml"),
                               QString::fromLatin1(common::kSetLockFile)}) {
        QString error;
        EXPECT_FALSE(common::replaceFilesInPlace(dir.path(), {{"a.xml", "new a"}, {bad, "new"}}, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(contents(a), "old a");
        EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
    }
}

// A damaged or planted staging folder whose manifest names anything its writer could not have written
// places none of its files, the good ones beside it included, and changes no file of the folder.
TEST_F(FilesInPlace, AStagedSetWithABadNamePlacesNothing)
{
    const QString notes = dir.filePath("notes.txt");
    ASSERT_TRUE(common::writeFileAtomic(notes, "mine"));
    const QByteArray hashOfA = QCryptographicHash::hash("old a", QCryptographicHash::Sha256).toHex();
    const char* const bad[] = {"",           "notes.txt%00", "%00",        ".",          "..",
                               "sub%2Fb.xml", "%2E%2E",      "notes%0A.txt", "notes%7F",  "notes%C2%85",
                               "notes%FF",   "notes%2Etxt",  "notes.txt%0D", "NOTES%2ETXT"};
    for (const char* name : bad) {
        const QString staging = dir.filePath(".saving-Plant1");
        ASSERT_TRUE(QDir().mkpath(staging + "/new/sub"));
        for (const char* staged : {"a.xml", "notes.txt", "notes.txt.", "sub/b.xml"})
            ASSERT_TRUE(common::writeFileAtomic(staging + "/new/" + staged, "planted"));
        ASSERT_TRUE(common::writeFileAtomic(staging + "/manifest", hashOfA + " a.xml\n- " + name + "\n"));
        EXPECT_EQ(settle(dir.path()), "");
        EXPECT_EQ(contents(a), "old a") << name;
        EXPECT_EQ(contents(notes), "mine") << name;
        EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml", "notes.txt"})) << name;
    }
}

// Another program's write in progress holds the folder: a reader settling meanwhile that waits no
// longer is told so and leaves the write alone, and the write ends as if nobody had looked.
TEST_F(FilesInPlace, ALiveWriteIsNotSettled)
{
    const testing_support::WaitAs wait({.bound = std::chrono::milliseconds(0)});
    ASSERT_TRUE(common::replaceFilesInPlace(dir.path(), {{"a.xml", "new a"}, {"b.xml", "new b"}}, nullptr,
                                            [&](common::InPlaceStage s) {
                                                if (s != common::InPlaceStage::Committed) return;
                                                EXPECT_EQ(settle(dir.path()), dir.path() + " cannot be read: another program is writing it");
                                                EXPECT_EQ(contents(a), "old a");
                                                EXPECT_EQ(entries(dir.path()).size(), 4);  // the staging folder, the lock file
                                            }));
    EXPECT_EQ(contents(a) + contents(b), "new anew b");
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

// A reader settles the folder again and again while a set is saved there: each save finds its staging
// folder as it made it, none is dropped as a killed one's before the writer locks it.
TEST_F(FilesInPlace, ASetSavedWhileAReaderSettlesIsSaved)
{
    // Each waits for the other as long as the saves go on back to back.
    const testing_support::WaitAs wait({.bound = std::chrono::minutes(10)});
    std::atomic<bool> done{false};
    std::atomic<int> unsettled{0};
    std::thread reader([&] {
        while (!done)
            if (!settle(dir.path()).isEmpty()) ++unsettled;
    });
    int failed = 0;
    QString error;
    for (int i = 0; i < 500; ++i)
        if (!common::replaceFilesInPlace(dir.path(), {{"a.xml", QByteArray::number(i)}}, &error)) ++failed;
    done = true;
    reader.join();
    EXPECT_EQ(failed, 0) << qPrintable(error);
    EXPECT_EQ(unsettled, 0);
    EXPECT_EQ(contents(a), "499");
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

// The same for a file saved whole while another save of it clears what killed saves left.
TEST_F(FilesInPlace, AFileSavedWhileItsLeftoversAreClearedIsSaved)
{
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!done) common::clearStaleTemporaries(a);
    });
    int failed = 0;
    QString error;
    for (int i = 0; i < 500; ++i)
        if (!common::writeFileAtomic(a, QByteArray::number(i), &error)) ++failed;
    done = true;
    other.join();
    EXPECT_EQ(failed, 0) << qPrintable(error);
    EXPECT_EQ(contents(a), "499");
}

// Only a staging folder of ours is ever cleared: hidden look-alikes and links a user made stay.
TEST_F(FilesInPlace, LookAlikesStay)
{
    const QStringList mine{".saving-", ".saving-abc", ".saving-abcdefg", "saving-abcdef", ".saving-abc-ef"};
    for (const QString& name : mine) ASSERT_TRUE(QDir().mkpath(dir.filePath(name + "/new")));
    ASSERT_TRUE(QFile::link(dir.filePath(".saving-abc"), dir.filePath(".saving-Link12")));
    killedAt(dir.path(), common::InPlaceStage::Staged);
    EXPECT_EQ(settle(dir.path()), "");
    QStringList expected = mine + QStringList{".saving-Link12", "a.xml", "b.xml"};
    QStringList found = entries(dir.path());
    expected.sort();
    found.sort();
    EXPECT_EQ(found.join(' '), expected.join(' '));
    EXPECT_EQ(contents(a), "old a");
}

// A saved file's temporaries that killed writes left go; one a live write holds and look-alikes stay.
TEST_F(FilesInPlace, OnlyTheTemporariesKilledWritesLeftAreCleared)
{
    const QStringList left{".a.xml.Ab12cd.part", ".a.xml.zz99ZZ.part"};
    const QStringList alike{".a.xml.part", ".a.xml.abc.part", ".b.xml.Ab12cd.part", ".a.xml.Ab12cd.tmp"};
    for (const QString& name : left + alike) ASSERT_TRUE(common::writeFileAtomic(dir.filePath(name), "x"));
    const QString live = dir.filePath(".a.xml.Live01.part");
    ASSERT_TRUE(common::writeFileAtomic(live, "x"));
    QFile held(live);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    common::clearStaleTemporaries(a);
    QStringList expected = alike + QStringList{".a.xml.Live01.part", "a.xml", "b.xml"};
    QStringList found = entries(dir.path());
    expected.sort();
    found.sort();
    EXPECT_EQ(found.join(' '), expected.join(' '));
}


// Both writers treat an existing file alike: a link is written through (it stays a link, the file it
// names takes the bytes, nothing is left beside either), the mode is kept, and a file its owner may not
// write is refused by its mode bits, for root too, with nothing changed (a set's other file neither).
TEST_F(FilesInPlace, BothWritersTreatAnExistingFileAlike)
{
    QTemporaryDir other;
    const QString elsewhere = other.filePath("real.xml");
    const QString denied = a + " cannot be written: Permission denied";
    const struct {
        const char* name;
        QString link;  // what a.xml links to; none: a.xml is the file
        mode_t mode;
        QString error;  // none: written
    } cases[] = {
        {"a link beside it", "real.xml", 0644, {}},
        {"a link to another folder", elsewhere, 0644, {}},
        {"its owner's only", {}, 0600, {}},
        {"read-only", {}, 0444, denied},
        {"read-only behind a link", elsewhere, 0444, denied},
    };
    for (const auto& c : cases)
        for (const bool set : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (set ? ", set" : ", single file"));
            const QString lands = c.link.isEmpty() ? a : QFileInfo(c.link).isAbsolute() ? c.link : dir.filePath(c.link);
            for (const QString& f : {a, dir.filePath("real.xml"), elsewhere}) QFile::remove(f);
            ASSERT_TRUE(common::writeFileAtomic(lands, "old a"));
            ASSERT_TRUE(common::writeFileAtomic(b, "old b"));
            ASSERT_EQ(::chmod(QFile::encodeName(lands).constData(), c.mode), 0);
            if (!c.link.isEmpty()) {
                ASSERT_TRUE(QFile::link(c.link, a));
            }
            QString error;
            const bool written = set ? common::replaceFilesInPlace(dir.path(), {{"a.xml", "new a"}, {"b.xml", "new b"}}, &error)
                                     : common::writeFileAtomic(a, "new a", &error);
            EXPECT_EQ(written, c.error.isEmpty());
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(contents(lands), written ? "new a" : "old a");
            EXPECT_EQ(contents(b), set && written ? "new b" : "old b");
            EXPECT_EQ(QFileInfo(a).isSymLink(), !c.link.isEmpty());
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(lands).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            QStringList expected{"a.xml", "b.xml"};
            if (lands == dir.filePath("real.xml")) expected.append("real.xml");
            EXPECT_EQ(entries(dir.path()), expected);
            EXPECT_EQ(entries(other.path()), lands == elsewhere ? QStringList{"real.xml"} : QStringList{});
        }
}

// A set that cannot be put in place after its commit is reported as not saved, and no later settle
// places it: what the save reports is what the next reader finds.
TEST_F(FilesInPlace, ASetNotPlacedAfterItsCommitIsNeverPlaced)
{
    QString error;
    // Root renames in any folder whatever its mode: a folder in the first file's place stops the rename.
    EXPECT_FALSE(common::replaceFilesInPlace(dir.path(), {{"a.xml", "new a"}, {"b.xml", "new b"}}, &error,
                                             [&](common::InPlaceStage s) {
                                                 if (s != common::InPlaceStage::Committed) return;
                                                 ASSERT_TRUE(QFile::rename(a, a + ".aside"));
                                                 ASSERT_TRUE(QDir().mkdir(a));
                                             }));
    EXPECT_EQ(error, a + " cannot be replaced: Is a directory");
    ASSERT_TRUE(QDir().rmdir(a));
    ASSERT_TRUE(QFile::rename(a + ".aside", a));
    EXPECT_EQ(settle(dir.path()), "");
    EXPECT_EQ(contents(a) + contents(b), "old aold b");
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

// A set another user's save left is placed through a link only by that user: anyone else's settle keeps
// it and says so, and a settle of its writer's completes it.
TEST_F(FilesInPlace, AnotherUsersSetThroughALinkIsKeptForItsWriter)
{
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: only root can hand a staging folder to another user";
    QTemporaryDir other;
    const QString real = other.filePath("real.xml");
    ASSERT_TRUE(common::writeFileAtomic(real, "old b"));
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(QFile::link(real, b));
    killedAt(dir.path(), common::InPlaceStage::Committed);
    const QStringList staged = entries(dir.path()).filter(".saving-");
    ASSERT_EQ(staged.size(), 1);
    const QByteArray staging = QFile::encodeName(dir.filePath(staged[0]));
    ASSERT_EQ(::chown(staging.constData(), 65534, 65534), 0);
    EXPECT_EQ(settle(dir.path()), b + " cannot be replaced: Operation not permitted");
    EXPECT_EQ(contents(a) + contents(real), "old aold b");
    ASSERT_EQ(::chown(staging.constData(), 0, 0), 0);
    EXPECT_EQ(settle(dir.path()), "");
    EXPECT_EQ(contents(a) + contents(real), "new anew b");
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

// A file system of its own, a few pages small, where the test may mount one.
struct SmallDisk {
    SmallDisk() : mounted(::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") == 0)
    {
        if (!mounted) why = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted) ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    QTemporaryDir dir;
    bool mounted;
    std::string why;
};

// A full disk is told with the user's file and the system's reason, never a temporary or staging path;
// and a link to another file system is written through there, its temporary beside the file it names.
TEST_F(FilesInPlace, AnotherFileSystemFullOrLinkedTo)
{
    SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "skipped: no small tmpfs can be mounted here: " << disk.why;
    const QString folder = disk.dir.path();
    const QByteArray big(64 * 1024, 'x');
    QString single, set;
    EXPECT_FALSE(common::writeFileAtomic(folder + "/a.xml", big, &single));
    EXPECT_FALSE(common::replaceFilesInPlace(folder, {{"a.xml", "small"}, {"b.xml", big}}, &set));
    EXPECT_EQ(single, folder + "/a.xml cannot be written: No space left on device");
    EXPECT_EQ(set, folder + "/b.xml cannot be written: No space left on device");
    EXPECT_EQ(entries(folder), QStringList{});

    const QString real = folder + "/real.xml";
    ASSERT_TRUE(common::writeFileAtomic(real, "old a"));
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::link(real, a));
    ASSERT_TRUE(common::writeFileAtomic(a, "new a"));
    EXPECT_EQ(contents(real), "new a");
    ASSERT_TRUE(common::replaceFilesInPlace(dir.path(), {{"a.xml", "newer a"}, {"b.xml", "new b"}}));
    EXPECT_EQ(contents(real) + contents(b), "newer anew b");
    EXPECT_TRUE(QFileInfo(a).isSymLink());
    EXPECT_EQ(entries(folder), QStringList{"real.xml"});
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

// A set whose later file lies behind a link on a file system that stops taking it once the set is
// committed: the save says which file and why, and the set stays committed. Every settle while the
// cause lasts says the same and removes nothing, and a new save over it is refused with that message
// (each writer gives the system's own reason); the first settle once it is gone places the rest.
TEST_F(FilesInPlace, ASetThatCannotBePlacedWholeStaysForALaterSettle)
{
    SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "skipped: no small tmpfs can be mounted here: " << disk.why;
    const QByteArray mount = QFile::encodeName(disk.dir.path());
    const QString real = disk.dir.filePath("real.xml"), filler = disk.dir.filePath("filler");
    const auto remount = [&](unsigned long readOnly) {
        ASSERT_EQ(::mount(nullptr, mount.constData(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | readOnly, "size=16k"), 0)
            << std::strerror(errno);
    };
    const struct {
        const char* name;
        std::function<void()> stop, mend;
        QString reason;
    } cases[] = {
        {"full",
         [&] {
             QFile f(filler);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
             const QByteArray page(4096, 'x');
             while (f.write(page) == page.size()) {
             }
         },
         [&] { ASSERT_TRUE(QFile::remove(filler)); }, "No space left on device"},
        {"read-only", [&] { remount(MS_RDONLY); }, [&] { remount(0); }, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(common::writeFileAtomic(a, "old a"));
        ASSERT_TRUE(QFile::remove(b));
        ASSERT_TRUE(common::writeFileAtomic(real, "old b"));
        ASSERT_TRUE(QFile::link(real, b));
        const QString unplaced = b + " cannot be replaced: " + c.reason;
        QString error;
        EXPECT_FALSE(common::replaceFilesInPlace(dir.path(), {{"a.xml", "new a"}, {"b.xml", "new b"}}, &error,
                                                 [&](common::InPlaceStage s) {
                                                     if (s == common::InPlaceStage::Committed) c.stop();
                                                 }));
        EXPECT_EQ(error, unplaced);
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(settle(dir.path()), unplaced) << again;
            EXPECT_EQ(contents(a) + contents(real), "new aold b") << again;
            EXPECT_EQ(entries(dir.path()).size(), 3) << again;
        }
        EXPECT_FALSE(common::replaceFilesInPlace(dir.path(), {{"a.xml", "other a"}}, &error));
        EXPECT_EQ(error, unplaced);
        EXPECT_FALSE(common::writeFileAtomic(b, "other b", &error));
        EXPECT_EQ(error, b + " cannot be written: " + c.reason);
        c.mend();
        EXPECT_EQ(settle(dir.path()), "");
        EXPECT_EQ(contents(a) + contents(real), "new anew b");
        EXPECT_TRUE(QFileInfo(b).isSymLink());
        EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
        EXPECT_EQ(entries(disk.dir.path()), QStringList{"real.xml"});
    }
}

} // namespace
