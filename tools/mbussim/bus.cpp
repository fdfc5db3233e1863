/*
 * Answers M-Bus link frames as a line with several meters on it would, with the requested faults
 * worked in. Bus::linkFrame parses a frame, finds the meters it addresses and lets answerOf merge
 * their answers into one, with a delay that is only returned, not waited for. Selection is state
 * kept in the meters: address 253 reaches those the last selection matched, until a SND_NKE to 253
 * or 255 clears it. Analyzer stands before a bus and passes frames on only while enabled;
 * FrameCutter is independent of both and splits a byte stream into frames.
 */
#include "tools/mbussim/bus.h"

#include "mbus/link_frames.h"

#include <algorithm>

namespace mbussim {

namespace {
constexpr uint8_t kSelected = 253, kAllAnswer = 254, kBroadcast = 255;
constexpr uint8_t kLastPrimary = 250;
constexpr uint8_t kSndNke = 0x40;
constexpr uint8_t kCiAppReset = 0x50, kCiSelect = 0x52;
const QByteArray kAck(1, char(0xE5));

// The sum runs from `from` up to the checksum, the last byte but one: in 10 40 01 41 16 it is 40 +
// 01 = 41. Callers check the size first, as the bytes are indexed from the end.
bool checksumOk(const QByteArray& f, qsizetype from)
{
    return uint8_t(f[f.size() - 2]) == mbus::frameSum(f, from, f.size() - 2) && uint8_t(f[f.size() - 1]) == 0x16;
}

// A short frame 10 C A CS 16, or a long (control) frame 68 L L 68 C A CI .. CS 16.
struct Request {
    bool valid = false, isLong = false;
    uint8_t c = 0, a = 0, ci = 0;
};

// Sizes are tested before bytes are read, so empty or cut input just comes back with `valid`
// false. L counts the bytes from C up to the checksum, and six more frame them: the smallest long
// frame has L = 3 and 9 bytes.
Request parse(const QByteArray& r)
{
    Request q;
    if (r.size() == 5 && uint8_t(r[0]) == 0x10 && checksumOk(r, 1)) {
        q = {true, false, uint8_t(r[1]), uint8_t(r[2]), 0};
    } else if (r.size() >= 9 && uint8_t(r[0]) == 0x68 && uint8_t(r[3]) == 0x68 && r[1] == r[2]
               && uint8_t(r[1]) + 6 == r.size() && checksumOk(r, 4)) {
        q = {true, true, uint8_t(r[4]), uint8_t(r[5]), uint8_t(r[6])};
    }
    return q;
}

// What the master reads of answers sent at once: their bytes OR-ed together, as long as the longest.
QByteArray collision(const std::vector<QByteArray>& answers)
{
    // Padding with zeros leaves the tail of a longer answer as it was, and a single answer comes
    // back unchanged. Where two overlap, 08 and 72 read as 7A.
    QByteArray out;
    for (const QByteArray& a : answers) {
        if (a.size() > out.size()) out.append(QByteArray(a.size() - out.size(), '\0'));
        for (qsizetype i = 0; i < a.size(); ++i) out[i] = char(uint8_t(out[i]) | uint8_t(a[i]));
    }
    return out;
}

bool nibbleMatches(uint8_t wanted, uint8_t have)
{
    // F is the wildcard digit: a wanted byte 1F takes any id byte whose high digit is 1.
    return wanted == 0xF || wanted == have;
}
} // namespace

Bus::Bus(std::vector<Meter> meters, Faults faults, bool gatewayTexts)
    : meters_(std::move(meters)), faults_(std::move(faults)), gatewayTexts_(gatewayTexts)
{
}

// The pointers lead into meters_, so they hold only while that vector is not resized. Addresses
// 251, 252 and 255 find no meter; linkFrame turns a broadcast into 254 where it needs them all.
std::vector<Meter*> Bus::addressed(uint8_t address)
{
    std::vector<Meter*> out;
    for (Meter& m : meters_)
        if ((address <= kLastPrimary && m.primary == address) || (address == kSelected && m.selected) || address == kAllAnswer)
            out.push_back(&m);
    return out;
}

// Every meter takes a selection: matching ones are selected, the others let go of an earlier one.
bool Bus::select(const QByteArray& r)
{
    // Seven bytes up to CI, eight of secondary address, checksum and 16. The address lies at 7 to
    // 14: four id bytes, two of manufacturer, version, medium. True means the frame was well
    // formed, even if no meter matched.
    if (r.size() != 17) return false;
    for (Meter& m : meters_) {
        bool match = true;
        for (size_t i = 0; i < 4; ++i) {
            const uint8_t want = uint8_t(r[7 + qsizetype(i)]);
            match = match && nibbleMatches(want >> 4, m.id[i] >> 4) && nibbleMatches(want & 0xF, m.id[i] & 0xF);
        }
        const auto byteMatches = [&](qsizetype at, uint8_t have) { return uint8_t(r[at]) == 0xFF || uint8_t(r[at]) == have; };
        match = match && byteMatches(11, m.manufacturer[0]) && byteMatches(12, m.manufacturer[1])
                && byteMatches(13, m.version) && byteMatches(14, m.medium);
        m.selected = match;
    }
    return true;
}

std::optional<Answer> Bus::answerOf(std::vector<Meter*> answering, std::optional<uint8_t> reqUd2, bool broadcast)
{
    const bool longFrame = reqUd2.has_value();
    if (answering.empty()) {
        if (!gatewayTexts_) return std::nullopt;
        if (broadcast && faults_.broadcastMs >= 0) return Answer{mbus::gateway::NoSlave, faults_.broadcastMs};
        // Lateness of the meters holds up NO_SLAVE only when the faults concern every address.
        // With lateMs 500 and noSlaveMs 200 it leaves after 500 ms, but after 200 once addresses
        // are listed.
        return Answer{mbus::gateway::NoSlave, faults_.addresses.empty() ? std::max(faults_.lateMs, faults_.noSlaveMs) : faults_.noSlaveMs};
    }
    std::vector<QByteArray> answers;
    bool spoiled = false;
    for (Meter* m : answering) {
        const bool faulty = faults_.addresses.empty() || faults_.addresses.count(m->primary);
        // One faulty meter makes the whole joint answer late, even if it is itself not heard.
        spoiled = spoiled || faulty;
        QByteArray a = longFrame ? m->telegramFor(*reqUd2) : kAck;
        if (longFrame && faulty) {
            // The checksum is changed before the cut, because afterwards the last byte but one
            // would be a different byte. Padding comes last and fills a cut telegram up to
            // kOversize too.
            if (faults_.badChecksum) a[a.size() - 2] = char(uint8_t(a[a.size() - 2]) + 1);
            if (faults_.truncateTo >= 0) a.truncate(faults_.truncateTo);
            if (faults_.oversize) a.append(QByteArray(kOversize - a.size(), char(0x2F)));
        }
        if (!unheard || !unheard(*m)) answers.push_back(a);
    }
    // The call goes no deeper than this, as an empty list returns at the top.
    if (answers.empty()) return answerOf({}, reqUd2, broadcast);  // none heard: as if nobody answered
    // Acks of several meters follow one another closely enough to be read as two bytes.
    const QByteArray bytes = !longFrame && answers.size() > 1 ? QByteArray(2, char(0xE5)) : collision(answers);
    // With lateMs 300 and telegramMs 100 a spoiled telegram leaves after 400 ms and a spoiled ACK
    // after 300.
    return Answer{bytes, (spoiled ? faults_.lateMs : 0) + (longFrame ? faults_.telegramMs : 0)};
}

std::optional<Answer> Bus::linkFrame(const QByteArray& r)
{
    const Request q = parse(r);
    if (!q.valid || faults_.silent || (faults_.quietBroadcast && q.a == kBroadcast)) return std::nullopt;
    const bool broadcast = q.a == kBroadcast;
    if (!q.isLong && q.c == kSndNke) {
        // Every meter it reaches starts its telegrams again; no meter answers a broadcast.
        for (Meter* m : addressed(broadcast ? kAllAnswer : q.a)) m->reset();
        // Collected before the selection is cleared below: a SND_NKE to 253 must still find the
        // selected meters for their ACK.
        const std::vector<Meter*> reached = broadcast ? std::vector<Meter*>{} : addressed(q.a);
        if (broadcast || q.a == kSelected) {
            for (Meter& m : meters_) m.selected = false;
        }
        return answerOf(reached, std::nullopt, broadcast);
    }
    // The mask ignores bits 10 and 20, so 4B, 5B, 6B and 7B all count as REQ_UD2. The full C field
    // is passed on, since the meter needs the frame count bit.
    if (!q.isLong && (q.c & 0xCF) == 0x4B) return answerOf(broadcast ? std::vector<Meter*>{} : addressed(q.a), q.c, broadcast);
    // select() stands last because it changes the meters: it runs only for a selection frame sent
    // to 253.
    if (q.isLong && q.ci == kCiSelect && q.a == kSelected && select(r)) return answerOf(addressed(kSelected), std::nullopt, false);
    if (q.isLong && q.ci == kCiAppReset) return answerOf(broadcast ? std::vector<Meter*>{} : addressed(q.a), std::nullopt, broadcast);
    // Other valid frames get silence, not even NO_SLAVE.
    return std::nullopt;
}

std::optional<Answer> Analyzer::datagram(const QByteArray& r)
{
    using namespace mbus::gateway;
    if (silent_) return std::nullopt;
    if (r == EnableAnalyzer) {
        enabled_ = true;
        return Answer{AnalyzerEnabled};
    }
    if (r == DisableAnalyzer) {
        enabled_ = false;
        return Answer{AnalyzerDisabled};
    }
    // "Velmor_S_M:", the baud rate in four bytes, ",", the parity code 0..2.
    if (r.size() == 17 && r.startsWith("Velmor_S_M:") && r[15] == ',' && uint8_t(r[16]) <= 2) return Answer{SettingsDone};
    // The commands above are answered in either mode; only link frames depend on it.
    if (!enabled_) return std::nullopt;
    return bus_.linkFrame(r);
}

std::vector<QByteArray> FrameCutter::feed(const QByteArray& bytes)
{
    // A frame may arrive in pieces: what is incomplete stays in the buffer for the next call.
    buffer_ += bytes;
    std::vector<QByteArray> frames;
    while (!buffer_.isEmpty()) {
        const uint8_t b0 = uint8_t(buffer_[0]);
        // Remains 0 when 68 has come without its L byte, which means waiting for more.
        qsizetype length = 0;
        if (b0 == 0x10) length = 5;
        else if (b0 == 0x68 && buffer_.size() >= 2) length = uint8_t(buffer_[1]) + 6;
        else if (b0 != 0x68) {
            buffer_.remove(0, 1);
            continue;
        }
        // An L of 1F waits for 31 + 6 = 37 bytes. Nothing else is checked here, so a frame with a
        // wrong checksum is handed out as well.
        if (length == 0 || buffer_.size() < length) break;
        frames.push_back(buffer_.left(length));
        buffer_.remove(0, length);
    }
    return frames;
}

} // namespace mbussim
