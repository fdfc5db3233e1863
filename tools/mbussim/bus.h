#pragma once
// The wired M-Bus behind the simulated gateway: the meters answer the link frames addressed to them
// (SND_NKE, REQ_UD2 with the frame count bit, application reset, secondary selection with wildcards), answers of several
// meters at once run into one another, and the faults asked for spoil the meters' answers.
#include "tools/mbussim/meters.h"

#include <functional>
#include <optional>
#include <set>

namespace mbussim {

struct Faults {
    bool silent = false;       // nothing answers, not even the gateway
    int lateMs = 0;            // the meters' answers leave this much later
    int noSlaveMs = 0;         // the gateway tells NO_SLAVE this long after the request
    int broadcastMs = -1;      // and this long after a request to every meter (address 255); -1: as any other
    int telegramMs = 0;        // a telegram takes this long on the line (an ACK none)
    bool quietBroadcast = false;  // the gateway says nothing to a request to every meter (address 255)
    bool badChecksum = false;  // RSP_UD with its checksum off by one
    int truncateTo = -1;       // RSP_UD cut to this many bytes
    bool oversize = false;     // RSP_UD padded into a datagram longer than any answer may be
    std::set<int> addresses;   // the primary addresses whose answers the faults spoil; empty: every one
};

inline constexpr int kOversize = 2100;

struct Answer {
    QByteArray bytes;
    int delayMs = 0;
};

class Bus {
public:
    // `gatewayTexts`: the gateway tells "NO_SLAVE" when no meter answered (not on a plain serial line).
    Bus(std::vector<Meter> meters, Faults faults, bool gatewayTexts);
    std::optional<Answer> linkFrame(const QByteArray& request);
    const std::vector<Meter>& meters() const { return meters_; }
    // A meter for which this says so answers (its frame count moves on) without being heard on the line.
    std::function<bool(const Meter&)> unheard;

private:
    // `reqUd2`: the C field of the REQ_UD2 answered with telegrams, none for an answer by ACK.
    std::optional<Answer> answerOf(std::vector<Meter*> answering, std::optional<uint8_t> reqUd2, bool broadcast);
    std::vector<Meter*> addressed(uint8_t address);
    bool select(const QByteArray& request);

    std::vector<Meter> meters_;
    Faults faults_;
    bool gatewayTexts_;
};

// The converter in analyzer mode: its own text commands, and link frames passed to the bus while the
// analyzer mode is on.
class Analyzer {
public:
    Analyzer(Bus& bus, const Faults& faults) : bus_(bus), silent_(faults.silent) {}
    std::optional<Answer> datagram(const QByteArray& request);

private:
    Bus& bus_;
    bool silent_;
    bool enabled_ = false;
};

// Cuts what arrives on a serial line into the link frames it holds: short frames of five bytes, long
// frames of their L field plus six; other bytes are line noise.
class FrameCutter {
public:
    std::vector<QByteArray> feed(const QByteArray& bytes);

private:
    QByteArray buffer_;
};

} // namespace mbussim
