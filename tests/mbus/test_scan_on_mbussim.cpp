// The wired scan for real: UdpTransport (or SerialTransport on a socat pty pair), the engine host and
// the scan engine against mbussim, at a test time scale.
#include "mbus/record_decoder.h"
#include "mbus/scan_engine.h"
#include "platform/serial.h"
#include "platform/udp_transport.h"
#include "tests/mbus/meter_frames.h"
#include "tests/mbus/reference_decoding.h"
#include "tests/support/mbussim_process.h"
#include "tests/support/pty_pair.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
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
// with `lastAddress`, the scan stops once that address is read or given up; with `enough`, once it
// says so of the events so far.
class RecordedScan : public ScanEngine {
public:
    using Enough = std::function<bool(const std::vector<ScanEvent>&)>;
    RecordedScan(ScanSettings s, platform::Transport& t, platform::Clock& c, Outcome& out, int lastAddress)
        : RecordedScan(std::move(s), t, c, out, [lastAddress](const std::vector<ScanEvent>& events) {
              const ScanEvent& e = events.back();
              return e.event == 2 && e.kind == 1 && e.value == lastAddress;
          })
    {
    }
    RecordedScan(ScanSettings s, platform::Transport& t, platform::Clock& c, Outcome& out, Enough enough)
        : ScanEngine(std::move(s), t, c,
                     [this, &out, enough = std::move(enough)](const ScanEvent& e) {
                         out.events.push_back(e);
                         if (enough(out.events)) stop();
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
// at 20 %: 360 ms). The scan stops after address 40 is reported, which its time-out holds back
// while the next few addresses are asked.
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
    ASSERT_GE(sent.size(), 41u);
    EXPECT_EQ(o.addresses(0), range(0, int(sent.size()) - 1));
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

// The UDP side that notes every link frame it sends and when (the worker's thread writes, the test
// reads after the scan).
class LinkLog : public platform::UdpTransport {
public:
    struct Sent {
        std::chrono::steady_clock::time_point at;
        QByteArray request;
    };
    explicit LinkLog(std::vector<Sent>& sent) : sent_(sent) {}
    void send(const platform::Endpoint& to, const QByteArray& data) override
    {
        if (uint8_t(data[0]) == 0x10 || uint8_t(data[0]) == 0x68) sent_.push_back({std::chrono::steady_clock::now(), data});
        UdpTransport::send(to, data);
        if (sentHook) sentHook(data);
    }
    std::function<void(const QByteArray&)> sentHook;  // on the worker's thread, as the engine sends

private:
    std::vector<Sent>& sent_;
};

// Gateways x meter layouts at the real pace. A telegram takes 480 ms on the line (a 2400 baud
// telegram of some hundred bytes), an ACK none. A prompt gateway tells NO_SLAVE 100 ms after a
// request nobody answered, a late one 2400 ms after it, past the time-outs of a REQ_UD2 (1802 ms)
// and of a selection (587 ms); the broadcast SND_NKE gets its NO_SLAVE as late, or nothing, or
// 1750 ms after it: then it is set aside in address 0's wait, which runs out, and address 0's own
// NO_SLAVE ends address 1's wait some 60 ms in, so that address is held while the scan goes on. Each
// scan must find the meters there and only them, every meter with its own first telegrams in order
// (up to the three a meter is read for), and no "not found" line for any; and a request nobody
// answered must be followed by the next one after its NO_SLAVE (a prompt gateway) or no later than
// its time-out, and the 40 ms turn and the pause (500 ms primary, 800 ms secondary).
// The scans run side by side, each with its own simulator; a primary scan stops after
// `lastAddress`, or once it has asked the address `stopAfter` for a telegram, a secondary one once it
// has read its meters.
TEST(ScanOnMbusSim, AMeterThatAnswersInTimeIsFoundOnEveryGateway)
{
    struct Gateway {
        const char* name;
        int noSlaveMs;
        std::optional<int> broadcastMs;  // none: unanswered
    };
    const Gateway gateways[] = {
        {"prompt, broadcast answered", 100, 100},
        {"prompt, broadcast unanswered", 100, std::nullopt},
        {"late, broadcast unanswered", 2400, std::nullopt},
        {"late, broadcast answered as late", 2400, 2400},
        {"late, broadcast answered sooner", 2400, 1750},
    };
    struct Meter {
        uint8_t address;
        uint32_t id;
        int telegrams = 1;  // telegram k holds the volume k; all but a lone one say more follow
        int lateMs = 0;     // its answers come that much later
    };
    struct Layout {
        const char* name;
        ScanType type;
        std::vector<Meter> meters;  // in the order the scan meets them
        int lastAddress = -1;
        int telegramMs = 480;
        int stopAfter = -1;
    };
    const Layout layouts[] = {
        {"meters at odd addresses", ScanType::Primary, {{3, 0x10000003}, {5, 0x10000005}, {7, 0x10000007}, {9, 0x10000009}}, 11},
        {"adjacent meters", ScanType::Primary, {{2, 0x10000002}, {3, 0x10000003}, {4, 0x10000004}}, 8},
        {"a meter at 0", ScanType::Primary, {{0, 0x10000000}, {2, 0x10000002}}, 5},
        {"a meter of three telegrams", ScanType::Primary, {{2, 0x10000002, 3}, {3, 0x10000003}}, 6},
        // Meter 1's telegram comes 1380 ms after its REQ_UD2, after meter 2 was asked for its second
        // telegram (some 1240 ms after it: each of meter 2's telegrams takes 100 ms on the line).
        {"a late meter, then one of six telegrams", ScanType::Primary, {{1, 0x10000001, 1, 1280}, {2, 0x10000002, 6}}, 6, 100},
        // Meter 1's telegram comes 1300 ms after its REQ_UD2, after meter 2's (some 1080 ms after it).
        {"Stop while a late meter is held", ScanType::Primary, {{1, 0x10000001, 1, 820}, {2, 0x10000002}}, 250, 480, 2},
        {"secondary, IDs that differ in the last digit", ScanType::Secondary, {{1, 0x00000021}, {2, 0x00000022}}},
        {"secondary, IDs that do not collide", ScanType::Secondary, {{1, 0x00182007}, {2, 0x78563412}}},
        // Selection 0FFFFFFF, which nobody answers, comes before each digit's collision.
        {"secondary, IDs of ones that differ in the last digit", ScanType::Secondary, {{1, 0x11111113}, {2, 0x11111114}}},
    };
    struct Case {
        const Gateway& gateway;
        const Layout& layout;
        std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
        std::unique_ptr<MbusSim> sim = std::make_unique<MbusSim>();
        std::unique_ptr<platform::EngineHost> host;
        Outcome out;
        std::vector<LinkLog::Sent> sent;
    };
    std::deque<Case> cases;
    for (const Gateway& g : gateways)
        for (const Layout& l : layouts) cases.push_back({g, l});

    QEventLoop loop;
    int finished = 0;
    for (Case& c : cases) {
        QStringList args{"--no-slave-after", QString::number(c.gateway.noSlaveMs), "--telegram-after", QString::number(c.layout.telegramMs)};
        if (c.gateway.broadcastMs) args << "--broadcast-after" << QString::number(*c.gateway.broadcastMs);
        else args << "--quiet-broadcast";
        for (const Meter& m : c.layout.meters) {
            const QString path = c.dir->filePath(QStringLiteral("%1.hex").arg(m.address));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            for (int k = 1; k <= m.telegrams; ++k) file.write(meterFrame(m.address, m.id, uint32_t(k), m.telegrams > 1).toHex());
            args << path;
            if (m.lateMs > 0) args << "--late" << QString::number(m.lateMs) << "--fault-address" << QString::number(m.address);
        }
        ASSERT_TRUE(c.sim->start(args)) << c.sim->error().toStdString();
        ScanSettings s;
        s.type = c.layout.type;
        s.peer = platform::Endpoint::udp(QStringLiteral("127.0.0.1"), c.sim->port());
        const bool primary = c.layout.type == ScanType::Primary;
        const int lastAddress = c.layout.lastAddress;
        const size_t meters = c.layout.meters.size();
        RecordedScan::Enough enough = [=](const std::vector<ScanEvent>& events) {
            const ScanEvent& e = events.back();
            if (primary) return e.event == 2 && e.value >= lastAddress;
            return size_t(std::count_if(events.begin(), events.end(), [](const ScanEvent& x) { return x.event == 2 && x.found == 1; }))
                   == meters;
        };
        c.host = std::make_unique<platform::EngineHost>(
            [&sent = c.sent] { return std::make_unique<LinkLog>(sent); },
            [s, &out = c.out, enough, stopAfter = c.layout.stopAfter](platform::Transport& t, platform::Clock& clock, platform::Report) {
                auto engine = std::make_unique<RecordedScan>(s, t, clock, out, enough);
                static_cast<LinkLog&>(t).sentHook = [scan = engine.get(), stopAfter](const QByteArray& r) {
                    if (r.size() == 5 && (uint8_t(r[1]) & 0x4F) == 0x4B && uint8_t(r[2]) == stopAfter) scan->stop();
                };
                return engine;
            });
        QObject::connect(c.host.get(), &platform::EngineHost::workerFinished, &loop, [&] {
            if (++finished == int(cases.size())) loop.quit();
        });
    }
    for (Case& c : cases) c.host->start();
    QTimer::singleShot(110000, &loop, &QEventLoop::quit);
    loop.exec();
    for (Case& c : cases) c.host->stopAndJoin();

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gateway.name) + "; " + c.layout.name);
        EXPECT_TRUE(c.host->finished()) << "the scan did not end in time";
        const bool primary = c.layout.type == ScanType::Primary;
        std::vector<int> present, listed, notFound = c.out.addresses(0);
        for (const Meter& m : c.layout.meters) present.push_back(primary ? int(m.address) : int(m.id));
        for (const TSlave_MBus& slave : c.out.slaves) listed.push_back(primary ? slave.Primary_Addresss : int(slave.Identification));
        EXPECT_EQ(c.out.result, 1);
        EXPECT_EQ(c.out.addresses(1), present);
        EXPECT_EQ(listed, present);
        for (const Meter& m : c.layout.meters)
            EXPECT_EQ(std::count(notFound.begin(), notFound.end(), int(m.address)), 0) << "meter " << int(m.address) << " listed not found";
        // Each meter's first telegrams, in order: up to three.
        for (size_t i = 0; i < c.out.slaves.size() && i < c.layout.meters.size(); ++i) {
            std::vector<int> volumes, first;
            for (const TVariable_MBus& v : c.out.slaves[i].List_Var)
                if (v.VIF() == 0x13) volumes.push_back(v.dato_A());
            for (int k = 1; k <= std::min(c.layout.meters[i].telegrams, 3); ++k) first.push_back(k);
            EXPECT_EQ(volumes, first) << "meter " << int(c.layout.meters[i].address);
        }
        if (c.layout.stopAfter >= 0) {
            EXPECT_EQ(c.out.events.back().event, 3);
            continue;  // too few requests for the pace
        }
        // From a request nobody answered to the next request.
        const auto asksNobody = [&](const QByteArray& r) {
            if (primary) {
                if (r.size() != 5 || (uint8_t(r[1]) & 0x4F) != 0x4B || uint8_t(r[2]) > 250) return false;
                return std::none_of(c.layout.meters.begin(), c.layout.meters.end(), [&](const Meter& m) { return m.address == uint8_t(r[2]); });
            }
            return r.size() == 17 && std::none_of(c.layout.meters.begin(), c.layout.meters.end(), [&](const Meter& m) { return selects(r, m.id); });
        };
        std::vector<double> gaps;
        for (size_t i = 0; i + 1 < c.sent.size(); ++i)
            if (asksNobody(c.sent[i].request)) gaps.push_back(std::chrono::duration<double, std::milli>(c.sent[i + 1].at - c.sent[i].at).count());
        EXPECT_GE(gaps.size(), 3u);
        if (gaps.empty()) continue;
        // None waits longer than its time-out; after a prompt NO_SLAVE the next request follows it.
        const double timeout = primary ? 1802 : 587, pause = 40 + (primary ? 500 : 800);
        EXPECT_LE(*std::max_element(gaps.begin(), gaps.end()), (timeout + pause) * 1.15);
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        if (c.gateway.noSlaveMs < timeout) {
            const double expected = c.gateway.noSlaveMs + pause;
            EXPECT_NEAR(gaps[gaps.size() / 2], expected, expected * 0.15);
        }
    }
}

} // namespace
