#include "common/file.h"
#include "tests/support/set_wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <semaphore>
#include <sys/file.h>
#include <thread>

namespace {

using common::InPlaceStage;
using namespace std::chrono_literals;
using testing_support::WaitAs;

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A set whose two files name its writer and round, so a mix shows.
std::vector<common::NamedBytes> setOf(const char* who, int round)
{
    const QByteArray tag = QByteArray(who) + ' ' + QByteArray::number(round);
    return {{"a.xml", tag + " a"}, {"b.xml", tag + " b"}};
}

// Whose set two files read hold: "<who> <round>", or what they hold where they are no one's.
QByteArray whose(const QByteArray& a, const QByteArray& b)
{
    if (a.endsWith(" a") && b.endsWith(" b") && a.chopped(2) == b.chopped(2)) return a.chopped(2);
    return "mixed: " + a + " / " + b;
}

// Another program's start forced at a step of the first: the first goes on once the other waits for
// the folder or is done. `nth` counts the step's calls (Placed comes after each file).
struct Start {
    const char* name;
    std::optional<InPlaceStage> at;  // none: both start at once
    int nth = 1;
};
const Start kStarts[] = {
    {"at once", std::nullopt},
    {"staged", InPlaceStage::Staged},
    {"committed", InPlaceStage::Committed},
    {"first file placed", InPlaceStage::Placed, 1},
};
constexpr int kRounds = 25;

class SetHoldTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(common::replaceFilesInPlace(dir.path(), setOf("old", 0))); }

    QByteArray whoseNow() const { return whose(contents(a), contents(b)); }

    // The first save, starting `other` at its step, which then runs to its end before this returns.
    // The other's waits release the first.
    bool saveRacing(const Start& start, int round, const std::function<void()>& other, QString& error)
    {
        std::counting_semaphore<8> go{0}, moved{0};
        const WaitAs wait({.bound = 30s, .waiting = [&](const QString&) { moved.release(); }});
        std::thread second([&] {
            go.acquire();
            other();
            moved.release();
        });
        bool started = false;
        const auto startOther = [&] {
            if (std::exchange(started, true)) return;
            go.release();
            if (start.at) moved.acquire();
        };
        if (!start.at) startOther();
        int seen = 0;
        const bool saved = common::replaceFilesInPlace(dir.path(), setOf("A", round), &error, [&](InPlaceStage s) {
            if (s == start.at && ++seen == start.nth) startOther();
        });
        startOther();
        second.join();
        return saved;
    }

    QTemporaryDir dir;
    QString a = dir.filePath("a.xml");
    QString b = dir.filePath("b.xml");
};

// Two programs save one set, the second starting at each step of the first: the set ends as one
// save left it, every time, and both say they saved; forced, the second waited and saved last.
TEST_F(SetHoldTest, TwoSavesOfOneSetNeverInterleave)
{
    for (const Start& start : kStarts) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << start.name << ", round " << round);
            QString errorA, errorB;
            bool savedB = false;
            const bool savedA = saveRacing(start, round, [&] {
                savedB = common::replaceFilesInPlace(dir.path(), setOf("B", round), &errorB);
            }, errorA);
            EXPECT_TRUE(savedA) << qPrintable(errorA);
            EXPECT_TRUE(savedB) << qPrintable(errorB);
            const QByteArray now = whoseNow();
            if (start.at) EXPECT_EQ(now, "B " + QByteArray::number(round));
            else EXPECT_TRUE(now == "A " + QByteArray::number(round) || now == "B " + QByteArray::number(round)) << now.constData();
            EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
        }
    }
}

// A reader starting at each step of a save reads one whole set: forced, the one the save placed.
TEST_F(SetHoldTest, AReaderRacingASaveReadsOneWholeSet)
{
    for (const Start& start : kStarts) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << start.name << ", round " << round);
            QString error, unread;
            QByteArray read;
            const bool saved = saveRacing(start, round, [&] {
                common::SetHold hold;
                unread = common::settleFilesInPlace(dir.path(), &hold).value_or("");
                const QByteArray first = contents(a);
                read = whose(first, contents(b));
            }, error);
            EXPECT_TRUE(saved) << qPrintable(error);
            EXPECT_EQ(unread, "");
            if (start.at) EXPECT_EQ(read, "A " + QByteArray::number(round));
            else EXPECT_FALSE(read.startsWith("mixed")) << read.constData();
        }
    }
}

// A save starting while a reader holds the folder, between its reads of the two files: the reader
// reads the set as it was, and the save then places its own whole.
TEST_F(SetHoldTest, ASaveWaitsForAReaderHoldingTheFolder)
{
    for (int round = 1; round <= kRounds; ++round) {
        std::counting_semaphore<8> go{0}, moved{0};
        const WaitAs wait({.bound = 30s, .waiting = [&](const QString&) { moved.release(); }});
        QString error;
        bool saved = false;
        std::thread writer([&] {
            go.acquire();
            saved = common::replaceFilesInPlace(dir.path(), setOf("B", round), &error);
            moved.release();
        });
        QByteArray read;
        {
            common::SetHold hold;
            ASSERT_EQ(common::settleFilesInPlace(dir.path(), &hold).value_or(""), "");
            const QByteArray first = contents(a);
            go.release();
            moved.acquire();
            read = whose(first, contents(b));
        }
        writer.join();
        EXPECT_EQ(read, round == 1 ? "old 0" : "B " + QByteArray::number(round - 1));
        EXPECT_TRUE(saved) << qPrintable(error);
        EXPECT_EQ(whoseNow(), "B " + QByteArray::number(round));
    }
}

// Another program that holds the folder longer than the wait: a save is refused, naming its first
// file, and changes nothing (no staging folder either); a reader is refused while a save holds it,
// never while another reader does. Once it lets go the next save goes on at once, and the lock file
// goes with its last holder.
TEST_F(SetHoldTest, AHoldBeyondTheWaitIsSaidAndChangesNothing)
{
    int waits = 0;
    const WaitAs wait({.bound = 20ms, .waiting = [&](const QString&) { ++waits; }});
    const struct {
        const char* name;
        int how;
        QString reading;  // what a settle says meanwhile
    } holds[] = {
        {"saving", LOCK_EX, dir.path() + " cannot be read: another program is writing it"},
        {"reading", LOCK_SH, ""},
    };
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        std::optional<testing_support::HeldByAnother> other(std::in_place, dir.path(), h.how);
        ASSERT_TRUE(other->held());
        QString error;
        EXPECT_FALSE(common::replaceFilesInPlace(dir.path(), setOf("new", 1), &error));
        EXPECT_EQ(error, a + " cannot be written: another program is using it");
        EXPECT_EQ(whoseNow(), "old 0");
        EXPECT_EQ(entries(dir.path()), (QStringList{common::kSetLockFile, "a.xml", "b.xml"}));
        common::SetHold hold;
        EXPECT_EQ(common::settleFilesInPlace(dir.path(), &hold).value_or(""), h.reading);
        EXPECT_EQ(hold.held(), h.reading.isEmpty());
        hold = {};
        other.reset();
        waits = 0;
        EXPECT_TRUE(common::replaceFilesInPlace(dir.path(), setOf("new", 2), &error)) << qPrintable(error);
        EXPECT_EQ(waits, 0);
        EXPECT_EQ(whoseNow(), "new 2");
        EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
        ASSERT_TRUE(common::replaceFilesInPlace(dir.path(), setOf("old", 0)));
    }
}

// A program killed while it holds the folder, saving after its commit or reading, holds nothing: the
// next one goes on at once and completes the killed save's set.
TEST_F(SetHoldTest, AKilledHolderHoldsNothing)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child is this process as it stands, in this folder
    int waits = 0;
    const WaitAs wait({.bound = 30s, .waiting = [&](const QString&) { ++waits; }});
    const auto killed = [] { ::raise(SIGKILL); };
    EXPECT_EXIT(
        {
            common::SetHold hold;
            if (!common::settleFilesInPlace(dir.path(), &hold) && hold.held()) killed();
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EXIT(common::replaceFilesInPlace(dir.path(), setOf("killed", 1), nullptr,
                                            [&](InPlaceStage s) {
                                                if (s == InPlaceStage::Committed) killed();
                                            }),
                testing::KilledBySignal(SIGKILL), "");
    {
        common::SetHold hold;
        EXPECT_EQ(common::settleFilesInPlace(dir.path(), &hold).value_or(""), "");
        EXPECT_EQ(whoseNow(), "killed 1");
    }
    QString error;
    EXPECT_TRUE(common::replaceFilesInPlace(dir.path(), setOf("next", 1), &error)) << qPrintable(error);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.xml", "b.xml"}));
}

} // namespace
