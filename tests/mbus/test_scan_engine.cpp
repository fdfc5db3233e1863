// The wired scan against a scripted gateway and bus on a fake clock.
#include "mbus/scan_engine.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace mbus;

const platform::Endpoint kGateway = platform::Endpoint::udp(QStringLiteral("127.0.0.60"), kGatewayPort);
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }
const QByteArray kMeter5 = hex("68 1B 1B 68 08 05 72 78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 40 E2 01 00 0C 78 78 56 34 12 1B 16");

// The gateway in analyzer mode and the meters behind it: each request gets its answer at once, or
// `delay` ms later.
struct Bus : engine_test::ScriptedTransport {
    std::function<std::optional<QByteArray>(const QByteArray&)> answer;
    std::function<uint32_t(const QByteArray&)> delay;
    std::vector<QByteArray> sent;
    Bus() { clock.t = 5000; }

private:
    void record(const platform::Endpoint&, const QByteArray& data) override { sent.push_back(data); }
    std::optional<engine_test::Answer> reply(const platform::Endpoint&, const QByteArray& data) override
    {
        auto a = answer(data);
        if (!a) return std::nullopt;
        return engine_test::Answer{kGateway, *a, delay ? delay(data) : 0};
    }
};

std::optional<QByteArray> gatewayAnswer(const QByteArray& r)
{
    if (r == gateway::EnableAnalyzer) return gateway::AnalyzerEnabled;
    if (r == gateway::DisableAnalyzer) return gateway::AnalyzerDisabled;
    if (r.startsWith("Velmor_S_M:")) return gateway::SettingsDone;
    return std::nullopt;
}

struct Scan {
    Bus bus;
    std::vector<ScanEvent> events;
    std::unique_ptr<ScanEngine> engine;

    void begin(ScanSettings s)
    {
        s.peer = kGateway;
        engine = std::make_unique<ScanEngine>(s, bus, bus.clock, [this](const ScanEvent& e) { events.push_back(e); });
        engine->start();
    }
    // One event: the next answer due, else the time-out; false once nothing is left to wait for.
    bool step() { return engine_test::runOnce(*engine, bus); }
    void run(ScanSettings s)
    {
        begin(s);
        engine_test::runUntilIdle(*engine, bus);
    }
    int count(int event, int found) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const ScanEvent& e) { return e.event == event && e.found == found; }));
    }
};

TEST(ScanEngine, EmptyBusReportsEveryAddressNotFound)
{
    Scan s;
    s.bus.answer = gatewayAnswer;
    s.run({});
    EXPECT_FALSE(s.engine->running());
    EXPECT_EQ(s.engine->result(), 1);
    EXPECT_EQ(s.count(2, 0), 251);
    ASSERT_FALSE(s.events.empty());
    EXPECT_EQ(s.events.back().event, 3);
    EXPECT_EQ(s.events.back().kind, 1);
    EXPECT_TRUE(s.engine->slaves().empty());
    EXPECT_EQ(s.bus.sent.back(), gateway::DisableAnalyzer);
    EXPECT_EQ(s.bus.sent[1], QByteArray("Velmor_S_M:") + hex("00 00 09 60 2C 02"));
}

TEST(ScanEngine, OneMeterIsReadAndDecoded)
{
    Scan s;
    s.bus.answer = [](const QByteArray& r) -> std::optional<QByteArray> {
        if (r == hex("10 7B 05 80 16")) return kMeter5;
        return gatewayAnswer(r);
    };
    s.run({});
    ASSERT_EQ(s.engine->slaves().size(), 1u);
    EXPECT_EQ(s.engine->slaves()[0].Primary_Addresss, 5);
    EXPECT_EQ(s.engine->slaves()[0].List_Var.size(), 2u);
    EXPECT_EQ(s.count(2, 1), 1);
    EXPECT_EQ(s.count(2, 0), 250);
}

TEST(ScanEngine, ASilentGatewayIsNotFound)
{
    Scan s;
    s.bus.answer = [](const QByteArray&) { return std::nullopt; };
    s.run({});
    EXPECT_EQ(s.engine->result(), 2);
    EXPECT_EQ(s.count(2, 0), 0);
    // The gateway is asked three times to leave analyzer mode.
    EXPECT_EQ(std::count(s.bus.sent.begin(), s.bus.sent.end(), gateway::DisableAnalyzer), 3);
}

TEST(ScanEngine, TelegramsOfAMeterUpToCutAfter)
{
    // Every telegram announces more (DIF 0x1F): read three times with the frame count bit toggling.
    QByteArray frame = hex("68 10 10 68 08 05 72 78 56 34 12 2D 2C 01 07 55 00 00 00 1F");
    uint8_t cs = 0;
    for (qsizetype i = 4; i < frame.size(); ++i) cs = uint8_t(cs + uint8_t(frame[i]));
    frame.append(char(cs)).append(char(0x16));
    frame[1] = frame[2] = char(frame.size() - 6);
    Scan s;
    std::vector<QByteArray> asks;
    s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
        if (r.size() == 5 && uint8_t(r[2]) == 5 && (uint8_t(r[1]) & 0x4F) == 0x4B) {
            asks.push_back(r);
            return frame;
        }
        return gatewayAnswer(r);
    };
    ScanSettings settings;
    settings.cutAfter = 3;
    s.run(settings);
    ASSERT_EQ(asks.size(), 3u);
    EXPECT_EQ(uint8_t(asks[0][1]), 0x7B);
    EXPECT_EQ(uint8_t(asks[1][1]), 0x5B);
    EXPECT_EQ(uint8_t(asks[2][1]), 0x7B);
}

TEST(ScanEngine, ALateTelegramOfAnotherAddressIsNotTaken)
{
    Scan s;
    s.bus.answer = [](const QByteArray& r) -> std::optional<QByteArray> {
        if (r == hex("10 7B 06 81 16")) return kMeter5;  // the telegram of address 5 arrives while 6 is asked
        return gatewayAnswer(r);
    };
    s.run({});
    EXPECT_TRUE(s.engine->slaves().empty());
    EXPECT_EQ(s.count(2, 0), 251);
}

// The gateway's NO_SLAVE to the broadcast SND_NKE comes long after that request's time-out, while
// the next requests are under way: it is dropped, and the meter at address 1 is read.
TEST(ScanEngine, ALateAnswerCountsForNoLaterRequest)
{
    const QByteArray meter1 = hex("68 1B 1B 68 08 01 72 78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 40 E2 01 00 0C 78 78 56 34 12 17 16");
    Scan s;
    s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
        if (r == hex("10 7B 01 7C 16")) return meter1;
        if (r.size() == 5 && r[0] == 0x10) return gateway::NoSlave;
        return gatewayAnswer(r);
    };
    s.bus.delay = [&](const QByteArray& r) -> uint32_t {
        if (r == hex("10 40 FF 3F 16")) return 2000;  // its time-out is 587 ms at 2400 baud
        return r == hex("10 7B 01 7C 16") ? 300 : 100;
    };
    s.run({});
    ASSERT_EQ(s.engine->slaves().size(), 1u);
    EXPECT_EQ(s.engine->slaves()[0].Primary_Addresss, 1);
    EXPECT_EQ(s.count(2, 1), 1);
    EXPECT_EQ(s.count(2, 0), 250);
}

// Answers that are no RSP_UD the decoder can read are no meter: a datagram longer than its L field
// says (28 bytes, L 21), a CI other than the variable data structure, a C field of a request.
TEST(ScanEngine, OnlyWholeRspUdFramesAreMeters)
{
    const struct {
        const char* request;
        const char* answer;
    } cases[] = {
        {"10 7B 00 7B 16", "68 15 15 68 08 00 72 78 56 34 12 24 40 01 07 13 00 00 00 0C 78 04 03 02 01 2F CA 16"},
        {"10 7B 05 80 16", "68 1B 1B 68 08 05 37 78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 40 E2 01 00 0C 78 78 56 34 12 E0 16"},
        {"10 7B 05 80 16", "68 1B 1B 68 53 05 72 78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 40 E2 01 00 0C 78 78 56 34 12 66 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Scan s;
        s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
            if (r == hex(c.request)) return hex(c.answer);
            return gatewayAnswer(r);
        };
        s.run({});
        EXPECT_TRUE(s.engine->slaves().empty());
        EXPECT_EQ(s.count(2, 0), 251);
    }
}

// Every selection is answered with noise, which reads as meters colliding: the search still ends,
// after the most selections a bus of 250 meters can need, as a search run to its end does.
TEST(ScanEngine, ANoisyBusEndsTheSecondarySearch)
{
    Scan s;
    s.bus.answer = [](const QByteArray& r) -> std::optional<QByteArray> {
        if (r.size() == 17 && uint8_t(r[0]) == 0x68) return hex("5A A5");
        return gatewayAnswer(r);
    };
    ScanSettings settings;
    settings.type = ScanType::Secondary;
    s.run(settings);
    EXPECT_FALSE(s.engine->running());
    const auto selections = std::count_if(s.bus.sent.begin(), s.bus.sent.end(),
                                          [](const QByteArray& r) { return r.size() == 17 && uint8_t(r[0]) == 0x68; });
    EXPECT_EQ(selections, 10 + 10 * (10 + 100 + 5 * 125));
    ASSERT_FALSE(s.events.empty());
    EXPECT_EQ(s.events.back().event, 3);
    EXPECT_EQ(s.events.back().kind, 2);
}

TEST(ScanEngine, AbortDuringAPauseEndsAtOnce)
{
    Scan s;
    s.bus.answer = gatewayAnswer;
    s.begin({});
    // The first address's pause before its REQ_UD2.
    while (s.step() && s.engine->step() != 9) {
    }
    const size_t sentBefore = s.bus.sent.size();
    s.engine->stop();
    while (s.step()) {
    }
    EXPECT_FALSE(s.engine->running());
    ASSERT_EQ(s.bus.sent.size(), sentBefore + 1);
    EXPECT_EQ(s.bus.sent.back(), gateway::DisableAnalyzer);
    EXPECT_EQ(s.count(2, 0), 0);
}

// An abort while the gateway is asked to leave analyzer mode starts the leaving over: three more tries.
TEST(ScanEngine, AbortWhileLeavingAnalyzerModeStartsTheEndAgain)
{
    Scan s;
    s.bus.answer = [](const QByteArray& r) -> std::optional<QByteArray> {
        if (r == gateway::DisableAnalyzer) return std::nullopt;
        return gatewayAnswer(r);
    };
    s.begin({});
    while (s.step() && s.engine->step() != 9) {
    }
    s.engine->stop();
    ASSERT_EQ(s.engine->step(), 202);
    ASSERT_EQ(s.bus.sent.back(), gateway::DisableAnalyzer);
    s.engine->stop();
    while (s.step()) {
    }
    EXPECT_FALSE(s.engine->running());
    EXPECT_EQ(std::count(s.bus.sent.begin(), s.bus.sent.end(), gateway::DisableAnalyzer), 1 + 3);
}

TEST(ScanEngine, SecondarySearchFindsTheOneMeter)
{
    Scan s;
    bool selected = false;
    s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
        if (r.size() == 17 && uint8_t(r[0]) == 0x68) {
            // Meter 12345678 answers a selection whose digits it matches (F: any).
            const uint8_t id[4] = {0x78, 0x56, 0x34, 0x12};
            bool match = true;
            for (int i = 0; i < 4; ++i) {
                const uint8_t sel = uint8_t(r[7 + i]);
                for (int shift : {0, 4}) {
                    const int s = (sel >> shift) & 0xF;
                    if (s != 0xF && s != ((id[i] >> shift) & 0xF)) match = false;
                }
            }
            selected = match;
            if (match) return QByteArray(1, char(0xE5));
            return gateway::NoSlave;
        }
        if (selected && r.size() == 5 && uint8_t(r[2]) == 253 && (uint8_t(r[1]) & 0x4F) == 0x4B) return kMeter5;
        return gatewayAnswer(r);
    };
    ScanSettings settings;
    settings.type = ScanType::Secondary;
    s.run(settings);
    ASSERT_EQ(s.engine->slaves().size(), 1u);
    EXPECT_EQ(s.engine->slaves()[0].Secondary_Addresss(), "12345678");
    ASSERT_FALSE(s.events.empty());
    EXPECT_EQ(s.events.back().event, 3);
    EXPECT_EQ(s.events.back().kind, 2);
    EXPECT_EQ(s.count(2, 1), 1);
}

} // namespace
