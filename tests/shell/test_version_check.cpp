/*
 * Checks how version texts become numbers, which code and version each product asks with, what a
 * server's answer leads to, and when the periodic check runs. The request tests use a local server
 * and an event loop with a time limit. The schedule tests use no real time: a fake timer holds a
 * deadline, and the test moves the clock and calls tick() itself.
 */
#include "shell/update_schedule.h"
#include "shell/version_check.h"
#include "tests/shell/version_server.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

using shell::Conv_Version;
using shell::UpdateSchedule;

TEST(VersionCheck, ConvVersion)
{
    // The number is the major digit times 1000 plus three decimals: "1.115" gives 1115, and a
    // fourth decimal is dropped, so "1.1165" gives 1116. The character between them need not be a
    // dot. Too few decimals, a letter for the major digit or an empty text give -1.
    const struct {
        const char* text;
        int number;
    } cases[] = {
        {"VER. 1.115", 1115}, {"1.116", 1116}, {"VER. 1.1165", 1116}, {"VER. 2.0", -1},
        {"VER.  1x200 ", 1200}, {"VER. a.115", -1}, {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Conv_Version(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST(VersionCheck, OemEditionsAskAndLinkAsProductZero)
{
    EXPECT_EQ(shell::versionQuery(5).code, "GS48806");
    EXPECT_EQ(shell::versionQuery(5).version, "1.207");
    EXPECT_EQ(shell::versionQuery(5).linkCode, "GX48806");
    for (int oem : {1018, 2004, 3004}) {
        EXPECT_EQ(shell::versionQuery(oem).code, "GS48811") << oem;
        EXPECT_EQ(shell::versionQuery(oem).version, "1.115") << oem;
        EXPECT_TRUE(shell::downloadLink(oem).endsWith("/Home/download/download.asp#GX48811")) << oem;
    }
    EXPECT_EQ(shell::versionCheckUrl("http://h/v.asp?nomesw=", "QVX-DLT Desktop").toString(QUrl::FullyEncoded),
              "http://h/v.asp?nomesw=QVX-DLT%20Desktop");
}

// Returns what the check reported, or nullopt if nothing came within ten seconds. Comparing
// against an optional therefore tells "not newer" from "no answer at all".
std::optional<bool> runCheck(int product, const QString& base)
{
    shell::VersionCheck check(product, base);
    std::optional<bool> result;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.Check_Version([&](bool newer) {
        result = newer;
        loop.quit();
    });
    bound.start(10000);
    // The callback may already have run inside Check_Version. Its quit() would then have had no
    // loop to end, and entering the loop now would wait for the full time limit.
    if (!result) loop.exec();
    return result;
}

TEST(VersionCheck, AnswersOfTheServer)
{
    // Product 0 is at 1.115, so 1.116 is newer (1116 > 1115) and the same version is not. "VER.
    // 2.0" looks higher but converts to -1, and so counts as not newer.
    const struct {
        const char* answer;
        bool newer;
    } cases[] = {
        {"VER. 1.116", true}, {"VER. 1.115", false}, {"ver. 0.000", false}, {"VER. 2.0", false}, {"", false},
    };
    for (const auto& c : cases) {
        testing_support::VersionServer server;
        server.answer = c.answer;
        EXPECT_EQ(runCheck(0, server.base()), std::optional<bool>(c.newer)) << c.answer;
        EXPECT_TRUE(server.requestLine.startsWith("GET /home/download/GetversionSW.asp?nomesw=GS48811 ")) << server.requestLine.constData();
    }
}

TEST(VersionCheck, OemRequestCarriesProductZerosCodeAndVersion)
{
    // 1.116 is newer than product 0's 1.115, older than the edition's own 1.817.
    testing_support::VersionServer server;
    server.answer = "VER. 1.116";
    EXPECT_EQ(runCheck(2004, server.base()), std::optional<bool>(true));
    EXPECT_TRUE(server.requestLine.startsWith("GET /home/download/GetversionSW.asp?nomesw=GS48811 ")) << server.requestLine.constData();
}

TEST(VersionCheck, NoServerIsNotNewer)
{
    QString base;
    {
        // The server lives only inside this block; its address is kept to send a request where
        // nobody answers any more.
        testing_support::VersionServer gone;
        base = gone.base();
    }
    EXPECT_EQ(runCheck(0, base), std::optional<bool>(false));
}

// A timer on a fake clock: it fires when time reaches its deadline.
struct FakeTimer : shell::Scheduler {
    qint64 now = 0;
    std::optional<qint64> deadline;
    void start(int ms) override { deadline = now + ms; }
    void stop() override { deadline.reset(); }
    bool isActive() const override { return deadline.has_value(); }
};

TEST(UpdateSchedule, FirstCheckAfterAMinuteThenEveryTwoHours)
{
    FakeTimer timer;
    std::vector<qint64> checks;
    std::function<void()> pending;
    // Stands in for the version check: it notes the time and keeps `ended`, which the test calls
    // later to play the arrival of the answer.
    UpdateSchedule schedule(timer, [&](std::function<void()> ended) {
        checks.push_back(timer.now);
        pending = std::move(ended);
    });
    auto advance = [&](qint64 ms) {
        const qint64 end = timer.now + ms;
        // One call may cross several deadlines, so the clock stops at each. The fake never clears
        // its own deadline, so an inactive timer after tick() shows that the schedule stopped it;
        // pending() then lets it arm the next wait.
        while (timer.deadline && *timer.deadline <= end) {
            timer.now = *timer.deadline;
            schedule.tick();
            EXPECT_FALSE(timer.isActive());  // stopped while the answer is awaited
            pending();
        }
        timer.now = end;
    };
    schedule.setEnabled(true);
    advance(59999);
    EXPECT_TRUE(checks.empty());
    advance(1);
    schedule.setEnabled(true);  // a running timer is not restarted
    // From 60000 this reaches 14460000, which takes in the checks at 7260000 and 14460000. Had the
    // second setEnabled(true) restarted the timer, these times would be different.
    advance(2 * 7200000);
    EXPECT_EQ(checks, (std::vector<qint64>{60000, 60000 + 7200000, 60000 + 2 * 7200000}));

    schedule.setEnabled(false);
    advance(3 * 7200000);
    EXPECT_EQ(checks.size(), 3u);
    schedule.setEnabled(true);  // after the first tick a new arming waits two hours
    EXPECT_EQ(*timer.deadline - timer.now, 7200000);
}

// The answer arrives after the switch-off; its `ended` call must not arm the timer again.
TEST(UpdateSchedule, SwitchedOffDuringACheckStaysOff)
{
    FakeTimer timer;
    std::function<void()> pending;
    UpdateSchedule schedule(timer, [&](std::function<void()> ended) { pending = std::move(ended); });
    schedule.setEnabled(true);
    schedule.tick();
    schedule.setEnabled(false);
    pending();
    EXPECT_FALSE(timer.isActive());
}

} // namespace
