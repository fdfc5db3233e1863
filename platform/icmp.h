#pragma once
// ICMP echo ("ping") on Linux sockets: an unprivileged ICMP socket where the system allows it, else a raw one.
#include <QByteArray>
#include <QString>

namespace platform {

enum class EchoStatus {
    Reply,    // an echo reply came back
    NoReply,  // nothing within the time-out
    Error,    // the host is unknown or no ICMP socket may be opened
};

struct EchoResult {
    EchoStatus status = EchoStatus::NoReply;
    int bytes = 0;  // payload bytes of the reply
    QString error;
};

// One echo request, blocking until its reply or the time-out.
class Pinger {
public:
    virtual ~Pinger() = default;
    virtual EchoResult echo(const QString& host, const QByteArray& payload, int timeoutMs) = 0;
};

class IcmpPinger : public Pinger {
public:
    EchoResult echo(const QString& host, const QByteArray& payload, int timeoutMs) override;
};

} // namespace platform
