#include "platform/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <cstring>

namespace platform {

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
    const auto ha = hostAddress(a), hb = hostAddress(b);
    return ha && hb && *ha == *hb;
}

namespace {
std::optional<QString> lookUp(const QByteArray& host, int flags, int* status)
{
    addrinfo hints{};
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
    int status = EAI_NONAME;
    if (!host.contains(QChar(u'\0'))) {
        if (auto numeric = lookUp(host.trimmed().toUtf8(), AI_NUMERICHOST, &status)) return numeric;
        if (auto named = lookUp(host.toUtf8(), 0, &status)) return named;
    }
    if (error) *error = QString::fromLocal8Bit(::gai_strerror(status));
    return std::nullopt;
}

} // namespace platform
