/*
 * Reads IPv4 and IPv6 texts into bytes, compares two of them, and turns a host text into a dotted
 * IPv4 address. The lenient decimal reader comes first when a host is resolved, and the system's
 * resolver is asked only about a text that is no number in any form. Comparing takes another path,
 * through the system's own strict parser, and never looks a name up. No state is kept between
 * calls.
 */
#include "platform/host_address.h"

#include "common/text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <cstring>

namespace platform {

namespace {
// A part read as a decimal integer (optional sign) of 0 to 255; none for anything else.
std::optional<uint8_t> decimalByte(QStringView part)
{
    const bool negative = part.startsWith(u'-');
    if (negative || part.startsWith(u'+')) part = part.mid(1);
    if (part.isEmpty()) return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9') return std::nullopt;
        // The cap keeps a long run of digits from overflowing the int: once at 1000 the value
        // stays there, still above 255 and so refused.
        value = std::min(value * 10 + (c.unicode() - u'0'), 1000);
    }
    // "-0" passes as 0, while "-1" is refused.
    if (value > 255 || (negative && value != 0)) return std::nullopt;
    return uint8_t(value);
}
} // namespace

std::optional<Ipv4Text> readIpv4(QStringView text)
{
    // Three parts each end at a "."; the fourth is the rest, dots and all.
    Ipv4Text ip;
    QString rest = common::trim(text);
    for (int i = 0; i < 3; ++i) {
        const qsizetype dot = rest.indexOf(u'.');
        if (dot < 0) return std::nullopt;
        ip.parts << common::trim(QStringView(rest).left(dot));
        rest = common::trim(QStringView(rest).mid(dot + 1));
    }
    // "1.2.3.4.5" leaves "4.5" here, which decimalByte refuses at its dot.
    ip.parts << rest;
    for (int i = 0; i < 4; ++i) {
        const std::optional<uint8_t> byte = decimalByte(ip.parts[i]);
        if (!byte) return std::nullopt;
        ip.bytes[size_t(i)] = *byte;
    }
    return ip;
}

std::optional<QString> dottedIpv4(QStringView text)
{
    const std::optional<Ipv4Text> ip = readIpv4(text);
    if (!ip) return std::nullopt;
    const auto& b = ip->bytes;
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

std::optional<HostAddress> hostAddress(const QString& text)
{
    const QByteArray t = text.toLatin1();
    HostAddress a{};
    in_addr v4;
    if (::inet_pton(AF_INET, t.constData(), &v4) == 1) {
        a[10] = a[11] = 0xff;
        std::memcpy(a.data() + 12, &v4, 4);
        return a;
    }
    if (::inet_pton(AF_INET6, t.constData(), a.data()) == 1) return a;
    return std::nullopt;
}

bool sameHost(const QString& a, const QString& b)
{
    // Most often the very same text the transport keeps for its last peer.
    if ((a.constData() == b.constData() && a.size() == b.size()) || a == b) return true;
    // Two host names spelled differently end up unequal here, since neither parses as an address.
    const auto ha = hostAddress(a), hb = hostAddress(b);
    return ha && hb && *ha == *hb;
}

namespace {
std::optional<QString> lookUp(const QByteArray& host, int flags, int* status)
{
    addrinfo hints{};
    // IPv4 only: the cast to sockaddr_in below relies on it.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    *status = ::getaddrinfo(host.constData(), nullptr, &hints, &found);
    if (*status != 0) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return QString::fromLatin1(text);
}
} // namespace

std::optional<QString> resolveIpv4(const QString& host, QString* error)
{
    if (auto dotted = dottedIpv4(host)) return dotted;
    const QByteArray name = host.toUtf8();
    in_addr systemsOwn;
    // Must follow the decimal reading: "127.1" arrives here and is refused, where the resolver
    // would take it as 127.0.0.1.
    if (::inet_aton(name.constData(), &systemsOwn) != 0) {
        if (error) *error = QStringLiteral("not an IPv4 address of four decimal numbers from 0 to 255");
        return std::nullopt;
    }
    int status = EAI_NONAME;
    // The resolver would stop at a null character and look up only the text before it, so such a
    // host keeps the EAI_NONAME set above.
    if (!host.contains(QChar(u'\0'))) {
        if (auto named = lookUp(name, 0, &status)) return named;
    }
    if (error) *error = QString::fromLocal8Bit(::gai_strerror(status));
    return std::nullopt;
}

} // namespace platform
