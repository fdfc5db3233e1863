/*
 * Checks the form of an address and pings a host, taking the clock and the pinger from the caller.
 */
#include "compiler/device_ping.h"

#include "platform/host_address.h"

namespace compiler {

bool Valid_IP(const QString& ip, QStringList* parts)
{
    const std::optional<platform::Ipv4Text> read = platform::readIpv4(ip);
    if (read && parts) *parts = read->parts;
    return read.has_value();
}

PingResult runPing(platform::Pinger& pinger, const QString& host, const std::function<qint64()>& now,
                   const std::function<void()>& between)
{
    static const QByteArray kPayload("abcdefghijklmnopqrstuvwa");
    const qint64 start = now();
    int replies = 0;
    bool lastAnswered = false;
    // At least one request goes out, and the bound is tested between requests, so the last one can
    // end after it.
    do {
        const platform::EchoResult r = pinger.echo(host, kPayload, kEchoTimeoutMs);
        // An error returns before `between` runs.
        if (r.status == platform::EchoStatus::Error) return {PingOutcome::Error, r.error};
        lastAnswered = r.status == platform::EchoStatus::Reply && r.bytes > 0;
        if (lastAnswered) ++replies;
        if (between) between();
    } while (replies < kRepliesWanted && now() - start <= kPingBoundMs);
    // One early reply followed by silence until the bound gives NotFound.
    return {lastAnswered ? PingOutcome::Found : PingOutcome::NotFound, {}};
}

} // namespace compiler
