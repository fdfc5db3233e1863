#pragma once
// What an engine talks through and what it tells time by. A peer is a UDP host and port or a serial
// line; engines keep no socket or port of their own, so tests hand them a scripted transport and a
// fake clock.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstdint>

namespace platform {

struct Endpoint {
    enum class Kind { Udp, Serial };
    Kind kind = Kind::Udp;
    QString address;    // UDP: the host's address text; serial: the port's name or full path
    uint16_t port = 0;  // UDP only

    static Endpoint udp(QString host, uint16_t port) { return {Kind::Udp, std::move(host), port}; }
    static Endpoint serial(QString line) { return {Kind::Serial, std::move(line), 0}; }
    bool operator==(const Endpoint&) const = default;
};

class Transport {
public:
    virtual ~Transport() = default;
    virtual void send(const Endpoint& to, const QByteArray& data) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t nowMs() = 0;  // millisecond tick; wraps modulo 2^32
};

class SteadyClock : public Clock {
public:
    SteadyClock() { timer_.start(); }
    uint32_t nowMs() override { return uint32_t(timer_.elapsed()); }

private:
    QElapsedTimer timer_;
};

} // namespace platform
