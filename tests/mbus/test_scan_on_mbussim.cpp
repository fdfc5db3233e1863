// The wired scan for real: UdpTransport (or SerialTransport on a socat pty pair), the engine host and
// the scan engine against mbussim, at a test time scale.
#include "mbus/scan_engine.h"
#include "platform/serial.h"
#include "platform/udp_transport.h"
#include "tests/mbus/reference_decoding.h"
#include "tests/support/mbussim_process.h"
#include "tests/support/pty_pair.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using namespace mbus;
using testing_support::MbusSim;

constexpr int kTimeScale = 2;       // percent of every pause
constexpr int kTimeoutScale = 10;   // and of every time-out, long enough for a loaded machine

struct Outcome {
    std::vector<ScanEvent> events;
    std::vector<TSlave_MBus> slaves;
    int result = -1;

    std::vector<int> addresses(int found) const
    {
        std::vector<int> out;
        for (const ScanEvent& e : events)
            if (e.event == 2 && e.found == found) out.push_back(e.value);
        return out;
    }
};

// Keeps what the scan found when the host lets go of it, in the worker thread before it reports the end;
// with `lastAddress`, the scan stops once that address is read or given up.
class RecordedScan : public ScanEngine {
public:
    RecordedScan(ScanSettings s, platform::Transport& t, platform::Clock& c, Outcome& out, int lastAddress)
        : ScanEngine(std::move(s), t, c,
                     [this, &out, lastAddress](const ScanEvent& e) {
                         out.events.push_back(e);
                         if (e.event == 2 && e.kind == 1 && e.value == lastAddress) stopAfterCurrent();
                     }),
          out_(out)
    {
    }
    ~RecordedScan() override
    {
        out_.slaves = slaves();
        out_.result = result();
    }

private:
    Outcome& out_;
};

// Runs one scan to its end (bounded); the outcome is read only after the worker said it finished.
Outcome scan(ScanSettings settings, platform::LinkFactory link, int boundMs = 60000, int lastAddress = -1)
{
    Outcome out;
    settings.timeScalePercent = kTimeScale;
    if (settings.timeoutScalePercent == 0) settings.timeoutScalePercent = kTimeoutScale;
    platform::EngineHost host(std::move(link), [&](platform::Transport& t, platform::Clock& c, platform::Report) {
        return std::make_unique<RecordedScan>(settings, t, c, out, lastAddress);
    });
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&host, &platform::EngineHost::workerFinished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    host.start();
    loop.exec();
    EXPECT_TRUE(finished) << "the scan did not end within " << boundMs << " ms";
    host.stopAndJoin();
    return out;
}

Outcome udpScan(const MbusSim& sim, ScanType type = ScanType::Primary, int timeoutScale = kTimeoutScale)
{
    ScanSettings s;
    s.type = type;
    s.timeoutScalePercent = timeoutScale;
    s.peer = platform::Endpoint::udp(QStringLiteral("127.0.0.1"), sim.port());
    return scan(s, [] { return std::make_unique<platform::UdpTransport>(); });
}

QStringList firstFrames(int n)
{
    QStringList paths;
    for (const QString& name : mbus_testing::realFrameFiles().mid(0, n)) paths << mbus_testing::realFrames().filePath(name);
    return paths;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int a = from; a <= to; ++a) out.push_back(a);
    return out;
}

#define REQUIRE_FRAMES()                                                                                       \
    if (!mbus_testing::realFrames().exists())                                                                  \
    GTEST_SKIP() << "skipped: " << mbus_testing::realFrames().path().toStdString() << " is not there"

TEST(ScanOnMbusSim, EmptyBusReportsEveryAddressNotFoundThenTheEnd)
{
    MbusSim sim;
    ASSERT_TRUE(sim.start({})) << sim.error().toStdString();
    const Outcome o = udpScan(sim);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.addresses(0), range(0, 250));
    ASSERT_FALSE(o.events.empty());
    EXPECT_EQ(o.events.front().event, 1);
    EXPECT_EQ(o.events.back().event, 3);
    EXPECT_EQ(o.events.back().kind, 1);
    EXPECT_TRUE(o.slaves.empty());
}

TEST(ScanOnMbusSim, SimulatorServesOnLoopbackOnly)
{
    QProcess p;
    p.start(MBUSSIM_PATH, {"--address", "0.0.0.0", "--port", "0", "--lifetime", "2000"});
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_TRUE(p.readAllStandardError().contains("not a loopback address"));
}

TEST(ScanOnMbusSim, SilentGatewayIsNotFound)
{
    MbusSim sim;
    ASSERT_TRUE(sim.start({"--silent"})) << sim.error().toStdString();
    const Outcome o = udpScan(sim);
    EXPECT_EQ(o.result, 2);
    EXPECT_TRUE(o.events.empty());
}

TEST(ScanOnMbusSim, PrimaryScanReadsTheRealMetersAsTheReferenceDecodesThem)
{
    REQUIRE_FRAMES();
    MbusSim sim;
    ASSERT_TRUE(sim.start({"--renumber", "1", mbus_testing::realFrames().path()})) << sim.error().toStdString();
    const Outcome o = udpScan(sim);
    const QStringList names = mbus_testing::realFrameFiles();
    // Only the variable data structure (CI 0x72) has the header the decoder reads: the others are no meter.
    std::vector<int> readable;
    for (int i = 0; i < names.size(); ++i)
        if (uint8_t(mbus_testing::readHexFrame(mbus_testing::realFrames().filePath(names[i]))[6]) == 0x72)
            readable.push_back(i + 1);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.addresses(1), readable);
    ASSERT_EQ(o.slaves.size(), readable.size());
    int compared = 0;
    for (const TSlave_MBus& s : o.slaves) {
        const QString& name = names[s.Primary_Addresss - 1];
        SCOPED_TRACE(name.toStdString());
        compared += mbus_testing::expectAsReference(s, name);
    }
    EXPECT_GT(compared, 50);
}

TEST(ScanOnMbusSim, SecondarySearchFindsTheOneMeter)
{
    REQUIRE_FRAMES();
    MbusSim sim;
    const QStringList one = firstFrames(1);
    ASSERT_TRUE(sim.start(one)) << sim.error().toStdString();
    const Outcome o = udpScan(sim, ScanType::Secondary);
    EXPECT_EQ(o.result, 1);
    ASSERT_EQ(o.slaves.size(), 1u);
    // ACW Itron CYBLE: identification 09011523.
    EXPECT_EQ(o.slaves[0].Secondary_Addresss(), "9011523");
    ASSERT_EQ(o.addresses(1), std::vector<int>{0x09011523});
    EXPECT_EQ(o.events.back().event, 3);
    EXPECT_EQ(o.events.back().kind, 2);
}

// Meters 1, 2 and 3 with meter 2's answers spoiled: it is given up, the others are read.
TEST(ScanOnMbusSim, SpoiledAnswersAreDroppedAndTheScanGoesOn)
{
    REQUIRE_FRAMES();
    const QStringList faults[] = {{"--bad-checksum"}, {"--truncate", "30"}, {"--oversize"}};
    for (const QStringList& fault : faults) {
        SCOPED_TRACE(fault.join(' ').toStdString());
        MbusSim sim;
        ASSERT_TRUE(sim.start(QStringList{"--renumber", "1", "--fault-address", "2"} + fault + firstFrames(3)))
            << sim.error().toStdString();
        const Outcome o = udpScan(sim);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.addresses(1), (std::vector<int>{1, 3}));
        ASSERT_EQ(o.slaves.size(), 2u);
        EXPECT_EQ(o.slaves[1].Primary_Addresss, 3);
    }
}

// Every telegram comes after its time-out, while the next address's request waits: none counts for it.
TEST(ScanOnMbusSim, LateAnswersNeverCountForTheNextRequest)
{
    REQUIRE_FRAMES();
    MbusSim sim;
    const int lateMs = 60;  // past the REQ_UD2 time-out (36 ms at 2400 baud and 2 %) and the pause
    // A loaded machine only makes the answers later still, so the short time-outs are safe here.
    ASSERT_TRUE(sim.start(QStringList{"--renumber", "1", "--late", QString::number(lateMs), "--fault-address", "1",
                                      "--fault-address", "2", "--fault-address", "3"}
                          + firstFrames(3)))
        << sim.error().toStdString();
    const Outcome o = udpScan(sim, ScanType::Primary, kTimeScale);
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.addresses(1).empty());
    EXPECT_EQ(o.addresses(0), range(0, 250));
    EXPECT_TRUE(o.slaves.empty());
}

// The UDP side that notes when each REQ_UD2 leaves (the worker's thread writes, the test reads after the scan).
class TimedUdp : public platform::UdpTransport {
public:
    explicit TimedUdp(std::vector<std::chrono::steady_clock::time_point>& sent) : sent_(sent) {}
    void send(const platform::Endpoint& to, const QByteArray& data) override
    {
        if (data.size() == 5 && uint8_t(data[0]) == 0x10 && (uint8_t(data[1]) & 0x4F) == 0x4B)
            sent_.push_back(std::chrono::steady_clock::now());
        UdpTransport::send(to, data);
    }

private:
    std::vector<std::chrono::steady_clock::time_point>& sent_;
};

// A gateway that tells NO_SLAVE 100 ms after each REQ_UD2 and nothing to the broadcast: once the first
// address's wait has run out, each empty address ends at its NO_SLAVE, so the REQ_UD2s follow one
// another by that answer, the pause and the turn (540 ms at 2 %: 10 ms), not by the time-out (1802 ms
// at 20 %: 360 ms). The scan stops after address 40.
TEST(ScanOnMbusSim, EmptyAddressesFollowOneAnotherByTheGatewaysAnswer)
{
    const int noSlaveMs = 100;
    MbusSim sim;
    ASSERT_TRUE(sim.start({"--no-slave-after", QString::number(noSlaveMs), "--quiet-broadcast"})) << sim.error().toStdString();
    std::vector<std::chrono::steady_clock::time_point> sent;
    ScanSettings s;
    s.timeoutScalePercent = 20;
    s.peer = platform::Endpoint::udp(QStringLiteral("127.0.0.1"), sim.port());
    const Outcome o = scan(s, [&sent] { return std::make_unique<TimedUdp>(sent); }, 60000, 40);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.addresses(0), range(0, 40));
    ASSERT_EQ(sent.size(), 41u);
    std::vector<double> gaps;  // from address 1 on
    for (size_t i = 2; i < sent.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(sent[i] - sent[i - 1]).count());
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double median = gaps[gaps.size() / 2], expected = noSlaveMs + 10;
    EXPECT_NEAR(median, expected, expected * 0.15);
}

using testing_support::PtyPair;

TEST(ScanOnMbusSim, PrimaryScanOverASerialLine)
{
    REQUIRE_FRAMES();
    if (QStandardPaths::findExecutable("socat").isEmpty()) GTEST_SKIP() << "socat is not installed: skipped";
    QTemporaryDir dir;
    PtyPair pty(dir);
    ASSERT_TRUE(pty.ready());
    MbusSim sim;
    ASSERT_TRUE(sim.start(QStringList{"--serial", pty.b, "--renumber", "7"} + firstFrames(2))) << sim.error().toStdString();
    ScanSettings s;
    s.serial = true;
    s.baudrate = 38400;  // shorter time-outs for the addresses nobody answers
    s.peer = platform::Endpoint::serial(pty.a);
    const Outcome o = scan(s, [line = pty.a] {
        return std::make_unique<platform::SerialTransport>(
            platform::SerialSettings{line, 115200});
    });
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.addresses(1), (std::vector<int>{7, 8}));
    EXPECT_EQ(o.addresses(0).size(), 249u);
    ASSERT_EQ(o.slaves.size(), 2u);
    EXPECT_EQ(o.slaves[0].Secondary_Addresss(), "9011523");
}

} // namespace
