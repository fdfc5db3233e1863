#include "platform/process.h"
#include "tests/support/mouse.h"
#include "tests/support/window_keys.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::StartOutcome;

int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

bool appears(const QString& path, int ms)
{
    for (int waited = 0; waited < ms && !QFile::exists(path); waited += 20) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return QFile::exists(path);
}

// True once the watch of a program past the bound has gone with the program.
bool watchGone(const QPointer<QObject>& running, int ms)
{
    QEventLoop loop;
    if (running) QObject::connect(running.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (running) loop.exec();
    return !running;
}

TEST(StartProgram, WaitsForTheProgram)
{
    QTemporaryDir dir;
    const auto r = platform::Start_Program("/bin/sh", {"-c", "sleep 0.1; touch \"$0\"", dir.filePath("done")});
    EXPECT_EQ(r.outcome, StartOutcome::Finished);
    EXPECT_TRUE(QFile::exists(dir.filePath("done")));
}

TEST(StartProgram, MissingProgramIsReported)
{
    const auto r = platform::Start_Program("/nonexistent/Ferrolift", {});
    EXPECT_EQ(r.outcome, StartOutcome::NotStarted);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(StartProgram, ArgumentsAreNotShellText)
{
    // A shell would expand the quote and the semicolon; an argument list hands them over as they are.
    QTemporaryDir dir;
    const auto r = platform::Start_Program("/bin/sh", {"-c", "test \"$0\" = 'a;b \"c\"' && touch \"$1\"", "a;b \"c\"",
                                                       dir.filePath("same")});
    EXPECT_EQ(r.outcome, StartOutcome::Finished);
    EXPECT_TRUE(QFile::exists(dir.filePath("same")));
}

TEST(StartProgram, StopsWaitingAtTheBound)
{
    const auto r = platform::Start_Program("/bin/sleep", {"0.5"}, {}, 100);
    EXPECT_EQ(r.outcome, StartOutcome::TimedOut);
    EXPECT_TRUE(watchGone(r.running, 10000));
}

TEST(StartProgram, TimersRunWhileItWaits)
{
    // What paints the windows is the event loop; a timer shows it kept turning.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    const auto r = platform::Start_Program("/bin/sh", {"-c", "sleep 0.2"});
    EXPECT_EQ(r.outcome, StartOutcome::Finished);
    EXPECT_TRUE(fired);
}

// A click made while the program runs, queued by the window system as it is while the configurator
// waits, is dropped: the windows never see it, then or once the program has ended.
TEST(StartProgram, AClickWhileItWaitsIsDropped)
{
    QTemporaryDir dir;
    QWidget window;
    window.resize(200, 80);
    auto* button = new QPushButton(QStringLiteral("Execute"), &window);
    button->setGeometry(20, 20, 120, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    ASSERT_TRUE(testing_support::showActive(window));
    testing_support::Mouse mouse;
    const QPoint at = testing_support::Mouse::on(button);
    // The program ends only once the click has come, while the wait runs.
    const QString go = dir.filePath("go");
    QTimer::singleShot(0, [&] {
        mouse.clickQueued(at);
        QTimer::singleShot(100, [&] { QFile(go).open(QIODevice::WriteOnly); });
    });
    const auto r = platform::Start_Program("/bin/sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", go});
    EXPECT_EQ(r.outcome, StartOutcome::Finished);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    mouse.click(at);
    EXPECT_EQ(clicks, 1);
}

// The window manager's close (the close box) on any window while the program runs, queued by the
// window system as a click is, leaves every window open, then and once the program has ended; after the
// wait a close works as before, and the program may close a window itself meanwhile.
TEST(StartProgram, AWindowManagersCloseWhileItWaitsClosesNothing)
{
    QTemporaryDir dir;
    QWidget main;
    main.resize(300, 200);
    QDialog box(&main);
    box.resize(200, 80);
    QWidget closedByTheProgram;
    closedByTheProgram.resize(100, 60);
    ASSERT_TRUE(testing_support::showActive(main));
    ASSERT_TRUE(testing_support::showActive(closedByTheProgram));
    ASSERT_TRUE(testing_support::showActive(box));
    testing_support::Mouse mouse;
    const QString go = dir.filePath("go");
    QTimer::singleShot(0, [&] {
        mouse.clickCloseBoxQueued(&box);
        mouse.clickCloseBoxQueued(&main);
        QTimer::singleShot(100, [&] {
            closedByTheProgram.close();
            QFile(go).open(QIODevice::WriteOnly);
        });
    });
    const auto r = platform::Start_Program("/bin/sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", go});
    EXPECT_EQ(r.outcome, StartOutcome::Finished);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(closedByTheProgram.isVisible());
    mouse.clickCloseBox(&box);
    EXPECT_FALSE(box.isVisible());
    mouse.clickCloseBox(&main);
    EXPECT_FALSE(main.isVisible());
}

TEST(StartProgram, AProgramPastTheBoundRunsOnAndOnlyItsWatchStays)
{
    QTemporaryDir dir;
    const int before = openDescriptors();
    const auto r = platform::Start_Program("/bin/sh", {"-c", "sleep 0.3; touch \"$0\"", dir.filePath("ran")}, {}, 20);
    ASSERT_EQ(r.outcome, StartOutcome::TimedOut);
    ASSERT_TRUE(r.running);
    // No pipes of its output: one descriptor of the process, nothing more.
    EXPECT_EQ(openDescriptors(), before + 1);
    EXPECT_TRUE(appears(dir.filePath("ran"), 10000));  // it was not stopped
    EXPECT_TRUE(watchGone(r.running, 10000));  // gone with the program
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
