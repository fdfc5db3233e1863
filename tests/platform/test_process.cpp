#include "platform/process.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::StartOutcome;

TEST(StartProgram, WaitsForTheProgramAndGivesItsExitCode)
{
    const auto r = platform::Start_Program("/bin/sh", {"-c", "exit 3"});
    EXPECT_EQ(r.outcome, StartOutcome::Finished);
    EXPECT_EQ(r.exitCode, 3);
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
    const auto r = platform::Start_Program("/bin/sh", {"-c", "test \"$0\" = 'a;b \"c\"'", "a;b \"c\""});
    EXPECT_EQ(r.exitCode, 0);
}

TEST(StartProgram, StopsWaitingAtTheBound)
{
    const auto r = platform::Start_Program("/bin/sleep", {"5"}, {}, 100);
    EXPECT_EQ(r.outcome, StartOutcome::TimedOut);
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

TEST(StartProgram, AProgramPastTheBoundSaysWhenItEnds)
{
    const auto r = platform::Start_Program("/bin/sh", {"-c", "sleep 0.3"}, {}, 20);
    ASSERT_EQ(r.outcome, StartOutcome::TimedOut);
    ASSERT_TRUE(r.running);
    bool ended = false;
    QEventLoop loop;
    QObject::connect(r.running.data(), &QObject::destroyed, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(ended);
}

} // namespace
