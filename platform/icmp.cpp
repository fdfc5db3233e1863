/*
 * Sends one ICMP echo request over IPv4 and blocks until a matching reply or the deadline. The
 * host is resolved first, then a socket is opened, and its kind steers the rest: a raw socket's
 * replies carry an IP header and are matched here by sender and identifier, while an unprivileged
 * one delivers bare ICMP messages. Failures before the wait give Error with a text; a wait that
 * runs out leaves the result's initial NoReply.
 */
#include "platform/icmp.h"

#include "platform/host_address.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;
constexpr size_t kHeader = 8;

// Owns the descriptor, so each return from echo closes it; a copy would close it twice.
struct Socket {
    int fd = -1;
    bool raw = false;
    ~Socket()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Ones' complement sum of big-endian 16-bit words, an odd last byte counting as the high half.
// Words 0x0800 and 0x1234 add up to 0x1A34, which gives 0xE5CB.
uint16_t internetChecksum(const std::vector<uint8_t>& data)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < data.size(); i += 2) sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (data.size() % 2) sum += uint32_t(data.back()) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The unprivileged kind needs net.ipv4.ping_group_range to admit the user; the raw kind needs CAP_NET_RAW.
bool openSocket(Socket& s, QString& error)
{
    s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s.fd >= 0) return true;
    // Kept because the second socket call may overwrite errno, and the message reports both
    // reasons.
    const int dgramErrno = errno;
    s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s.fd >= 0) {
        s.raw = true;
        return true;
    }
    error = QStringLiteral("ICMP is not allowed for this user: no unprivileged ICMP socket (%1; see "
                           "net.ipv4.ping_group_range) and no raw socket (%2; needs CAP_NET_RAW)")
                .arg(QString::fromLocal8Bit(std::strerror(dgramErrno)), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// An address read as every other part of the program reads one, else a host name.
bool resolve(const QString& host, sockaddr_in& out, QString& error)
{
    QString reason;
    const std::optional<QString> address = resolveIpv4(host, &reason);
    if (!address) {
        error = QStringLiteral("%1: %2").arg(host, reason);
        return false;
    }
    out.sin_family = AF_INET;
    return ::inet_pton(AF_INET, address->toLatin1().constData(), &out.sin_addr) == 1;
}

uint16_t nextIdentifier()
{
    static uint16_t counter = 0;
    // The shift binds before the XOR: process id 0x1234 with counter 1 gives 0x1334. Only the
    // counter's low byte counts, so values repeat after 256 calls.
    return uint16_t((::getpid() & 0xFFFF) ^ ++counter << 8);
}
} // namespace

EchoResult IcmpPinger::echo(const QString& host, const QByteArray& payload, int timeoutMs)
{
    EchoResult result;
    sockaddr_in target{};
    Socket s;
    if (!resolve(host, target, result.error) || !openSocket(s, result.error)) {
        result.status = EchoStatus::Error;
        return result;
    }
    // On the unprivileged kind the kernel puts its own identifier and filters the replies for us.
    const uint16_t id = nextIdentifier();
    std::vector<uint8_t> packet(kHeader + size_t(payload.size()), 0);
    packet[0] = kEchoRequest;
    packet[4] = uint8_t(id >> 8);
    packet[5] = uint8_t(id);
    std::memcpy(packet.data() + kHeader, payload.constData(), size_t(payload.size()));
    // Summed while the checksum bytes are still zero; the header and payload must be final by
    // here.
    const uint16_t sum = internetChecksum(packet);
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);
    if (::sendto(s.fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) < 0) {
        result.status = EchoStatus::Error;
        result.error = systemError("sendto");
        return result;
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<uint8_t> buf(65536);
    for (;;) {
        // Recomputed on each pass, so unrelated packets don't extend the wait.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) return result;
        pollfd p{s.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return result;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(s.fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) continue;
        size_t off = 0;
        if (s.raw) {
            // A raw socket hands over the IP header and every ICMP message, our own request on loopback too.
            if (n < 20) continue;
            // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20, where the ICMP header
            // starts.
            off = size_t(buf[0] & 0x0F) * 4;
            if (from.sin_addr.s_addr != target.sin_addr.s_addr) continue;
        }
        if (size_t(n) < off + kHeader || buf[off] != kEchoReply) continue;
        if (s.raw && (buf[off + 4] != uint8_t(id >> 8) || buf[off + 5] != uint8_t(id))) continue;
        result.status = EchoStatus::Reply;
        // A raw read of 60 bytes with a 20-byte IP header leaves 60 - 20 - 8 = 32.
        result.bytes = int(size_t(n) - off - kHeader);
        return result;
    }
}

} // namespace platform
