// The wired scan over random gateways and buses, each built from a seed: the real ScanEngine on the
// fake clock against the simulator's meters, behind a gateway of the world's own pace and faults that
// answers each request once at most and in the order of the requests. Every run is held to what the
// README promises of the scan. A failing world prints its seed; MBUS_SCAN_SEED=N replays that one
// alone, MBUS_SCAN_WORLDS=N runs that many from the first seed (MBUS_SCAN_FIRST, default 1).
#include "mbus/record_decoder.h"
#include "mbus/scan_engine.h"
#include "tests/mbus/meter_frames.h"
#include "tests/support/engine_fixture.h"
#include "tools/mbussim/bus.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace mbus;

const platform::Endpoint kGateway = platform::Endpoint::udp(QStringLiteral("127.0.0.61"), kGatewayPort);
constexpr uint8_t kSelectedAddress = 253, kEveryMeter = 255;

bool isLinkRequest(const QByteArray& r) { return !r.isEmpty() && (uint8_t(r[0]) == 0x10 || uint8_t(r[0]) == 0x68); }
int addressOf(const QByteArray& r) { return uint8_t(r[0]) == 0x10 ? uint8_t(r[2]) : uint8_t(r[5]); }

// How long the scan waits for the answer to a request: 3245000 div the baud rate + 400 + 50 ms for a
// telegram, 330000 div it + 450 ms for a short answer, 1000 ms for a gateway command; 10 s more with the
// enlarged time-out. An answer is in time up to that many ms after its request, that one included.
uint32_t timeoutFor(const QByteArray& r, uint32_t baudrate, bool remote)
{
    const uint32_t extra = remote ? 10000 : 0;
    if (!isLinkRequest(r)) return 1000 + extra;
    return (isReqUd2(r) ? 3245000 : 330000) / baudrate + 400 + 50 + extra;
}

uint32_t randomId(std::mt19937& rng)
{
    uint32_t id = 0;
    for (int i = 0; i < 8; ++i) id = id << 4 | uint32_t(std::uniform_int_distribution<int>(0, 9)(rng));
    return id;
}

struct WorldMeter {
    uint8_t primary;
    uint32_t id;
    std::vector<uint32_t> volumes;  // of its telegrams (alike where two volumes are), the last complete unless `endless`
    bool endless;                   // every telegram says more follow: the meter sends them round again
    bool headerOnly = false;        // answers with its fixed header alone, 21 bytes: no telegram the scan may take
};

// What becomes of one answer in a small world: at once, a ms before its time-out, a ms after it, in the
// wait of the next request or of the one after it, never, or spoiled.
enum class Fate { AtOnce, JustBefore, JustAfter, OneLate, TwoLate, Never, Spoiled };
constexpr int kFates = 7;
const char* const kFateNames[kFates] = {"at once", "just before", "just after", "one late", "two late", "never", "spoiled"};

// How the world's gateway answers: a delay range in ms, or never; `late`: the range is past the
// request's time-out.
struct Pace {
    bool never = false;
    bool late = false;
    uint32_t from = 0, to = 0;
    std::string describe() const
    {
        return never ? std::string("never") : (late ? "time-out + " : "") + std::to_string(from) + ".." + std::to_string(to);
    }
};

struct World {
    uint32_t seed;
    ScanSettings settings;
    std::vector<WorldMeter> meters;
    Pace noSlave, broadcast;
    uint32_t meterFrom = 0, meterTo = 0;  // a meter's answer, when nothing goes wrong with it
    double late = 0, tooLate = 0, dropped = 0, spoiled = 0;  // the chances of an answer's faults
    double unheard = 0;  // of one meter's answer among several, not heard on the line
    double edge = 0;     // of a meter's answer at its time-out, a ms before or after
    int stopAt = -1;        // Stop once this many requests have gone
    uint32_t stopTick = 0;  // or once the clock has come to this tick
    uint32_t abortTick = 0;  // Abort once the clock has come to this tick
    std::vector<Fate> fates;  // of the first link requests' answers, in a small world
    // The meter's second answer to a REQ_UD2 (0: none) spoiled, 380 ms past its time-out or dropped.
    int secondAnswer = 0;
    bool prompt() const
    {
        // The meters answer within the shortest time-out too, or their ACKs end no wait at once.
        const uint32_t shortest = 330000 / settings.baudrate + 450;
        return !settings.serial && noSlave.to <= 300 && !noSlave.never && !noSlave.late && (broadcast.never || (broadcast.to <= 300 && !broadcast.late))
               && meterTo < shortest && late + tooLate + dropped + spoiled + unheard + edge == 0 && fates.empty() && secondAnswer == 0;
    }

    std::string describe() const
    {
        std::ostringstream o;
        o << (settings.type == ScanType::Primary ? "primary" : "secondary") << (settings.serial ? ", serial" : "") << (settings.remote ? ", remote" : "") << ", " << settings.baudrate << " baud, cut after "
          << settings.cutAfter << (settings.sndNke ? ", SND_NKE" : "") << (settings.appReset ? ", reset" : "")
          << (settings.fixedC == FixedC::C5X ? ", C field 5X" : settings.fixedC == FixedC::C7X ? ", C field 7X" : "") << "; NO_SLAVE "
          << noSlave.describe() << ", broadcast " << broadcast.describe() << ", meters " << meterFrom << ".." << meterTo << " ms; late " << late
          << ", too late " << tooLate << ", dropped " << dropped << ", spoiled " << spoiled << ", unheard " << unheard << ", at the edge " << edge
          << (stopAt >= 0 ? "; Stop after request " + std::to_string(stopAt) : "")
          << (stopTick ? "; Stop at " + std::to_string(stopTick) : "") << (abortTick ? "; Abort at " + std::to_string(abortTick) : "")
          << (secondAnswer ? "; second answer " + std::string(secondAnswer == 1 ? "spoiled" : secondAnswer == 2 ? "late" : "dropped") : "");
        if (!fates.empty()) o << "; answers:";
        for (const Fate f : fates) o << " " << kFateNames[int(f)] << ",";
        o << "; meters:";
        for (const WorldMeter& m : meters) {
            o << " " << int(m.primary) << "/" << std::hex << m.id << std::dec << "x" << m.volumes.size() << (m.endless ? "+" : "") << (m.headerOnly ? " header" : "");
            for (size_t k = 1; k < m.volumes.size(); ++k)
                if (m.volumes[k] == m.volumes[k - 1]) o << "=" << k;  // telegram k like the one before
        }
        return o.str();
    }
};

Pace randomPace(std::mt19937& rng)
{
    const int kind = std::uniform_int_distribution<int>(0, 19)(rng);
    const auto range = [&](uint32_t lo, uint32_t hi, bool late) {
        const uint32_t a = std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
        return Pace{false, late, a, std::uniform_int_distribution<uint32_t>(a, hi)(rng)};
    };
    if (kind < 10) return range(10, 300, false);  // at once
    if (kind < 15) return range(1, 2500, true);   // late: past the time-out, at 600 baud and enlarged too
    if (kind == 15) return range(0, 1, true);     // at the time-out's edge, or a ms past it
    if (kind < 18) return range(300, 1500, false);  // somewhat late
    return Pace{true};
}

World makeWorld(uint32_t seed)
{
    std::mt19937 rng(seed);
    const auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    World w;
    w.seed = seed;
    ScanSettings& s = w.settings;
    s.peer = kGateway;
    s.type = chance(0.5) ? ScanType::Primary : ScanType::Secondary;
    const uint32_t bauds[] = {300, 600, 1200, 2400, 2400, 4800, 9600, 19200, 38400};
    s.baudrate = bauds[pick(0, 8)];
    s.serial = chance(0.1);
    s.sndNke = chance(0.25);
    s.appReset = chance(0.2);
    s.cutAfter = pick(0, 4);
    s.remote = chance(0.1);
    if (chance(0.08)) s.fixedC = chance(0.5) ? FixedC::C5X : FixedC::C7X;
    // Meters at distinct addresses, with identifications of their own; some share all but their last
    // digits, so that the secondary search collides down to them.
    std::set<int> addresses;
    std::set<uint32_t> ids;
    const int count = pick(0, 5);
    while (int(w.meters.size()) < count) {
        WorldMeter m;
        m.primary = uint8_t(pick(0, 250));
        m.id = !w.meters.empty() && chance(0.4) ? (w.meters.back().id & ~0xFFu) | uint32_t(pick(0, 9) << 4 | pick(0, 9)) : randomId(rng);
        if (chance(0.2)) m.id = 0x90000000u | (m.id & 0x0FFFFFFFu);  // among the last the search selects
        if (!addresses.insert(m.primary).second || !ids.insert(m.id).second) continue;
        // Some send a telegram like the one before, one that says more follow again and again among them.
        const int telegrams = chance(0.5) ? 1 : pick(2, 6);
        const bool alike = chance(0.15);
        for (int k = 0; k < telegrams; ++k)
            m.volumes.push_back(k > 0 && alike && chance(0.6) ? m.volumes.back() : uint32_t(100 * (w.meters.size() + 1) + k + 1));
        m.endless = chance(telegrams > 1 ? 0.3 : 0.15);
        m.headerOnly = chance(0.04);
        w.meters.push_back(m);
    }
    w.noSlave = randomPace(rng);
    w.broadcast = chance(0.5) ? w.noSlave : randomPace(rng);
    if (s.remote && chance(0.5)) w.broadcast = Pace{true};  // the common gateway, with the enlarged time-out
    // Telegrams A, A, B, the second answer spoiled, late or dropped.
    if (chance(0.08) && !w.meters.empty()) {
        WorldMeter& m = w.meters.front();
        m.volumes = {m.volumes.front(), m.volumes.front(), m.volumes.front() + 50};
        m.endless = false;
        m.headerOnly = false;
        w.secondAnswer = pick(1, 3);
    }
    w.meterFrom = uint32_t(pick(20, 300));
    w.meterTo = w.meterFrom + uint32_t(pick(0, 200));
    if (chance(0.6)) {
        const double rates[] = {0, 0, 0.02, 0.1, 0.3};
        w.late = rates[pick(0, 4)];
        w.tooLate = rates[pick(0, 4)];
        w.dropped = rates[pick(0, 3)];
        w.spoiled = rates[pick(0, 4)];
        w.unheard = rates[pick(0, 4)];
        w.edge = rates[pick(0, 3)];
    }
    if (chance(0.15)) w.stopAt = pick(3, s.type == ScanType::Primary ? 300 : 60);
    else if (chance(0.15)) w.stopTick = 5000 + uint32_t(pick(0, s.type == ScanType::Primary ? 300000 : 90000));
    else if (chance(0.1)) w.abortTick = 5000 + uint32_t(pick(0, s.type == ScanType::Primary ? 300000 : 90000));
    if (w.stopTick && chance(0.3)) w.abortTick = w.stopTick + uint32_t(pick(0, 20000));  // Stop, then Abort
    return w;
}

// What went over the link: each request, when, and what became of its answer.
struct Exchange {
    QByteArray request;
    uint32_t sentAt;
    uint32_t timeout;
    std::vector<size_t> meters;  // the world's meters that answered it
    bool unheard = false;        // the answer of one of them was not heard
    bool answered = false;       // an answer reached the engine
    uint32_t arrives = 0;
    bool spoiled = false;
    bool noSlave = false;
    QByteArray bytes;            // the answer, as it came
    bool inTime() const { return answered && arrives <= sentAt + timeout; }
};

class Gateway : public engine_test::ScriptedTransport {
public:
    // The bus's meters are the world's, in its order.
    Gateway(const World& w, std::vector<mbussim::Meter> meters)
        : world_(w), bus_(std::move(meters), {}, !w.settings.serial), analyzer_(bus_, {}), rng_(w.seed ^ 0x9E3779B9u),
          asked_(world_.meters.size(), 0)
    {
        clock.t = 5000;
    }
    std::vector<Exchange> log;
    std::function<void()> afterSend;

private:
    const World& world_;
    mbussim::Bus bus_;
    mbussim::Analyzer analyzer_;
    std::mt19937 rng_;
    uint32_t lastArrival_ = 0;
    size_t links_ = 0;           // link requests answered so far
    std::vector<int> asked_;     // REQ_UD2s each meter answered alone

    uint32_t between(uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, std::max(lo, hi))(rng_); }
    bool chance(double p) { return p > 0 && std::bernoulli_distribution(p)(rng_); }

    // The meters a link request reaches that answer it (the selected ones as they were before it, a
    // selection's as it leaves them).
    std::vector<size_t> answering(const QByteArray& r, const std::vector<bool>& selectedBefore) const
    {
        std::vector<size_t> out;
        const auto& ms = bus_.meters();
        const uint8_t a = uint8_t(addressOf(r));
        for (size_t i = 0; i < ms.size(); ++i) {
            const bool reached = isSelection(r) ? ms[i].selected : a == kSelectedAddress ? bool(selectedBefore[i]) : a == ms[i].primary;
            if (reached && a != kEveryMeter) out.push_back(i);
        }
        return out;
    }

    void record(const platform::Endpoint&, const QByteArray& data) override
    {
        log.push_back({data, clock.t, timeoutFor(data, world_.settings.baudrate, world_.settings.remote)});
    }

    std::optional<engine_test::Answer> reply(const platform::Endpoint&, const QByteArray& data) override
    {
        Exchange& x = log.back();
        std::vector<bool> selectedBefore;
        for (const mbussim::Meter& m : bus_.meters()) selectedBefore.push_back(m.selected);
        // One meter's answer among several may not reach the line: its frame count moves on all the same.
        int heard = 0;
        bus_.unheard = [&](const mbussim::Meter&) { return ++heard > 1 && !x.unheard && (x.unheard = chance(world_.unheard)); };
        // On a serial line the meters answer themselves, and nobody tells that none did.
        const std::optional<mbussim::Answer> a = world_.settings.serial ? bus_.linkFrame(data) : analyzer_.datagram(data);
        bus_.unheard = nullptr;
        const bool link = isLinkRequest(data);
        if (link) x.meters = answering(data, selectedBefore);
        std::optional<engine_test::Answer> out;
        if (a) out = answer(x, a->bytes, link);
        if (afterSend) afterSend();
        return out;
    }

    // Spoils an answer: a byte changed, cut short, or a few bytes of noise; never a whole ACK.
    void spoil(Exchange& x, QByteArray& bytes)
    {
        x.spoiled = true;
        switch (between(0, 2)) {
        case 0: bytes[bytes.size() / 2] = char(uint8_t(bytes[bytes.size() / 2]) ^ 0x5A); break;
        case 1: bytes.truncate(qsizetype(between(1, uint32_t(std::max<qsizetype>(1, bytes.size() - 1))))); break;
        default: bytes = QByteArray(qsizetype(between(1, 3)), char(between(0, 255))); break;
        }
        if (bytes == QByteArray(1, char(0xE5))) bytes = QByteArray(1, char(0xF5));
    }

    // The delay of a small world's answer by its fate; none: never answered.
    std::optional<uint32_t> fated(Exchange& x, QByteArray& bytes, Fate f)
    {
        const uint32_t turn = 40 + (world_.settings.type == ScanType::Primary ? 500 : 800) + x.timeout;
        switch (f) {
        case Fate::AtOnce: return 20;
        case Fate::JustBefore: return x.timeout - 1;
        case Fate::JustAfter: return x.timeout + 1;
        case Fate::OneLate: return turn + 60;
        case Fate::TwoLate: return 2 * turn + 60;
        case Fate::Never: return std::nullopt;
        case Fate::Spoiled: spoil(x, bytes); return 20;
        }
        return 20;
    }

    std::optional<engine_test::Answer> answer(Exchange& x, QByteArray bytes, bool link)
    {
        uint32_t delay = 5;
        const size_t index = link ? links_++ : 0;
        if (link && index < world_.fates.size()) {
            const std::optional<uint32_t> d = fated(x, bytes, world_.fates[index]);
            if (!d) return std::nullopt;
            x.noSlave = x.meters.empty() && !x.spoiled;
            delay = *d;
        } else if (link && x.meters.empty()) {
            const Pace& p = addressOf(x.request) == kEveryMeter ? world_.broadcast : world_.noSlave;
            if (p.never) return std::nullopt;
            x.noSlave = true;
            delay = (p.late ? x.timeout : 0) + between(p.from, p.to);
            if (chance(world_.dropped)) return std::nullopt;
        } else if (link) {
            // Meters that answer at once break each other's characters, which the line's parity
            // tells; merged bytes that still make a whole frame by chance are not left so.
            if (x.meters.size() > 1 && bytes.size() > 21 && uint8_t(bytes[0]) == 0x68) bytes[bytes.size() - 2] = char(frameSum(bytes, 4, bytes.size() - 2) + 1);
            // Acknowledgements of several meters at once come as two, or as one broken character.
            if (x.meters.size() > 1 && uint8_t(bytes[0]) == 0xE5) bytes = chance(0.5) ? bytes : QByteArray(1, char(chance(0.5) ? 0xF5 : 0xFD));
            delay = between(world_.meterFrom, world_.meterTo);
            if (chance(world_.dropped)) return std::nullopt;
            if (chance(world_.late)) delay = between(delay, x.timeout);
            if (chance(world_.edge)) delay = x.timeout - 1 + between(0, 2);
            if (chance(world_.tooLate)) delay = x.timeout + between(1, 2500);
            if (chance(world_.spoiled)) spoil(x, bytes);
            // The first meter's second telegram answered spoiled, 380 ms past its time-out, or not at all.
            if (isReqUd2(x.request) && x.meters == std::vector<size_t>{0} && world_.secondAnswer && ++asked_[0] == 2) {
                if (world_.secondAnswer == 3) return std::nullopt;
                if (world_.secondAnswer == 2) delay = x.timeout + 380;
                else spoil(x, bytes);
            }
        }
        // In the order of the requests: never before an earlier request's answer.
        const uint32_t at = std::max(clock.t + delay, lastArrival_);
        lastArrival_ = at;
        x.answered = true;
        x.arrives = at;
        x.bytes = bytes;
        return engine_test::Answer{kGateway, bytes, at - clock.t};
    }
};

// The telegrams a meter sends its first REQ_UD2s, the volumes the scan must read of it: up to its
// complete one, at most Cut_After (at least one). With a fixed C field its frame count bit never
// toggles, so it sends its first one each time.
std::vector<uint32_t> expectedVolumes(const WorldMeter& m, int cutAfter, bool fixedC)
{
    std::vector<uint32_t> out;
    const size_t most = size_t(std::max(cutAfter, 1));
    for (size_t k = 0; out.size() < most; ++k) {
        const size_t sent = fixedC ? 0 : k % m.volumes.size();
        out.push_back(m.volumes[sent]);
        if (!m.endless && sent + 1 == m.volumes.size()) break;
    }
    return out;
}


// The addresses asked anything in the first `count` requests (all of them for -1).
std::set<int> askedBefore(const std::vector<Exchange>& log, int count)
{
    std::set<int> out;
    for (size_t k = 0; k < log.size() && (count < 0 || int(k) < count); ++k)
        if (isLinkRequest(log[k].request)) out.insert(addressOf(log[k].request));
    return out;
}

// Runs one world; the promises it broke.
std::vector<std::string> runWorld(const World& w)
{
    std::vector<mbussim::Meter> meters;
    for (const WorldMeter& m : w.meters) {
        QByteArray frames;
        for (size_t k = 0; k < m.volumes.size(); ++k) {
            QByteArray f = meterFrame(m.primary, m.id, m.volumes[k], m.endless || k + 1 < m.volumes.size());
            // The fixed header alone: 21 bytes in all.
            if (m.headerOnly) {
                f = f.left(19) + char(frameSum(f, 4, 19)) + char(0x16);
                f[1] = f[2] = char(15);
            }
            frames += f;
        }
        QString why;
        meters.push_back(*mbussim::meterFromFrames(frames, why));
    }
    Gateway gw(w, std::move(meters));
    std::vector<ScanEvent> events;
    std::vector<uint32_t> eventTicks;  // for the trace
    ScanEngine engine(w.settings, gw, gw.clock, [&](const ScanEvent& e) {
        events.push_back(e);
        eventTicks.push_back(gw.clock.t);
    });
    std::vector<std::string> steps;  // for the trace: each change of step with its tick
    if (std::getenv("MBUS_SCAN_TRACE"))
        engine.onStep([&](wired::Step from, wired::Step to) {
            steps.push_back(std::to_string(gw.clock.t) + " " + wired::stepName(from) + " -> " + wired::stepName(to));
        });
    int stoppedAfter = -1;  // the requests gone before Stop
    uint32_t stoppedAt = 0;
    const auto stopWhen = [&](bool due) {
        if (!due || stoppedAfter >= 0) return;
        engine.stop();
        stoppedAfter = int(gw.log.size());
        stoppedAt = gw.clock.t;
    };
    gw.afterSend = [&] { stopWhen(w.stopAt >= 0 && int(gw.log.size()) >= w.stopAt); };
    engine.start();
    int abortedAfter = -1;  // the requests gone before Abort
    uint32_t abortedAt = 0;
    for (int handed = 0; handed < 200'000 && engine_test::runOnce(engine, gw); ++handed) {
        stopWhen(w.stopTick && gw.clock.t >= w.stopTick);
        if (w.abortTick && abortedAfter < 0 && gw.clock.t >= w.abortTick) {
            abortedAfter = int(gw.log.size());
            abortedAt = gw.clock.t;
            engine.abort();
        }
    }
    const bool aborted = abortedAfter >= 0;
    if (std::getenv("MBUS_SCAN_TRACE")) {
        std::fprintf(stderr, "world %u\n", w.seed);
        for (size_t k = 0; k < events.size(); ++k)
            std::fprintf(stderr, "%8u event %d %d %d %d\n", eventTicks[k], events[k].event, events[k].value, events[k].found, events[k].kind);
        for (const Exchange& x : gw.log)
            std::fprintf(stderr, "%8u %-40s to %5u meters %zu %s at %u%s%s\n", x.sentAt, x.request.toHex(' ').left(40).constData(), x.timeout,
                         x.meters.size(), x.answered ? "answered" : "unanswered", x.arrives, x.spoiled ? " spoiled" : "", x.noSlave ? " NO_SLAVE" : "");
        for (const std::string& line : steps) std::fprintf(stderr, "step %s\n", line.c_str());
    }
    std::vector<std::string> broken;
    if (engine.running()) return {"the scan never ended"};
    if (engine.result() != 1) return {"the gateway was taken for not found"};
    const bool primary = w.settings.type == ScanType::Primary;
    // Which world meter a listed slave is: its address and identification, or its identification.
    const auto meterOf = [&](const TSlave_MBus& s) -> std::optional<size_t> {
        for (size_t i = 0; i < w.meters.size(); ++i)
            if (w.meters[i].id == s.Identification && (!primary || w.meters[i].primary == s.Primary_Addresss)) return i;
        return std::nullopt;
    };
    std::map<size_t, size_t> listed;  // world meter -> its place in the list
    const bool fixedC = w.settings.fixedC != FixedC::None;
    const auto expected = [&](size_t m, int cutAfter) { return expectedVolumes(w.meters[m], cutAfter, fixedC); };
    // A meter whose every answer came whole and in time.
    std::vector<bool> clean(w.meters.size(), true);
    for (const Exchange& x : gw.log)
        for (size_t m : x.meters)
            if (!x.inTime() || x.spoiled || x.unheard || w.meters[m].headerOnly) clean[m] = false;
    // The answer of one meter alone, whole and heard: an ACK, or a telegram the scan may take.
    const auto alone = [&](const Exchange& x) {
        return x.answered && !x.spoiled && !x.unheard && x.meters.size() == 1 && !w.meters[x.meters[0]].headerOnly;
    };
    const auto isAck = [](const Exchange& x) { return x.bytes == QByteArray(1, char(0xE5)); };
    // Whether request k's answer is known to be its own from what came before it: every request before
    // it had its answer come, or what went without one was answered for by a later answer it could not
    // have had (a broadcast none but a NO_SLAVE, a selection or SND_NKE no telegram, a REQ_UD2 no ACK nor
    // another meter's telegram). On a serial line nobody answers for an empty address.
    std::vector<bool> determined(gw.log.size(), false);
    {
        std::vector<size_t> pending;
        for (size_t k = 0; k < gw.log.size(); ++k) {
            const Exchange& x = gw.log[k];
            determined[k] = pending.empty();
            if (!isLinkRequest(x.request)) continue;
            if (x.answered && alone(x)) {
                std::erase_if(pending, [&](size_t j) {
                    const Exchange& y = gw.log[j];
                    if (addressOf(y.request) == kEveryMeter) return true;
                    if (isReqUd2(y.request)) return isAck(x) || (isReqUd2(x.request) && y.meters != x.meters);
                    return isReqUd2(x.request);
                });
            }
            if (!x.answered && !(w.settings.serial && x.meters.empty())) pending.push_back(k);
        }
    }
    // Where the first answer in a request's wait was an earlier request's, come late: how long the run of
    // such answers, one request behind each, that a broadcast's began (0: none). Such a run cannot be
    // told from a gateway that answers at once and leaves the broadcast unanswered: the scan takes the
    // first answer of it for the broadcast's, as it may be, and waits out that selection's time-out, but
    // the next for a selection's own. (The answers come in order, so the first in a wait is the first
    // to come after its request.)
    std::vector<int> behind(gw.log.size(), 0);
    for (size_t r = 0, q = 0; r < gw.log.size(); ++r) {
        while (q < r && (!gw.log[q].answered || gw.log[q].arrives < gw.log[r].sentAt)) ++q;
        if (q == r || gw.log[q].arrives > gw.log[r].sentAt + gw.log[r].timeout) continue;
        const bool broadcast = isLinkRequest(gw.log[q].request) && addressOf(gw.log[q].request) == kEveryMeter;
        behind[r] = behind[q] > 0 ? behind[q] + 1 : broadcast ? 1 : 0;
    }
    using Check = std::function<std::optional<std::string>()>;
    const Check checks[] = {
        [&]() -> std::optional<std::string> {
            for (const TSlave_MBus& s : engine.slaves()) {
                const auto m = meterOf(s);
                if (!m) return "a meter listed that is not on the bus: " + std::to_string(s.Primary_Addresss) + "/" + QString::number(s.Identification, 16).toStdString();
                const std::vector<uint32_t> got = volumesOf(s), all = expected(*m, w.settings.cutAfter + 1);
                if (got.empty() || got.size() > all.size() || !std::equal(got.begin(), got.end(), all.begin()))
                    return "meter " + std::to_string(*m) + " listed with other than its own first telegrams";
                if (int(got.size()) > std::max(w.settings.cutAfter, 1)) return "meter " + std::to_string(*m) + " read past Cut_After";
            }
            return std::nullopt;
        },
        [&]() -> std::optional<std::string> {
            for (size_t k = 0; k < engine.slaves().size(); ++k) {
                const auto m = meterOf(engine.slaves()[k]);
                if (m && !listed.emplace(*m, k).second) return "meter " + std::to_string(*m) + " listed twice";
            }
            // In the order of the addresses (primary) or of the search (secondary: ascending identifications).
            for (size_t k = 1; k < engine.slaves().size(); ++k) {
                const TSlave_MBus &a = engine.slaves()[k - 1], &b = engine.slaves()[k];
                if (primary ? a.Primary_Addresss >= b.Primary_Addresss : a.Identification >= b.Identification)
                    return "the list out of order at " + std::to_string(k);
            }
            return std::nullopt;
        },
        // One found line for each meter listed, none for another; each address reported once, in order;
        // the end event once, last, of the scan's kind.
        [&]() -> std::optional<std::string> {
            std::multiset<uint32_t> foundLines, listedKeys;
            std::vector<int> reported;
            for (const ScanEvent& e : events) {
                if (e.event == 2 && e.found == 1) foundLines.insert(uint32_t(e.value));
                if (e.event == 2) reported.push_back(e.value);
            }
            for (const TSlave_MBus& s : engine.slaves()) listedKeys.insert(primary ? uint32_t(s.Primary_Addresss) : s.Identification);
            if (foundLines != listedKeys) return "the found lines are not the meters listed";
            if (primary) {
                std::set<int> seen;
                for (size_t k = 0; k < reported.size(); ++k) {
                    if (!seen.insert(reported[k]).second) return "address " + std::to_string(reported[k]) + " reported twice";
                    if (k > 0 && reported[k] < reported[k - 1]) return "the lines out of the order of the addresses";
                }
                if (stoppedAfter < 0 && !aborted && reported.size() != 251) return "not every address reported";
            }
            const auto ends = std::count_if(events.begin(), events.end(), [](const ScanEvent& e) { return e.event == 3; });
            if (stoppedAfter < 0 && !aborted && ends == 0) return "no end event";
            if (ends > 1 || (ends == 1 && events.back().event != 3)) return "the end event not once at the end";
            if (ends == 1 && events.back().kind != (primary ? 1 : 2)) return "the end event of kind " + std::to_string(events.back().kind);
            return std::nullopt;
        },
        // A meter whose every answer came whole and in time is found, also one whose selection's ACK came
        // so before Stop; a meter whose telegram came so, alone, is never dropped; each listed with its
        // own first telegrams up to Cut_After.
        [&]() -> std::optional<std::string> {
            std::vector<bool> telegramRead(w.meters.size(), false), ackedBeforeStop(w.meters.size(), false), untold(w.meters.size(), false);
            for (size_t k = 0; k < gw.log.size(); ++k) {
                const Exchange& x = gw.log[k];
                const bool beforeAbort = !aborted || x.arrives < abortedAt;
                const bool alone = x.meters.size() == 1 && x.inTime() && !x.spoiled && !w.meters[x.meters[0]].headerOnly;
                if (isReqUd2(x.request) && alone && beforeAbort) telegramRead[x.meters[0]] = true;
                if (isSelection(x.request) && alone && !x.unheard && x.arrives < stoppedAt) ackedBeforeStop[x.meters[0]] = true;
                if (isSelection(x.request) && behind[k] >= 3)
                    for (size_t m : x.meters) untold[m] = true;
            }
            const std::set<int> asked = askedBefore(gw.log, stoppedAfter);
            for (size_t m = 0; m < w.meters.size(); ++m) {
                const bool reached = !aborted && (stoppedAfter < 0 || (primary ? asked.count(w.meters[m].primary) > 0 : ackedBeforeStop[m]));
                const auto at = listed.find(m);
                if (telegramRead[m] && at == listed.end()) return "meter " + std::to_string(m) + " dropped after a telegram of it came in time";
                if (clean[m] && reached && !untold[m] && at == listed.end()) return "meter " + std::to_string(m) + " missed, every answer of it in time";
                if (clean[m] && !aborted && at != listed.end() && volumesOf(engine.slaves()[at->second]) != expected(m, w.settings.cutAfter))
                    return "meter " + std::to_string(m) + " read short, every answer of it in time";
            }
            return std::nullopt;
        },
        // The gateway answers each request once and in order: an answer in a request's time-out, known to be
        // its own by what came before it, is taken as its own, as the next request shows: a selection's ACK
        // reads its meter, a telegram is followed by the next one's request (frame count bit toggled) while
        // the meter says more follow within Cut_After, else by no more of it, a telegram spoiled after one
        // read is asked again, a NO_SLAVE is followed by no REQ_UD2 to the address or selection.
        // (Held over every world by hand, MBUS_SCAN_EVERY_PROMISE=1; else where the meters' answers come
        // whole, heard and in their own time, the gateway's pace and the fates of a small world aside.)
        [&]() -> std::optional<std::string> {
            const bool faults = w.late + w.tooLate + w.dropped + w.spoiled + w.unheard + w.edge > 0;
            if (faults && !std::getenv("MBUS_SCAN_EVERY_PROMISE")) return std::nullopt;
            const auto fail = [&](size_t k, const char* what) { return "request " + std::to_string(k) + ": " + what; };
            for (size_t k = 0; k + 1 < gw.log.size(); ++k) {
                const Exchange &x = gw.log[k], &next = gw.log[k + 1];
                // A run of answers each one request behind, begun by a broadcast's, looks like a prompt
                // gateway that left the broadcast unanswered: no engine tells whose the answers are.
                if (!determined[k] || !isLinkRequest(x.request) || !x.inTime() || behind[k] > 0) continue;
                if ((aborted && abortedAt <= next.sentAt) || (stoppedAfter >= 0 && stoppedAt <= x.arrives)) continue;
                const int address = addressOf(x.request);
                const bool again = isReqUd2(next.request) && addressOf(next.request) == address;
                if (isSelection(x.request)) {
                    if (alone(x) && isAck(x) && !(isReqUd2(next.request) && addressOf(next.request) == kSelectedAddress && (fixedC || uint8_t(next.request[1]) == 0x7B)))
                        return fail(k, "a selection's ACK in time read no meter");
                    if (x.noSlave && isReqUd2(next.request)) return fail(k, "a selection's NO_SLAVE in time was followed by a REQ_UD2");
                    continue;
                }
                if (!isReqUd2(x.request)) continue;
                if (x.noSlave) {
                    if (again) return fail(k, "an address's NO_SLAVE in time was followed by a REQ_UD2 to it");
                    continue;
                }
                if (fixedC) continue;
                // The telegrams read of the meter in this run of REQ_UD2s, each known to be its request's (in the
                // primary scan also those of its address before a request to the next that a late one came in).
                int reads = 0;
                bool known = true;
                for (size_t j = k; j-- > 0 && isLinkRequest(gw.log[j].request);) {
                    const Exchange& y = gw.log[j];
                    if (!isReqUd2(y.request) || addressOf(y.request) != address) {
                        if (primary && isReqUd2(y.request) && addressOf(y.request) > address) continue;
                        break;
                    }
                    if (!determined[j] || !y.inTime() || y.meters != x.meters) known = false;
                    else if (alone(y)) ++reads;
                }
                if (!known || x.meters.size() != 1) continue;
                if (alone(x)) {
                    const bool more = uint8_t(x.bytes[x.bytes.size() - 3]) == 0x1F && reads + 1 < std::max(w.settings.cutAfter, 1);
                    if (more && !(again && uint8_t(next.request[1]) == (uint8_t(x.request[1]) ^ 0x20)))
                        return fail(k, "a telegram in time saying more follow was not followed by the request of the next");
                    if (!more && again) return fail(k, "a meter's last telegram in time was followed by a REQ_UD2 to it");
                } else if (x.spoiled && !primary && reads > 0 && k > 0 && alone(gw.log[k - 1]) && next.request != x.request) {
                    return fail(k, "a telegram spoiled after one read was not asked again");
                }
            }
            return std::nullopt;
        },
        // A meter whose every answer came whole and in time was asked its telegrams with the frame count
        // bit toggling from 7B (the same C field each time with a fixed one), once each.
        [&]() -> std::optional<std::string> {
            if (aborted) return std::nullopt;
            for (const auto& [m, at] : listed) {
                if (!clean[m]) continue;
                std::vector<uint8_t> cFields, wanted;
                for (const Exchange& x : gw.log)
                    if (isReqUd2(x.request) && x.meters == std::vector<size_t>{m}) cFields.push_back(uint8_t(x.request[1]));
                for (size_t k = 0; k < cFields.size(); ++k)
                    wanted.push_back(w.settings.fixedC == FixedC::C5X ? 0x5B : w.settings.fixedC == FixedC::C7X || k % 2 == 0 ? 0x7B : 0x5B);
                if (cFields != wanted || cFields.size() != expected(m, w.settings.cutAfter).size())
                    return "meter " + std::to_string(m) + " asked its telegrams with other C fields, every answer of it in time";
            }
            return std::nullopt;
        },
        // A selected meter read short was asked its next telegram again, twice (it was asked at least
        // for those it sent and three times for the next).
        [&]() -> std::optional<std::string> {
            if (primary || aborted) return std::nullopt;
            for (const auto& [m, at] : listed) {
                const size_t got = volumesOf(engine.slaves()[at]).size();
                if (got >= expected(m, w.settings.cutAfter).size()) continue;
                const auto asks = std::count_if(gw.log.begin(), gw.log.end(), [&, m = m](const Exchange& x) {
                    return isReqUd2(x.request) && std::count(x.meters.begin(), x.meters.end(), m);
                });
                if (size_t(asks) < got + 3) return "meter " + std::to_string(m) + " read short without its next telegram asked again";
            }
            return std::nullopt;
        },
        // Stop asks nothing new: no selection, no meter's address not asked before.
        [&]() -> std::optional<std::string> {
            if (stoppedAfter < 0) return std::nullopt;
            const std::set<int> asked = askedBefore(gw.log, stoppedAfter);
            for (size_t k = size_t(stoppedAfter); k < gw.log.size(); ++k) {
                const QByteArray& r = gw.log[k].request;
                if (isLinkRequest(r) && (isSelection(r) || (primary && addressOf(r) <= 250 && !asked.count(addressOf(r)))))
                    return "request " + std::to_string(k) + " asks something new after Stop";
            }
            return std::nullopt;
        },
        // Abort asks nothing more of the bus.
        [&]() -> std::optional<std::string> {
            for (size_t k = size_t(std::max(abortedAfter, 0)); aborted && k < gw.log.size(); ++k)
                if (isLinkRequest(gw.log[k].request)) return "request " + std::to_string(k) + " goes to the bus after Abort";
            return std::nullopt;
        },
        // A gateway command answered in time goes once.
        [&]() -> std::optional<std::string> {
            for (size_t k = 0; k < gw.log.size(); ++k) {
                const Exchange& x = gw.log[k];
                if (isLinkRequest(x.request) || !x.inTime()) continue;
                // An abort while the gateway leaves analyzer mode starts the leaving over.
                const auto again = std::find_if(gw.log.begin() + qsizetype(k) + 1, gw.log.end(), [&](const Exchange& y) { return y.request == x.request; });
                if (again != gw.log.end() && !(aborted && again->sentAt >= abortedAt))
                    return "gateway command " + x.request.left(30).toStdString() + " sent again after its answer came in time";
            }
            return std::nullopt;
        },
        // The scan leaves analyzer mode at its end: the last requests ask it, again only after a try whose
        // answer did not come in time (or an abort that starts the leaving over), three tries at most.
        [&]() -> std::optional<std::string> {
            if (w.settings.serial) return std::nullopt;
            const auto first = std::find_if(gw.log.begin(), gw.log.end(), [](const Exchange& x) { return x.request == gateway::DisableAnalyzer; });
            if (first == gw.log.end()) return "analyzer mode never left";
            int tries = 0;
            for (auto x = first; x != gw.log.end(); ++x) {
                if (x->request != gateway::DisableAnalyzer) return "a request after the gateway was asked to leave analyzer mode";
                const bool restarted = aborted && x != first && x - gw.log.begin() == abortedAfter;
                tries = restarted ? 1 : tries + 1;
                if (tries > 3 || (x != first && !restarted && std::prev(x)->inTime())) return "analyzer mode left more than once";
            }
            return std::nullopt;
        },
        // No request goes sooner than its pause after the wait before it ended (at the first answer that
        // came in it, or its time-out): 500 ms and the 40 ms turn in the primary scan, 800 ms and the turn in
        // the secondary search.
        [&]() -> std::optional<std::string> {
            const uint32_t pause = 40 + (primary ? 500 : 800);
            for (size_t k = 1; k < gw.log.size(); ++k) {
                if (!isLinkRequest(gw.log[k].request)) continue;
                const Exchange& before = gw.log[k - 1];
                uint32_t ended = before.sentAt + before.timeout + 1;
                for (const Exchange& x : gw.log)
                    if (x.answered && x.arrives >= before.sentAt && x.arrives < ended) ended = x.arrives;
                if (gw.log[k].sentAt < ended + pause)
                    return "request " + std::to_string(k) + " went " + std::to_string(gw.log[k].sentAt - ended) + " ms after the wait before it ended";
            }
            return std::nullopt;
        },
        // The pace of a prompt gateway: a request that had its NO_SLAVE is followed by the next one that
        // answer's delay, the turn and the pause later. Where the gateway leaves a broadcast unanswered,
        // the first NO_SLAVE after it may be the broadcast's: that wait runs out its time-out; in the
        // secondary search, where no telegram tells a late answer, so may that of as many empty selections
        // after it as broadcasts went unanswered (their NO_SLAVE may be the one before's, come late).
        [&]() -> std::optional<std::string> {
            if (!w.prompt()) return std::nullopt;
            const uint32_t pause = 40 + (primary ? 500 : 800);
            int mayWait = 0;
            for (size_t k = 0; k + 1 < gw.log.size(); ++k) {
                const Exchange &x = gw.log[k], &next = gw.log[k + 1];
                if (isLinkRequest(x.request) && addressOf(x.request) == kEveryMeter && !x.answered) {
                    if (mayWait == 0) mayWait = 1;
                    if (!primary) ++mayWait;
                }
                const bool empty = (isReqUd2(x.request) || isSelection(x.request)) && x.noSlave && x.answered;
                if (!empty || !isLinkRequest(next.request)) continue;
                const uint32_t took = next.sentAt - x.sentAt, paced = x.arrives - x.sentAt + pause;
                if (took <= paced + 10) continue;
                if (mayWait-- > 0 && took <= x.timeout + 1 + pause + 10) continue;
                return "request " + std::to_string(k + 1) + " went " + std::to_string(took) + " ms after an empty one, not " + std::to_string(paced);
            }
            return std::nullopt;
        },
    };
    for (const Check& check : checks)
        if (const auto b = check()) broken.push_back(*b);
    return broken;
}


uint32_t envNumber(const char* name, uint32_t otherwise)
{
    const char* v = std::getenv(name);
    return v && *v ? uint32_t(std::strtoul(v, nullptr, 10)) : otherwise;
}

// The small worlds: a primary or secondary scan at 300 or 9600 baud, with App Reset or without, of one
// meter (telegrams A, A, B) or of two more whose identifications differ in their last digit, every
// answer at once but those of the first link requests, each of which meets every fate in turn.
constexpr int kSmallFates = 5;
constexpr int kSmallShapes = 16;
uint32_t smallWorlds()
{
    uint32_t n = kSmallShapes;
    for (int i = 0; i < kSmallFates; ++i) n *= kFates;
    return n;
}

World makeSmallWorld(uint32_t index)
{
    World w;
    w.seed = index;
    ScanSettings& s = w.settings;
    s.peer = kGateway;
    const uint32_t shape = index % kSmallShapes;
    s.type = shape & 1 ? ScanType::Secondary : ScanType::Primary;
    s.baudrate = shape & 2 ? 9600 : 300;
    s.appReset = (shape & 4) != 0;
    s.cutAfter = 3;
    w.meters.push_back({0, 0x01234567, {101, 101, 102}, false});
    if (shape & 8) {
        w.meters.push_back({1, 0x01234568, {201}, false});
        w.meters.push_back({2, 0x01234569, {301, 302}, true});
    }
    w.noSlave = w.broadcast = Pace{false, false, 20, 20};
    w.meterFrom = w.meterTo = 20;
    for (uint32_t rest = index / kSmallShapes; int(w.fates.size()) < kSmallFates; rest /= kFates) w.fates.push_back(Fate(rest % kFates));
    return w;
}

// Runs the worlds `make` builds from `ids`; the first ten broken ones are told with how to replay them
// (`replay`=N), and how often each promise broke.
void expectEveryWorldKept(const std::vector<uint32_t>& ids, const std::function<World(uint32_t)>& make, const std::string& what, const char* replay)
{
    int failures = 0;
    std::string failed;  // the first of them, to replay
    std::map<std::string, int> kinds;  // the broken promises without their numbers, and how often
    for (const uint32_t id : ids) {
        const World w = make(id);
        const std::vector<std::string> broken = runWorld(w);
        if (!broken.empty() && failed.size() < 200) failed += " " + std::to_string(id);
        if (!broken.empty() && ++failures <= 10) {
            std::string all;
            for (const std::string& b : broken) all += "\n  " + b;
            ADD_FAILURE() << what << " " << id << ":" << all << "\n  " << w.describe() << "\n  replay: " << replay << "=" << id;
        }
        for (std::string kind : broken) {
            std::replace_if(kind.begin(), kind.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
            ++kinds[(w.settings.type == ScanType::Primary ? "primary: " : "secondary: ") + kind];
        }
    }
    std::string tally;
    for (const auto& [kind, n] : kinds) tally += "\n  " + std::to_string(n) + " x " + kind;
    EXPECT_EQ(failures, 0) << "of " << ids.size() << " " << what << "s:" << tally << "\n  broken:" << failed;
}

TEST(ScanWorlds, EverySmallWorldKeepsTheScansPromises)
{
    // All of them by hand (MBUS_SMALL_WORLDS=all), or one (MBUS_SMALL_WORLD=N); here a fixed share.
    const char* all = std::getenv("MBUS_SMALL_WORLDS");
    const char* one = std::getenv("MBUS_SMALL_WORLD");
    const bool single = one && *one;
    const uint32_t stride = all && std::string(all) == "all" ? 1 : 211;
    // By hand, a share of all of them (MBUS_SMALL_FIRST, MBUS_SMALL_COUNT), to run them side by side.
    const uint32_t from = single ? envNumber("MBUS_SMALL_WORLD", 0) : stride == 1 ? envNumber("MBUS_SMALL_FIRST", 0) : 0;
    const uint32_t to = single ? from + 1 : stride == 1 ? std::min(smallWorlds(), from + envNumber("MBUS_SMALL_COUNT", smallWorlds())) : smallWorlds();
    std::vector<uint32_t> ids;
    // Worlds found broken by a run of all, run every time: a primary scan's answer two requests late
    // given up too soon at 300 baud (10648, 10712), and a meter's telegram read late between the
    // requests to its address (10698), a NO_SLAVE that came before any selection went taken for the
    // unanswered application reset's and then passed on to the selection by its ACK (2661), and an ACK
    // taken for a selection's while the earlier selection owed one, a NO_SLAVE set aside (156759).
    if (!single && stride > 1) ids = {2661, 10648, 10698, 10712, 156759};
    for (uint32_t index = from; index < to; index += stride) ids.push_back(index);
    expectEveryWorldKept(ids, makeSmallWorld, "small world", "MBUS_SMALL_WORLD");
}

TEST(ScanWorlds, EveryRandomGatewayAndBusKeepsTheScansPromises)
{
    const uint32_t only = envNumber("MBUS_SCAN_SEED", 0);
    const uint32_t first = only ? only : envNumber("MBUS_SCAN_FIRST", 1);
    const uint32_t count = only ? 1 : envNumber("MBUS_SCAN_WORLDS", 5000);
    // Worlds found broken by a long run by hand, run every time: a meter missed as garbled bytes owed
    // by an earlier selection came in a selection's wait before a Stop (two of them), and a secondary
    // search that waited every selection's enlarged time-out after a broadcast left unanswered, and a
    // remote secondary search that took a REQ_UD2's late telegram in a selection's wait for that
    // selection's answer (953331), and one that counted a selection's colliding meters for an answer
    // still owed and ran one request behind from then on (1584392), and a serial search that took a
    // selected meter's late answer for the next selection's meters answering at once (2876775).
    std::vector<uint32_t> seeds = {114553, 845873, 8576, 953331, 1584392, 2876775};
    if (only) seeds.clear();
    for (uint32_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
    expectEveryWorldKept(seeds, makeWorld, "seed", "MBUS_SCAN_SEED");
}

} // namespace
