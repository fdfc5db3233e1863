// The wired scan against a scripted gateway and bus on a fake clock.
#include "mbus/record_decoder.h"
#include "mbus/scan_engine.h"
#include "tests/mbus/meter_frames.h"
#include "tests/support/engine_fixture.h"
#include "tools/mbussim/bus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

using namespace mbus;

const platform::Endpoint kGateway = platform::Endpoint::udp(QStringLiteral("127.0.0.60"), kGatewayPort);
QByteArray hex(const char* h) { return QByteArray::fromHex(QByteArray(h).replace(' ', "")); }
const QByteArray kMeter5 = hex("68 1B 1B 68 08 05 72 78 56 34 12 2D 2C 01 07 55 00 00 00 04 13 40 E2 01 00 0C 78 78 56 34 12 1B 16");
const QByteArray kAck(1, char(0xE5));

// The telegram of kMeter5 (volume 123456) from another address and identification.
QByteArray meter(uint8_t address, uint32_t id) { return meterFrame(address, id, 123456, false); }

// The gateway in analyzer mode and the meters behind it: each request gets its answer at once, or
// `delay` ms later.
struct Bus : engine_test::ScriptedTransport {
    std::function<std::optional<QByteArray>(const QByteArray&)> answer;
    std::function<uint32_t(const QByteArray&)> delay;
    std::vector<QByteArray> sent;
    std::vector<uint32_t> sentAt;
    std::function<void(const QByteArray&)> sentHook;
    Bus() { clock.t = 5000; }

private:
    void record(const platform::Endpoint&, const QByteArray& data) override
    {
        sent.push_back(data);
        sentAt.push_back(clock.t);
        if (sentHook) sentHook(data);
    }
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
    std::vector<int> found() const
    {
        std::vector<int> out;
        for (const ScanEvent& e : events)
            if (e.event == 2 && e.found == 1) out.push_back(e.value);
        return out;
    }
    std::vector<uint32_t> identifications() const
    {
        std::vector<uint32_t> out;
        for (const TSlave_MBus& m : engine->slaves()) out.push_back(m.Identification);
        return out;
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

TEST(ScanEngine, EveryStepHasANameOfItsOwn)
{
    std::set<std::string> names;
    int steps = 0;
    for (int n = 0; n <= 400; ++n) {
        const std::string name = wired::stepName(wired::Step(n));
        if (name == "?") continue;
        ++steps;
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(steps, 43);
    EXPECT_EQ(wired::stepName(wired::DigitHWait), std::string("DigitHWait"));
}

// The step log hears every change of step, each from the step the one before went to.
TEST(ScanEngine, TheStepLogHearsEveryChange)
{
    struct Case {
        const char* what;
        ScanType type;
        bool silent;
    };
    for (const Case& c : {Case{"a silent gateway", ScanType::Primary, true}, Case{"a secondary search of an empty bus", ScanType::Secondary, false}}) {
        SCOPED_TRACE(c.what);
        Bus bus;
        bus.answer = c.silent ? [](const QByteArray&) -> std::optional<QByteArray> { return std::nullopt; } : gatewayAnswer;
        ScanSettings settings;
        settings.type = c.type;
        settings.peer = kGateway;
        ScanEngine engine(settings, bus, bus.clock, {});
        std::vector<std::pair<wired::Step, wired::Step>> log;
        engine.onStep([&](wired::Step from, wired::Step to) { log.emplace_back(from, to); });
        engine.start();
        engine_test::runUntilIdle(engine, bus);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front().first, wired::Start);
        for (size_t k = 1; k < log.size(); ++k) {
            EXPECT_EQ(log[k].first, log[k - 1].second);
            EXPECT_NE(log[k].first, log[k].second);
            EXPECT_NE(std::string(wired::stepName(log[k].second)), "?");
        }
        EXPECT_EQ(log.back().second, wired::Done);
        if (c.silent) {
            using namespace wired;
            const std::vector<std::pair<Step, Step>> expected = {
                {Start, AnalyzerWait}, {AnalyzerWait, End}, {End, LeaveAnalyzer},
                {LeaveAnalyzer, LeaveAnalyzerWait}, {LeaveAnalyzerWait, LeaveAnalyzer},
                {LeaveAnalyzer, LeaveAnalyzerWait}, {LeaveAnalyzerWait, LeaveAnalyzer},
                {LeaveAnalyzer, LeaveAnalyzerWait}, {LeaveAnalyzerWait, LeaveAnalyzer}, {LeaveAnalyzer, Done}};
            EXPECT_EQ(log, expected);
        } else {
            EXPECT_TRUE(std::ranges::find(log, std::pair(wired::DigitAWait, wired::DigitA)) != log.end());
        }
    }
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

// Answers that come after their request's time-out while a later request waits, or that name another
// meter: a telegram is told by the address it names or the selection it fits, an ACK by the request it
// cannot answer, the gateway's NO_SLAVE by the request still owed an answer. None counts for a later
// request, whose own answer is read. Each row's gateway answers the requests it names as late as it
// says, a selection of one of its meters with an ACK and the REQ_UD2 after it with that meter's
// telegram, and every other link frame with NO_SLAVE `noSlaveMs` after it (none: never). At 2400 baud
// a REQ_UD2 times out after 1802 ms and the next request goes 540 ms later; an SND_NKE's or a
// selection's time-out is 587 ms, the REQ_UD2's sleep after it 540 ms, the next selection's 840 ms.
TEST(ScanEngine, ALateAnswerNeverCountsForALaterRequest)
{
    struct Late {
        QByteArray request, answer;
        uint32_t delayMs;
    };
    struct Selected {
        uint32_t id, telegramMs;  // its ACK comes at once
    };
    struct Row {
        std::string name;
        ScanType type;
        bool sndNke;
        std::vector<Late> late;
        std::optional<uint32_t> noSlaveMs;
        std::vector<int> found;  // primary addresses, or identifications
        uint32_t gatewayMs = 0;  // the answers to the gateway's commands
        std::vector<Selected> meters = {};
    };
    std::vector<Row> rows = {
        // The telegram of address 5 answers the REQ_UD2 to 6 at once; nothing else answers.
        {"a telegram of another address", ScanType::Primary, false, {{hex("10 7B 06 81 16"), kMeter5, 0}}, std::nullopt, {}},
        // The broadcast's NO_SLAVE comes 2000 ms after it, while the next requests are under way.
        {"the broadcast's NO_SLAVE", ScanType::Primary, false,
         {{hex("10 40 FF 3F 16"), gateway::NoSlave, 2000}, {hex("10 7B 01 7C 16"), meter(1, 0x12345678), 300}}, 100, {1}, 100},
        // The telegrams of 1 and 2 come 2600 ms after their REQ_UD2, some 250 ms into the next address's wait.
        {"telegrams", ScanType::Primary, false,
         {{hex("10 7B 01 7C 16"), meter(1, 0x11111111), 2600},
          {hex("10 7B 02 7D 16"), meter(2, 0x22222222), 2600},
          {hex("10 7B 03 7E 16"), meter(3, 0x33333333), 300}},
         100, {3}},
        // Address 0's NO_SLAVE comes some 250 ms into the wait of address 1, whose meter answers 300 ms after it is asked.
        {"NO_SLAVE", ScanType::Primary, false, {{hex("10 7B 00 7B 16"), gateway::NoSlave, 2600}, {hex("10 7B 01 7C 16"), meter(1, 0x11111111), 300}}, 100, {1}},
        // The ACK of address 1's SND_NKE comes some 70 ms into the wait of its REQ_UD2.
        {"ACK", ScanType::Primary, true, {{hex("10 40 01 41 16"), kAck, 1200}, {hex("10 7B 01 7C 16"), meter(1, 0x11111111), 300}}, 100, {1}},
        // The telegram of meter 12345678, selected by 1FFFFFFF, comes 3600 ms after its REQ_UD2: past its time-out,
        // the next selection 2FFFFFFF, the ACK of meter 22345678 and the REQ_UD2 after that. It names no meter
        // that 2FFFFFFF selects: only 22345678 is read.
        {"a telegram after the next selection", ScanType::Secondary, false, {}, 0, {0x22345678}, 0, {{0x12345678, 3600}, {0x22345678, 300}}},
    };
    // The meters at every tenth address answer 300 ms after their REQ_UD2, and every NO_SLAVE comes after its
    // request's time-out and the next one's sleep (2342 ms), some way into the next address's wait: each wait
    // but the meters' gets one NO_SLAVE, the one owed by the request before, however long the run of empty addresses.
    for (const uint32_t lateMs : {2400u, 2600u, 3000u, 3600u}) {
        Row r{"NO_SLAVE always " + std::to_string(lateMs) + " ms late", ScanType::Primary, false, {}, lateMs, {}};
        for (int a = 10; a <= 250; a += 10) {
            r.late.push_back({Make_Req_UD2(uint8_t(a), 0), meter(uint8_t(a), 0x10000000u + uint8_t(a)), 300});
            r.found.push_back(a);
        }
        rows.push_back(r);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scan s;
        const Selected* selected = nullptr;
        std::optional<uint32_t> delay;
        s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
            delay = 0;
            if (const auto g = gatewayAnswer(r)) {
                delay = row.gatewayMs;
                return g;
            }
            for (const Late& l : row.late) {
                if (r != l.request) continue;
                delay = l.delayMs;
                return l.answer;
            }
            if (isSelection(r)) {
                const auto m = std::find_if(row.meters.begin(), row.meters.end(), [&](const Selected& m) { return selects(r, m.id); });
                selected = m == row.meters.end() ? nullptr : &*m;
                if (selected) return kAck;
            }
            if (isReqUd2(r) && uint8_t(r[2]) == 253 && selected) {
                delay = selected->telegramMs;
                return meter(0, selected->id);
            }
            if (!row.noSlaveMs || (uint8_t(r[0]) != 0x10 && uint8_t(r[0]) != 0x68)) return std::nullopt;
            delay = *row.noSlaveMs;
            return gateway::NoSlave;
        };
        s.bus.delay = [&](const QByteArray&) { return *delay; };
        ScanSettings settings;
        settings.type = row.type;
        settings.sndNke = row.sndNke;
        s.run(settings);
        const bool primary = row.type == ScanType::Primary;
        std::vector<int> listed;
        for (const TSlave_MBus& m : s.engine->slaves()) listed.push_back(primary ? m.Primary_Addresss : int(m.Identification));
        EXPECT_EQ(s.found(), row.found);
        EXPECT_EQ(listed, row.found);
        if (primary) {
            EXPECT_EQ(s.count(2, 0), 251 - int(row.found.size()));
        }
    }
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

// On a serial line a frame cut short that came late, then the next meter's telegram in its time: after
// a pause, or right after it as one piece. The cut frame ends at the pause or where a whole frame
// starts, and the telegram is read whole.
TEST(ScanEngine, OnASerialLineAFrameCutShortEndsAtAPauseOrAWholeFrame)
{
    for (const bool pause : {true, false}) {
        SCOPED_TRACE(pause ? "a pause" : "one piece");
        Scan s;
        const QByteArray cut = meter(4, 0x44444444).left(10);
        s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
            if (r == hex("10 7B 04 7F 16") && pause) return cut;
            if (r == hex("10 7B 05 80 16")) return pause ? meter(5, 0x55555555) : cut + meter(5, 0x55555555);
            return gatewayAnswer(r);
        };
        // Address 4's cut frame comes some 60 ms into address 5's wait, address 5's telegram 700 ms in.
        s.bus.delay = [](const QByteArray& r) -> uint32_t { return r == hex("10 7B 04 7F 16") ? 2400 : r == hex("10 7B 05 80 16") ? 700 : 0; };
        ScanSettings settings;
        settings.serial = true;
        s.run(settings);
        EXPECT_EQ(s.found(), std::vector<int>{5});
        EXPECT_EQ(s.identifications(), std::vector<uint32_t>{0x55555555});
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
    s.engine->abort();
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
    s.engine->abort();
    ASSERT_EQ(s.engine->step(), 202);
    ASSERT_EQ(s.bus.sent.back(), gateway::DisableAnalyzer);
    s.engine->abort();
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
        if (isSelection(r)) {
            // Meter 12345678 answers a selection whose digits it matches (F: any).
            selected = selects(r, 0x12345678);
            if (selected) return kAck;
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

// A gateway that answers its commands and no link frame: every request waits out its time-out, and
// the next step's sleep and one 40 ms turn of the step loop go before the next request. At 2400 baud
// a request awaiting an ACK times out after 330000 div 2400 + 400 + 50 = 587 ms, a REQ_UD2 after
// 3245000 div 2400 + 400 + 50 = 1802 ms; the sleep is 500 ms in the primary scan and 800 ms in the
// secondary search. So each silent request costs:
//   primary:   SND_NKE, application reset             500 + 40 + 587  = 1127 ms
//              REQ_UD2                                500 + 40 + 1802 = 2342 ms
//   secondary: SND_NKE, application reset, selection  800 + 40 + 587  = 1427 ms
// The scan's time runs from the line settings (answered at once) to the closing command.
TEST(ScanEngine, ASilentGatewayPacesEachRequestByItsSleepAndTimeOut)
{
    const struct {
        const char* name;
        ScanType type;
        bool resetAndNke;
        size_t requests;
        uint32_t totalMs;
    } cases[] = {
        // The broadcast SND_NKE, then a REQ_UD2 to each of 251 addresses: 1127 + 251 x 2342.
        {"primary", ScanType::Primary, false, 1 + 251, 588969},
        // Before its REQ_UD2 each address gets an application reset and an SND_NKE: 1127 + 251 x (1127 + 1127 + 2342).
        {"primary, reset and SND_NKE", ScanType::Primary, true, 1 + 251 * 3, 1154723},
        // SND_NKE to 253, application reset and SND_NKE to 255, the ten selections of the first digit: 13 x 1427.
        {"secondary, reset and SND_NKE", ScanType::Secondary, true, 3 + 10, 18551},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s;
        s.bus.answer = gatewayAnswer;
        ScanSettings settings;
        settings.type = c.type;
        settings.appReset = settings.sndNke = c.resetAndNke;
        s.run(settings);
        std::vector<size_t> link;  // the link frames among the requests sent
        for (size_t i = 0; i < s.bus.sent.size(); ++i)
            if (uint8_t(s.bus.sent[i][0]) == 0x10 || uint8_t(s.bus.sent[i][0]) == 0x68) link.push_back(i);
        ASSERT_EQ(link.size(), c.requests);
        // From one request to the next: its time-out, then the next one's turn and sleep.
        const uint32_t sleep = c.type == ScanType::Primary ? 500 : 800;
        int offPace = 0;
        for (size_t i = 0; i + 1 < link.size(); ++i) {
            const double expected = (isReqUd2(s.bus.sent[link[i]]) ? 1802 : 587) + 40 + sleep;
            const double took = s.bus.sentAt[link[i + 1]] - s.bus.sentAt[link[i]];
            if (std::abs(took - expected) > expected / 10) ++offPace;
        }
        EXPECT_EQ(offPace, 0);
        ASSERT_EQ(s.bus.sent[1].left(11), "Velmor_S_M:");
        ASSERT_EQ(s.bus.sent.back(), gateway::DisableAnalyzer);
        EXPECT_NEAR(double(s.bus.sentAt.back() - s.bus.sentAt[1]), c.totalMs, c.totalMs / 10.0);
    }
}

// Gateways that answer each REQ_UD2 (primary) or selection (secondary) with NO_SLAVE `noSlaveMs` after
// it, where no meter is; a meter answers `delayMs` after its REQ_UD2 (a selection of it gets an ACK
// 100 ms after it). The broadcast SND_NKE gets NO_SLAVE `broadcastMs` after it, or no answer. An empty
// address, or a selection nobody answers, ends its wait at its NO_SLAVE: the next request follows
// that answer by the pause and the 40 ms turn (500 and 800 ms), unless it waits out its time-out
// (1802 and 587 ms at 2400 baud). No meter answers a broadcast, and the gateway answers in the order
// of the requests: a NO_SLAVE in the first wait after an unanswered broadcast may be the broadcast's,
// come late, so that wait runs out; from its end nothing the broadcast was owed can come. A gateway
// whose every answer comes after its request's time-out shows itself there by an empty wait: then
// each empty address waits out its time-out, as the NO_SLAVE in its wait is the one before's.
TEST(ScanEngine, AnEmptyAddressEndsAtItsNoSlaveWhereNoEarlierAnswerCanStillCome)
{
    struct Meter {
        uint32_t id;  // the primary address, or the identification selected
        uint32_t delayMs;
    };
    constexpr int kEvery = -1;
    const struct {
        const char* name;
        ScanType type;
        std::optional<uint32_t> broadcastMs;
        uint32_t noSlaveMs;
        std::vector<Meter> meters;
        int slowEmpties;  // the first empty ones that wait out their time-out
        std::vector<int> found;
    } cases[] = {
        {"prompt, broadcast unanswered", ScanType::Primary, std::nullopt, 235, {{1, 300}, {2, 300}}, 1, {1, 2}},
        {"prompt, broadcast unanswered, a meter at address 0", ScanType::Primary, std::nullopt, 235, {{0, 300}}, 0, {0}},
        {"prompt, broadcast answered at once", ScanType::Primary, 0, 235, {{1, 300}, {2, 300}}, 0, {1, 2}},
        // Past its time-out (587 ms): in the pause before address 0, and in address 0's wait before its own.
        {"prompt, broadcast answered in the pause", ScanType::Primary, 800, 235, {{7, 300}}, 0, {7}},
        {"prompt, broadcast answered in the next wait", ScanType::Primary, 1300, 235, {{0, 300}, {7, 300}}, 0, {0, 7}},
        {"prompt, meters only at high addresses", ScanType::Primary, std::nullopt, 235,
         {{246, 300}, {247, 300}, {248, 300}, {249, 300}, {250, 300}}, 1, {246, 247, 248, 249, 250}},
        // Address 5's telegram comes 2600 ms after its REQ_UD2, some 250 ms into address 6's wait.
        {"prompt, a late telegram of the address before", ScanType::Primary, std::nullopt, 235, {{5, 2600}}, 1, {}},
        {"always late, broadcast unanswered", ScanType::Primary, std::nullopt, 2600, {{3, 300}, {10, 300}}, kEvery, {3, 10}},
        {"always late, broadcast answered as late", ScanType::Primary, 3000, 3000, {{3, 300}, {10, 300}}, kEvery, {3, 10}},
        {"secondary, prompt, broadcast unanswered", ScanType::Secondary, std::nullopt, 235, {{0x12345678, 300}}, 1, {0x12345678}},
        {"secondary, prompt, broadcast answered at once", ScanType::Secondary, 0, 235, {{0x12345678, 300}}, 0, {0x12345678}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool primary = c.type == ScanType::Primary;
        const auto meterOf = [&](uint32_t id) -> const Meter* {
            for (const Meter& m : c.meters)
                if (m.id == id) return &m;
            return nullptr;
        };
        Scan s;
        const Meter* selected = nullptr;
        std::vector<size_t> empty;  // the requests the gateway answers with NO_SLAVE
        s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
            if (r == hex("10 40 FF 3F 16")) return c.broadcastMs ? std::optional(gateway::NoSlave) : std::nullopt;
            if (primary && isReqUd2(r)) {
                if (const Meter* m = meterOf(uint8_t(r[2]))) return meter(uint8_t(m->id), 0x10000000u + m->id);
            } else if (isSelection(r)) {
                selected = nullptr;
                for (const Meter& m : c.meters)
                    if (selects(r, m.id)) selected = &m;
                if (selected) return kAck;
            } else if (isReqUd2(r) && selected) {
                return meter(0, selected->id);
            } else {
                return gatewayAnswer(r);
            }
            empty.push_back(s.bus.sent.size() - 1);
            return gateway::NoSlave;
        };
        s.bus.delay = [&](const QByteArray& r) -> uint32_t {
            if (r == hex("10 40 FF 3F 16")) return *c.broadcastMs;
            if (primary && isReqUd2(r)) {
                const Meter* m = meterOf(uint8_t(r[2]));
                return m ? m->delayMs : c.noSlaveMs;
            }
            if (isSelection(r)) return selected ? 100 : c.noSlaveMs;
            return isReqUd2(r) && selected ? selected->delayMs : 0;
        };
        ScanSettings settings;
        settings.type = c.type;
        s.run(settings);
        EXPECT_EQ(s.found(), c.found);
        ASSERT_EQ(s.engine->slaves().size(), c.found.size());
        if (primary) {
            EXPECT_EQ(s.count(2, 0), 251 - int(c.found.size()));
        }
        // From an empty request to the next one: its NO_SLAVE (or its time-out), the turn and the pause.
        const uint32_t timeout = primary ? 1802 : 587, pause = 40 + (primary ? 500 : 800);
        int offPace = 0, checked = 0;
        for (size_t k = 0; k < empty.size(); ++k) {
            const size_t i = empty[k];
            if (i + 1 >= s.bus.sent.size() || s.bus.sent[i + 1] == gateway::DisableAnalyzer) continue;
            const bool slow = c.slowEmpties == kEvery || int(k) < c.slowEmpties;
            const double expected = (slow ? timeout : c.noSlaveMs) + pause;
            const double took = s.bus.sentAt[i + 1] - s.bus.sentAt[i];
            if (std::abs(took - expected) > expected * 0.15) {
                if (offPace++ < 3) ADD_FAILURE() << "request " << i << " (empty " << k << "): " << took << " ms, not " << expected;
            }
            ++checked;
        }
        EXPECT_EQ(offPace, 0);
        EXPECT_GE(checked, primary ? 200 : 8);
    }
}

// A gateway that tells NO_SLAVE 2400 ms after each request nobody answered, the broadcast's too,
// past the REQ_UD2 time-out (1802 ms): the broadcast's lands in address 0's wait, and from there on
// each wait ends on the NO_SLAVE of the address before. The meter at 3 sends three telegrams, each
// 900 ms after its REQ_UD2: the first comes while address 4 is asked (its wait having ended on 2's
// NO_SLAVE some 60 ms in, and the pause of 540 ms gone), within its own time-out. The meter is
// read whole before address 5, its frame count going on, the addresses are reported in their order
// with no "not found" for 3, and 4, whose time-out runs out, is not asked again.
TEST(ScanEngine, ATelegramWithinItsTimeOutIsTakenAfterAnEarlierNoSlaveEndedItsWait)
{
    QByteArray frame = meter(3, 0x10000003);
    frame.insert(frame.size() - 2, char(0x1F));  // more telegrams follow
    frame[1] = frame[2] = char(frame.size() - 6);
    frame[frame.size() - 2] = char(frameSum(frame, 4, frame.size() - 2));
    const auto toMeter = [](const QByteArray& r) { return isReqUd2(r) && uint8_t(r[2]) == 3; };
    Scan s;
    s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
        if (toMeter(r)) return frame;
        if (uint8_t(r[0]) == 0x10) return gateway::NoSlave;
        return gatewayAnswer(r);
    };
    s.bus.delay = [&](const QByteArray& r) -> uint32_t {
        if (toMeter(r)) return 900;
        return uint8_t(r[0]) == 0x10 ? 2400 : 0;
    };
    s.run({});
    std::vector<int> reported, asked;
    for (const ScanEvent& e : s.events)
        if (e.event == 2) reported.push_back(e.value);
    for (const QByteArray& r : s.bus.sent)
        if (isReqUd2(r) && uint8_t(r[2]) <= 5) asked.push_back(uint8_t(r[2]));
    std::vector<int> every(251);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(reported, every);
    EXPECT_EQ(s.found(), std::vector<int>{3});
    EXPECT_EQ(s.identifications(), std::vector<uint32_t>{0x10000003});
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4, 3, 3, 5}));
    bool complete = true;
    const auto once = Decode_Wired_Frame({reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size())}, complete).List_Var.size();
    ASSERT_EQ(s.engine->slaves().size(), 1u);
    EXPECT_EQ(s.engine->slaves()[0].List_Var.size(), 3 * once);
}

// The simulator's gateway and meters behind the fake clock: each request gets the simulator's answer,
// as late as it says. A meter is its telegrams back to back.
void simulate(Scan& s, const std::vector<QByteArray>& meters, const mbussim::Faults& faults)
{
    struct Simulated {
        mbussim::Bus bus;
        mbussim::Analyzer analyzer;
        uint32_t delay = 0;
        Simulated(std::vector<mbussim::Meter> m, const mbussim::Faults& f) : bus(std::move(m), f, true), analyzer(bus, f) {}
    };
    std::vector<mbussim::Meter> loaded;
    for (const QByteArray& telegrams : meters) {
        QString why;
        loaded.push_back(*mbussim::meterFromFrames(telegrams, why));
    }
    auto sim = std::make_shared<Simulated>(std::move(loaded), faults);
    s.bus.answer = [sim](const QByteArray& r) -> std::optional<QByteArray> {
        const auto a = sim->analyzer.datagram(r);
        if (!a) return std::nullopt;
        sim->delay = uint32_t(a->delayMs);
        return a->bytes;
    };
    s.bus.delay = [sim](const QByteArray&) { return sim->delay; };
}

// A gateway that tells NO_SLAVE 2400 ms after a request nobody answered, past a REQ_UD2's time-out
// (1802 ms), and 1750 ms after the broadcast SND_NKE: that one lands in address 0's wait, which runs
// out, and address 0's own ends address 1's wait some 60 ms in. Meter 1's telegram comes 1500 ms
// after its REQ_UD2, within its time-out, once meter 2 has been asked for its first telegram (and
// for its second, when it sends several). A meter read is never dropped: each is listed found with
// its own first telegrams, in order, the frame count bit toggling 7B, 5B, 7B for meter 2, which is
// asked for nothing more; Stop after meter 2 was asked ends the scan once meter 1 is read. A late
// meter 1 of three telegrams is read on before address 3 with its frame count going on, 7B, 5B, 7B.
TEST(ScanEngine, AMeterReadStaysFoundWithItsOwnFirstTelegrams)
{
    const auto six = [] {
        QByteArray t;
        for (uint32_t k = 1; k <= 6; ++k) t += meterFrame(2, 0x10000002, k, true);
        return t;
    };
    const QByteArray one = meterFrame(1, 0x10000001, 5, false);
    const QByteArray three = meterFrame(1, 0x10000001, 1, true) + meterFrame(1, 0x10000001, 2, true) + meterFrame(1, 0x10000001, 3, false);
    const struct {
        const char* name;
        QByteArray meter1, meter2;
        bool stop;  // Stop once the REQ_UD2 to address 2 has gone
        std::vector<uint8_t> cFieldsTo1, cFieldsTo2;
        std::vector<uint32_t> volumes1, volumes2;
    } cases[] = {
        {"a meter of six telegrams after the held address", one, six(), false, {0x7B}, {0x7B, 0x5B, 0x7B}, {5}, {1, 2, 3}},
        {"Stop while the address before is held", one, meterFrame(2, 0x10000002, 7, false), true, {0x7B}, {0x7B}, {5}, {7}},
        {"a late meter of three telegrams", three, meterFrame(2, 0x10000002, 7, false), false, {0x7B, 0x5B, 0x7B}, {0x7B}, {1, 2, 3}, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s;
        mbussim::Faults faults;
        faults.noSlaveMs = 2400;
        faults.broadcastMs = 1750;
        faults.lateMs = 1500;
        faults.addresses = {1};
        simulate(s, {c.meter1, c.meter2}, faults);
        s.bus.sentHook = [&](const QByteArray& r) {
            if (c.stop && isReqUd2(r) && uint8_t(r[2]) == 2) s.engine->stop();
        };
        s.run({});
        std::vector<uint8_t> cFieldsTo[3];
        for (const QByteArray& r : s.bus.sent)
            if (isReqUd2(r) && uint8_t(r[2]) >= 1 && uint8_t(r[2]) <= 2) cFieldsTo[uint8_t(r[2])].push_back(uint8_t(r[1]));
        EXPECT_EQ(cFieldsTo[1], c.cFieldsTo1);
        EXPECT_EQ(cFieldsTo[2], c.cFieldsTo2);
        EXPECT_EQ(s.found(), (std::vector<int>{1, 2}));
        ASSERT_EQ(s.engine->slaves().size(), 2u);
        EXPECT_EQ(s.engine->slaves()[0].Primary_Addresss, 1);
        EXPECT_EQ(volumesOf(s.engine->slaves()[0]), c.volumes1);
        EXPECT_EQ(s.engine->slaves()[1].Primary_Addresss, 2);
        EXPECT_EQ(volumesOf(s.engine->slaves()[1]), c.volumes2);
        std::vector<int> reported;
        for (const ScanEvent& e : s.events)
            if (e.event == 2) reported.push_back(e.value);
        ASSERT_GE(reported.size(), 3u);
        EXPECT_EQ(std::vector<int>(reported.begin(), reported.begin() + 3), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(s.events.back().event, 3);
    }
}

// A gateway that tells NO_SLAVE 2400 ms after a selection nobody answered, past its time-out
// (587 ms), and 1500 or 1700 ms after the broadcast SND_NKE: that one comes in the wait of the first
// selection, 0FFFFFFF, which nobody answers, and is taken for its own, so what is owed can no longer
// be counted. A telegram takes 480 ms on the line, so the late NO_SLAVE of an earlier selection
// comes first in the wait of a selected meter's telegram: it ends neither that wait nor narrows the
// search, and neither meter of the two whose identifications differ in the last digit is lost.
TEST(ScanEngine, ANoSlaveThatMayBeAnEarlierOneLosesNoSelectedMeter)
{
    for (const int broadcastMs : {1500, 1700}) {
        SCOPED_TRACE(broadcastMs);
        Scan s;
        mbussim::Faults faults;
        faults.noSlaveMs = 2400;
        faults.broadcastMs = broadcastMs;
        faults.telegramMs = 480;
        simulate(s, {meterFrame(1, 0x11111113, 1, false), meterFrame(2, 0x11111114, 2, false)}, faults);
        ScanSettings settings;
        settings.type = ScanType::Secondary;
        s.run(settings);
        EXPECT_EQ(s.found(), (std::vector<int>{0x11111113, 0x11111114}));
        EXPECT_EQ(s.identifications(), (std::vector<uint32_t>{0x11111113, 0x11111114}));
    }
}

// Answers of the bus (a NO_SLAVE, an ACK, a telegram, garbled bytes) that come in the wait of a gateway command are
// earlier requests', left over: from a scan aborted just before, or past the time they were waited
// for. None is taken for the answer of the command, which comes 100 ms after it, as every answer of
// this gateway does (NO_SLAVE to each link frame, so nothing is owed): the gateway is found, the scan
// runs, and each command goes once.
TEST(ScanEngine, AnAnswerOfTheBusNeverAnswersAGatewayCommand)
{
    const struct {
        const char* name;
        QByteArray command;
        QByteArray stale;
    } cases[] = {
        {"analyzer mode, a NO_SLAVE", gateway::EnableAnalyzer, gateway::NoSlave},
        {"analyzer mode, an ACK", gateway::EnableAnalyzer, kAck},
        {"analyzer mode, a telegram", gateway::EnableAnalyzer, kMeter5},
        {"leaving it, a NO_SLAVE", gateway::DisableAnalyzer, gateway::NoSlave},
        {"leaving it, an ACK", gateway::DisableAnalyzer, kAck},
        {"leaving it, a telegram", gateway::DisableAnalyzer, kMeter5},
        {"leaving it, the garbled answer of meters selected together", gateway::DisableAnalyzer, QByteArray(1, char(0xF5))},
        {"analyzer mode, a line's noise", gateway::EnableAnalyzer, hex("00 FF 13")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s;
        s.bus.answer = [](const QByteArray& r) { return gatewayAnswer(r).value_or(gateway::NoSlave); };
        s.bus.delay = [](const QByteArray&) -> uint32_t { return 100; };
        s.bus.sentHook = [&](const QByteArray& r) {
            if (r == c.command) s.bus.inbox.emplace(s.bus.clock.t + 10, engine_test::Answer{kGateway, c.stale, 0});
        };
        s.run({});
        EXPECT_EQ(s.engine->result(), 1);
        EXPECT_EQ(std::count(s.bus.sent.begin(), s.bus.sent.end(), c.command), 1);
        EXPECT_EQ(s.count(2, 0), 251);
        EXPECT_TRUE(!s.events.empty() && s.events.back().event == 3);
    }
}

// The secondary search where an answer goes wrong, on the simulator's gateway and meters.
// "spoiled": meter 12345678 of three telegrams (Cut_After 3) answers 7B with the first and 5B with the
// second; its answer to the next 7B comes with a wrong checksum. It is asked 7B again, sends its
// third again, and is listed once with its three telegrams and one found line.
// "late NO_SLAVE": every NO_SLAVE comes 2400 ms after its request (the broadcast's 1750 ms), past a
// selection's time-out (587 ms); the meter's ACK comes 463 ms after its selection, after the NO_SLAVE
// of the selection before, which ends the wait: the ACK is still taken, and the meter read.
// "fixed C field 0x7X": the meter gets the same frame count bit each time and sends its first telegram
// again: each is read as it comes, none waited past as an earlier request's.
TEST(ScanEngine, TheSecondarySearchReadsEachMeterOnceWithItsOwnTelegrams)
{
    const struct {
        const char* name;
        uint32_t noSlaveMs, broadcastMs, ackMs;
        int spoilReqUd2;  // the answer to this REQ_UD2 (from 1) comes spoiled; 0: none
        FixedC fixedC;
        std::vector<uint8_t> cFields;
        std::vector<uint32_t> volumes;
    } cases[] = {
        {"spoiled", 100, 100, 50, 3, FixedC::None, {0x7B, 0x5B, 0x7B, 0x7B}, {1, 2, 3}},
        {"late NO_SLAVE", 2400, 1750, 463, 0, FixedC::None, {0x7B, 0x5B, 0x7B}, {1, 2, 3}},
        {"fixed C field 0x7X", 100, 100, 50, 0, FixedC::C7X, {0x7B, 0x7B, 0x7B}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s;
        mbussim::Faults faults;
        faults.noSlaveMs = int(c.noSlaveMs);
        faults.broadcastMs = int(c.broadcastMs);
        simulate(s, {meterFrame(0, 0x12345678, 1, true) + meterFrame(0, 0x12345678, 2, true) + meterFrame(0, 0x12345678, 3, false)}, faults);
        int reqUd2s = 0;
        const auto inner = s.bus.answer;
        s.bus.answer = [&, inner](const QByteArray& r) {
            std::optional<QByteArray> a = inner(r);
            if (isReqUd2(r) && ++reqUd2s == c.spoilReqUd2) (*a)[a->size() - 2] = char(uint8_t((*a)[a->size() - 2]) + 1);
            return a;
        };
        const auto innerDelay = s.bus.delay;
        s.bus.delay = [&, innerDelay](const QByteArray& r) { return isSelection(r) && innerDelay(r) == 0 ? c.ackMs : innerDelay(r); };
        ScanSettings settings;
        settings.type = ScanType::Secondary;
        settings.fixedC = c.fixedC;
        s.run(settings);
        std::vector<uint8_t> cFields;
        for (const QByteArray& r : s.bus.sent)
            if (isReqUd2(r)) cFields.push_back(uint8_t(r[1]));
        EXPECT_EQ(cFields, c.cFields);
        EXPECT_EQ(s.found(), std::vector<int>{0x12345678});
        ASSERT_EQ(s.engine->slaves().size(), 1u);
        EXPECT_EQ(volumesOf(s.engine->slaves()[0]), c.volumes);
        const auto ended = std::find(s.bus.sent.begin(), s.bus.sent.end(), gateway::DisableAnalyzer);
        EXPECT_LT(s.bus.sentAt[size_t(ended - s.bus.sent.begin())] - s.bus.sentAt[0], 20000u);  // no time-out waited past a telegram
    }
}

// A gateway that leaves the broadcast unanswered and tells NO_SLAVE 100 ms after each selection: as
// that may be the broadcast's, come late, the search's last selection stays open to its time-out
// before the end. An abort while the end waits for it leaves analyzer mode at once.
TEST(ScanEngine, AbortWhileTheLastSelectionIsOpenEndsAtOnce)
{
    Scan s;
    mbussim::Faults faults;
    faults.noSlaveMs = 100;
    faults.quietBroadcast = true;
    simulate(s, {}, faults);
    ScanSettings settings;
    settings.type = ScanType::Secondary;
    s.begin(settings);
    while (s.step() && s.engine->step() != 200) {
    }
    ASSERT_NE(s.bus.sent.back(), gateway::DisableAnalyzer);  // the end waits for the open selection
    const uint32_t abortedAt = s.bus.clock.t;
    s.engine->abort();
    EXPECT_EQ(s.bus.sent.back(), gateway::DisableAnalyzer);
    EXPECT_EQ(s.bus.sentAt.back(), abortedAt);
}

// A gateway that leaves the broadcast unanswered, so that what is owed is in doubt from the first
// selection on. Meter 12345678 acknowledges 1FFFFFFF; in the wait of its REQ_UD2 come answers left over
// from earlier requests (a NO_SLAVE and an ACK, or garbled bytes), then its telegram, 300 ms after the
// request. The telegram is read: nothing before it is taken for the REQ_UD2's answer, and the search
// does not narrow under the meter's first digit. "an answer gone overdue": with the enlarged time-out,
// meter 02345678 acknowledges 0FFFFFFF 4500 ms after it, and the garbled bytes come 5 s past the
// broadcast's time-out, with nothing heard meanwhile: what the broadcast is owed is overdue only then,
// which puts it in doubt just as they come.
TEST(ScanEngine, AnswersLeftOverInADoubtfulWaitLeaveTheSelectedMetersTelegramToItself)
{
    const struct {
        const char* name;
        std::vector<QByteArray> leftOver;  // 50 ms apart from 50 ms after the REQ_UD2
        uint32_t id;
        bool remote;
        uint32_t ackMs;
    } cases[] = {
        {"a NO_SLAVE and an ACK", {gateway::NoSlave, kAck}, 0x12345678, false, 100},
        {"garbled bytes", {QByteArray(1, char(0xF5))}, 0x12345678, false, 100},
        {"garbled bytes as an answer gone overdue", {QByteArray(1, char(0xF5))}, 0x02345678, true, 4500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s;
        bool selected = false;
        s.bus.answer = [&](const QByteArray& r) -> std::optional<QByteArray> {
            if (const auto g = gatewayAnswer(r)) return g;
            if (r == hex("10 40 FF 3F 16")) return std::nullopt;
            if (isSelection(r)) {
                selected = selects(r, c.id);
                return selected ? kAck : gateway::NoSlave;
            }
            if (isReqUd2(r) && selected) return meter(0, c.id);
            return gateway::NoSlave;
        };
        s.bus.delay = [&](const QByteArray& r) -> uint32_t {
            if (isSelection(r) && selects(r, c.id)) return c.ackMs;
            return isReqUd2(r) ? 300 : 100;
        };
        int reqUd2s = 0;
        s.bus.sentHook = [&](const QByteArray& r) {
            if (!isReqUd2(r) || ++reqUd2s > 1) return;
            for (size_t i = 0; i < c.leftOver.size(); ++i)
                s.bus.inbox.emplace(s.bus.clock.t + 50 * uint32_t(i + 1), engine_test::Answer{kGateway, c.leftOver[i], 0});
        };
        ScanSettings settings;
        settings.type = ScanType::Secondary;
        settings.remote = c.remote;
        s.run(settings);
        EXPECT_EQ(reqUd2s, 1);
        const uint8_t under = uint8_t(c.id >> 28 << 4);  // the selection's first two digits, the meter's and 0
        EXPECT_EQ(std::count_if(s.bus.sent.begin(), s.bus.sent.end(), [&](const QByteArray& r) { return isSelection(r) && uint8_t(r[10]) == under; }), 0);
        EXPECT_EQ(s.found(), std::vector<int>{int(c.id)});
    }
}

// A meter whose only telegram says more follow (DIF 0x1F) answers every REQ_UD2 with the same telegram,
// at once: with Cut_After 3 it is read three times, the frame count bit toggling 7B, 5B, 7B, in both
// searches, whether the gateway answers at once, tells NO_SLAVE 2400 ms after a request nobody
// answered (the broadcast's 1750 ms, past its time-out of 587 ms: it comes in the first selection's
// wait) with the meter's ACK 463 ms after its selection, or leaves the broadcast unanswered (so the
// first NO_SLAVE after it may be the broadcast's), also with the enlarged time-out. The meter is
// selected by 2FFFFFFF, or by 1FFFFFFF, the first selection after the one whose NO_SLAVE may have
// been the broadcast's.
TEST(ScanEngine, ASingleTelegramThatSaysMoreFollowIsReadCutAfterTimes)
{
    const struct {
        const char* name;
        ScanType type;
        int noSlaveMs, broadcastMs;  // broadcastMs -1: the broadcast goes unanswered
        uint32_t ackMs;
        bool remote;
    } gateways[] = {
        {"primary, prompt", ScanType::Primary, 100, 100, 50, false},
        {"primary, late NO_SLAVE", ScanType::Primary, 2400, 1750, 50, false},
        {"primary, broadcast unanswered", ScanType::Primary, 100, -1, 50, false},
        {"secondary, prompt", ScanType::Secondary, 100, 100, 50, false},
        {"secondary, late NO_SLAVE", ScanType::Secondary, 2400, 1750, 463, false},
        {"secondary, broadcast unanswered", ScanType::Secondary, 100, -1, 50, false},
        {"secondary, broadcast unanswered, enlarged time-out", ScanType::Secondary, 300, -1, 50, true},
    };
    for (const auto& g : gateways) {
        for (const uint32_t id : {0x22222222u, 0x12222222u}) {
            SCOPED_TRACE(std::string(g.name) + ", meter " + QByteArray::number(id, 16).toStdString());
            QByteArray only = hex("68 16 16 68 08 02 72 22 22 22 22 2D 2C 01 07 55 00 00 00 04 13 58 1B 00 00 1F 63 16");
            for (int i = 0; i < 4; ++i) only[7 + i] = char(uint8_t(id >> (8 * i)));
            only[only.size() - 2] = char(frameSum(only, 4, only.size() - 2));
            Scan s;
            mbussim::Faults faults;
            faults.noSlaveMs = g.noSlaveMs;
            faults.broadcastMs = g.broadcastMs;
            faults.quietBroadcast = g.broadcastMs < 0;
            simulate(s, {only}, faults);
            const auto innerDelay = s.bus.delay;
            s.bus.delay = [&, innerDelay](const QByteArray& r) { return isSelection(r) && innerDelay(r) == 0 ? g.ackMs : innerDelay(r); };
            ScanSettings settings;
            settings.type = g.type;
            settings.cutAfter = 3;
            settings.remote = g.remote;
            s.run(settings);
            std::vector<uint8_t> cFields;
            for (const QByteArray& r : s.bus.sent)
                if (isReqUd2(r) && uint8_t(r[2]) == (g.type == ScanType::Primary ? 2 : 253)) cFields.push_back(uint8_t(r[1]));
            EXPECT_EQ(cFields, (std::vector<uint8_t>{0x7B, 0x5B, 0x7B}));
            ASSERT_EQ(s.engine->slaves().size(), 1u);
            EXPECT_EQ(s.engine->slaves()[0].List_Var.size(), 3u);
            EXPECT_EQ(volumesOf(s.engine->slaves()[0]), (std::vector<uint32_t>{0x1B58, 0x1B58, 0x1B58}));
            EXPECT_EQ(s.found(), std::vector<int>{g.type == ScanType::Primary ? 2 : int(id)});
        }
    }
}

// At 38400 baud a selection times out after 330000 div 38400 + 450 = 458 ms. The answer of one selection
// comes 1500 ms after it with a bit error (the one byte F5, as a collision's), in the wait of the next
// selection, 840 ms after the time-out: while that earlier answer is owed, the byte is its, up to the
// waiting selection's own time-out. An ACK that comes meanwhile reads its meter (11111111, whose ACK
// comes 250 ms after its selection, just after the byte); with a NO_SLAVE after it, one of the two is the
// earlier selection's, and the byte is taken for meters answering at once, so that none is lost: the
// search narrows under 2; with nothing after it, the byte is the waiting selection's own, and the search
// narrows under 2 once its time-out has run out. Every other answer comes 100 ms after its request.
TEST(ScanEngine, GarbledBytesOwedByAnEarlierSelectionLeaveTheNextOneItsAnswer)
{
    const struct {
        const char* name;
        std::vector<uint32_t> meters;
        uint32_t late;     // the selection whose answer comes late and garbled
        uint32_t waiting;  // the selection in whose wait it comes
        std::optional<QByteArray> answer;  // the waiting selection's own answer (none: nobody says anything)
        std::vector<uint32_t> found;
        bool narrowed;  // the search asks 20FFFFFF: at the time-out without the NO_SLAVE
    } cases[] = {
        {"an ACK in time after it", {0x11111110, 0x11111111}, 0x11111110, 0x11111111, kAck, {0x11111111}, false},
        {"a NO_SLAVE after it", {0x12345678}, 0x1FFFFFFF, 0x2FFFFFFF, gateway::NoSlave, {}, true},
        {"nothing after it", {0x12345678}, 0x1FFFFFFF, 0x2FFFFFFF, std::nullopt, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s;
        std::vector<QByteArray> meters;
        for (size_t i = 0; i < c.meters.size(); ++i) meters.push_back(meterFrame(uint8_t(i), c.meters[i], uint32_t(i + 1), false));
        mbussim::Faults faults;
        faults.noSlaveMs = faults.broadcastMs = 100;
        simulate(s, meters, faults);
        const auto inner = s.bus.answer;
        s.bus.answer = [&, inner](const QByteArray& r) -> std::optional<QByteArray> {
            const std::optional<QByteArray> a = inner(r);
            if (r == selectionOf(c.late)) return QByteArray(1, char(0xF5));
            if (r == selectionOf(c.waiting)) return c.answer;
            return a;
        };
        const auto innerDelay = s.bus.delay;
        s.bus.delay = [&, innerDelay](const QByteArray& r) -> uint32_t {
            if (r == selectionOf(c.late)) return 1500;
            if (r == selectionOf(c.waiting)) return 250;
            return innerDelay(r) == 0 && isSelection(r) ? 100 : innerDelay(r);
        };
        ScanSettings settings;
        settings.type = ScanType::Secondary;
        settings.baudrate = 38400;
        s.run(settings);
        EXPECT_EQ(s.identifications(), c.found);
        std::vector<int> found(c.found.begin(), c.found.end());
        EXPECT_EQ(s.found(), found);
        const auto waiting = std::find(s.bus.sent.begin(), s.bus.sent.end(), selectionOf(c.waiting));
        const auto under2 = std::find(s.bus.sent.begin(), s.bus.sent.end(), selectionOf(0x20FFFFFF));
        ASSERT_NE(waiting, s.bus.sent.end());
        EXPECT_EQ(under2 != s.bus.sent.end(), c.narrowed);
        if (under2 != s.bus.sent.end() && !c.answer) {
            // Not before the waiting selection's time-out, the turn and the pause.
            EXPECT_GE(s.bus.sentAt[size_t(under2 - s.bus.sent.begin())], s.bus.sentAt[size_t(waiting - s.bus.sent.begin())] + 458 + 840);
        }
    }
}

// A gateway that tells NO_SLAVE 300 ms after each selection nobody answers, with the enlarged time-out
// of a remote scan (a selection's 10587 ms at 2400 baud); the meters 12345678 (three telegrams) and
// 23456789 (four) acknowledge their selections 1FFFFFFF and 2FFFFFFF 50 ms after them and are read whole.
// "broadcast unanswered": the first selection's NO_SLAVE may be the broadcast's, so that wait runs out;
// the doubt of the one answer missing ends with the first telegram read, which can only be its request's
// own, and every further empty selection is followed by the next one its NO_SLAVE, the turn and the
// pause later (300 + 840 ms).
// "late NO_SLAVEs before a late ACK": the broadcast's NO_SLAVE comes 11727 ms after it, in the first
// selection's wait, and that selection's 12427 ms after it, 1 s into the wait of 1FFFFFFF, whose meter
// acknowledges 6 s after it, within its time-out: the ACK reads the meter; the doubt is spent there.
TEST(ScanEngine, WithTheEnlargedTimeOutTheSecondarySearchKeepsTheGatewaysPace)
{
    const struct {
        const char* name;
        int broadcastMs;  // -1: unanswered
        uint32_t firstNoSlaveMs, ackMs;
        int slow;  // empty selections followed by the next one only at their time-out
    } cases[] = {
        {"broadcast unanswered", -1, 300, 50, 1},
        {"late NO_SLAVEs before a late ACK", 11727, 12427, 6000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan s;
        mbussim::Faults faults;
        faults.noSlaveMs = 300;
        faults.broadcastMs = c.broadcastMs;
        faults.quietBroadcast = c.broadcastMs < 0;
        simulate(s, {meterFrame(1, 0x12345678, 1, true) + meterFrame(1, 0x12345678, 2, true) + meterFrame(1, 0x12345678, 3, false),
                     meterFrame(2, 0x23456789, 1, true) + meterFrame(2, 0x23456789, 2, true) + meterFrame(2, 0x23456789, 3, true) + meterFrame(2, 0x23456789, 4, false)},
                 faults);
        const auto innerDelay = s.bus.delay;
        s.bus.delay = [&, innerDelay](const QByteArray& r) -> uint32_t {
            if (r == selectionOf(0x0FFFFFFF)) return c.firstNoSlaveMs;
            if (r == selectionOf(0x1FFFFFFF)) return c.ackMs;
            return isSelection(r) && innerDelay(r) == 0 ? 50 : innerDelay(r);
        };
        std::vector<bool> empty;  // of each request: a selection answered by NO_SLAVE
        const auto innerAnswer = s.bus.answer;
        s.bus.answer = [&, innerAnswer](const QByteArray& r) {
            const std::optional<QByteArray> a = innerAnswer(r);
            empty.push_back(isSelection(r) && a == gateway::NoSlave);
            return a;
        };
        ScanSettings settings;
        settings.type = ScanType::Secondary;
        settings.cutAfter = 4;
        settings.remote = true;
        s.run(settings);
        EXPECT_EQ(s.identifications(), (std::vector<uint32_t>{0x12345678, 0x23456789}));
        ASSERT_EQ(s.engine->slaves().size(), 2u);
        EXPECT_EQ(volumesOf(s.engine->slaves()[0]), (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_EQ(volumesOf(s.engine->slaves()[1]), (std::vector<uint32_t>{1, 2, 3, 4}));
        int slow = 0, checked = 0;
        for (size_t i = 0; i + 1 < s.bus.sent.size(); ++i) {
            if (!empty[i] || !isSelection(s.bus.sent[i + 1])) continue;
            const uint32_t took = s.bus.sentAt[i + 1] - s.bus.sentAt[i];
            ++checked;
            if (took > (300 + 840) * 105 / 100) ++slow;
            else EXPECT_GE(took, 300u + 840u);
        }
        EXPECT_GE(checked, 7);
        EXPECT_EQ(slow, c.slow);
    }
}

} // namespace
