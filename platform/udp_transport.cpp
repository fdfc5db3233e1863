#include "platform/udp_transport.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr size_t kReceiveBuffer = 8192;  // a longer datagram is cut to this
// A request sent while a datagram was handled is often answered within microseconds: the sending
// socket waits this long for the answer in its receive call, so that a round trip costs a send and a
// receive, not a pass of the event loop and a poll.
constexpr suseconds_t kLingerUs = 300;

// An IPv4 UDP socket bound to `port` on every local address; -1 when the binding cannot be made.
int boundSocket(uint16_t port, bool shared)
{
    // The sending socket blocks for the linger at most; a receive there returns at once when the
    // notifier has seen a datagram.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | (shared ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    const int on = 1;
    // A port the system picks is bound alone first: bound shared, it could be given a port another
    // program shares already, whose datagrams it would then take.
    if (shared && port != 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const timeval linger{0, kLingerUs};
    if (!shared) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &linger, sizeof linger);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (shared && port == 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
} // namespace

UdpTransport::UdpTransport(std::vector<uint16_t> localPorts, SendFrom from)
    : localPorts_(std::move(localPorts)), sendFrom_(from)
{
}

UdpTransport::~UdpTransport()
{
    // Never within a notification of its own: the notifiers go now. Left for later, they would be
    // lost when the destruction comes as the worker's thread ends, after its last deferred deletions.
    closeSockets(false);
}

bool UdpTransport::open(Receiver receiver)
{
    receiver_ = std::move(receiver);
    buffer_.reserve(qsizetype(kReceiveBuffer));
    const bool fromLocal = sendFrom_ == SendFrom::FirstLocalPort && !localPorts_.empty();
    std::vector<int> fds;
    if (!fromLocal) fds.push_back(boundSocket(0, false));
    for (uint16_t port : localPorts_) {
        if (!fds.empty() && fds.back() < 0) break;
        fds.push_back(boundSocket(port, true));
    }
    if (fds.back() < 0) {
        lastError_ = errno;
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        return false;
    }
    lastError_ = 0;
    for (int fd : fds) {
        auto* n = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read);
        QObject::connect(n, &QSocketNotifier::activated, n, [this, fd] { readPending(fd); });
        sockets_.push_back({fd, n});
    }
    return true;
}

void UdpTransport::close()
{
    // Often called from a socket's own notification: the notifiers go once the handler has returned.
    closeSockets(true);
}

void UdpTransport::closeSockets(bool later)
{
    for (Socket& s : sockets_) {
        s.notifier->setEnabled(false);
        s.notifier->disconnect();
        if (later) s.notifier->deleteLater();
        else delete s.notifier;
        ::close(s.fd);
    }
    sockets_.clear();
}

void UdpTransport::send(const Endpoint& to, const QByteArray& data)
{
    if (sockets_.empty()) return;
    // The same text as last time is not compared, let alone converted, again.
    const bool same = to.address.constData() == sendHostText_.constData() && to.address.size() == sendHostText_.size();
    if (!same && to.address != sendHostText_) {
        sendHostText_ = to.address;
        sendHost_ = {};
        sendHost_.sin_family = AF_INET;
        sendHostValid_ = ::inet_pton(AF_INET, to.address.toLatin1().constData(), &sendHost_.sin_addr) == 1;
    }
    if (!sendHostValid_) {
        lastError_ = EDESTADDRREQ;
        return;
    }
    sendHost_.sin_port = htons(to.port);
    const ssize_t n = ::sendto(sockets_.front().fd, data.constData(), size_t(data.size()), 0,
                               reinterpret_cast<const sockaddr*>(&sendHost_), sizeof sendHost_);
    lastError_ = n < 0 ? errno : 0;
    sent_ = true;
}

uint16_t UdpTransport::sendingPort() const
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (sockets_.empty() || ::getsockname(sockets_.front().fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
    return ntohs(a.sin_port);
}

void UdpTransport::readPending(int fd)
{
    // One datagram per notification (the notifier fires again while more are queued), and then, when
    // its handling sent a request, its answer is waited for briefly here; the handler may close the
    // link meanwhile.
    while (!sockets_.empty()) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // Received into the kept buffer: a handler that keeps the datagram makes the next one detach.
        buffer_.resize(qsizetype(kReceiveBuffer));
        const ssize_t n = ::recvfrom(fd, buffer_.data(), kReceiveBuffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (from.sin_addr.s_addr != senderAddress_.sin_addr.s_addr || sender_.address.isEmpty()) {
            senderAddress_ = from;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            sender_.address = QString::fromLatin1(text);
        }
        // Where the last request went, the answer's sender is that very text (an address that reads
        // as one has one dotted form): the engine then pairs the two without comparing texts.
        if (sendHostValid_ && from.sin_addr.s_addr == sendHost_.sin_addr.s_addr
            && sender_.address.constData() != sendHostText_.constData())
            sender_.address = sendHostText_;
        sender_.port = ntohs(from.sin_port);
        sent_ = false;
        buffer_.resize(qsizetype(n));
        receiver_(sender_, buffer_);
        if (sockets_.empty() || !sent_) return;
        fd = sockets_.front().fd;  // the answer to what was sent comes to the sending socket
    }
}

} // namespace platform
