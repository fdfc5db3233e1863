#include "platform/host_address.h"

#include <arpa/inet.h>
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

} // namespace platform
