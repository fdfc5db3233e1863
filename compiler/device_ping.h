#pragma once
// The update dialog's device check: the address form it accepts and the ping that must answer first.
#include "platform/icmp.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace compiler {

// A dotted IPv4 address as `platform::readIpv4` reads one. `parts` receives the four trimmed texts
// when it is valid.
bool Valid_IP(const QString& ip, QStringList* parts = nullptr);

enum class PingOutcome { Found, NotFound, Error };

struct PingResult {
    PingOutcome outcome = PingOutcome::NotFound;
    QString error;
};

inline constexpr int kEchoTimeoutMs = 400;
inline constexpr int kPingBoundMs = 10000;
inline constexpr int kRepliesWanted = 2;

// Echo requests until two replies or 10 s; the outcome is that of the last request. `now` gives
// milliseconds; `between` runs after every request (the dialog repaints there).
PingResult runPing(platform::Pinger& pinger, const QString& host, const std::function<qint64()>& now,
                   const std::function<void()>& between = {});

} // namespace compiler
