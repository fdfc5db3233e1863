#include "compiler/device_ping.h"

#include "common/text.h"

namespace compiler {

bool Valid_IP(const QString& ip, QStringList* parts)
{
    const QStringList split = ip.split(u'.');
    if (split.size() != 4) return false;
    QStringList out;
    for (const QString& raw : split) {
        const QString part = common::trim(raw);
        if (part.isEmpty() || part.size() > 3) return false;
        for (QChar ch : part)
            if (ch < u'0' || ch > u'9') return false;
        if (part.toInt() > 255) return false;
        out << part;
    }
    if (parts) *parts = out;
    return true;
}

PingResult runPing(platform::Pinger& pinger, const QString& host, const std::function<qint64()>& now,
                   const std::function<void()>& between)
{
    static const QByteArray kPayload("abcdefghijklmnopqrstuvwa");
    const qint64 start = now();
    int replies = 0;
    bool lastAnswered = false;
    do {
        const platform::EchoResult r = pinger.echo(host, kPayload, kEchoTimeoutMs);
        if (r.status == platform::EchoStatus::Error) return {PingOutcome::Error, r.error};
        lastAnswered = r.status == platform::EchoStatus::Reply && r.bytes > 0;
        if (lastAnswered) ++replies;
        if (between) between();
    } while (replies < kRepliesWanted && now() - start <= kPingBoundMs);
    return {lastAnswered ? PingOutcome::Found : PingOutcome::NotFound, {}};
}

} // namespace compiler
