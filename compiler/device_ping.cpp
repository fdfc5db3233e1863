#include "compiler/device_ping.h"

#include "common/text.h"

#include <algorithm>

namespace compiler {

namespace {
// Whether a part reads as a decimal integer (optional sign) of 0..255; a text that is no number reads
// as 1000, which is outside.
bool isByte(QStringView part)
{
    const bool negative = part.startsWith(u'-');
    if (negative || part.startsWith(u'+')) part = part.mid(1);
    if (part.isEmpty()) return false;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9') return false;
        value = std::min(value * 10 + (c.unicode() - u'0'), 1000);
    }
    return value <= 255 && (!negative || value == 0);
}
} // namespace

bool Valid_IP(const QString& ip, QStringList* parts)
{
    // Three parts each end at a "."; the fourth is the rest, dots and all.
    QStringList out;
    QString rest = common::trim(ip);
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0) return false;
        out << common::trim(QStringView(rest).left(dot));
        rest = common::trim(QStringView(rest).mid(dot + 1));
    }
    out << rest;
    for (const QString& part : out)
        if (!isByte(part)) return false;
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
