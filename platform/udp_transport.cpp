#include "platform/udp_transport.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace platform {

namespace {
constexpr qint64 kReceiveBuffer = 8192;
} // namespace

UdpTransport::UdpTransport(std::vector<uint16_t> localPorts) : localPorts_(std::move(localPorts)) {}

UdpTransport::~UdpTransport() = default;

bool UdpTransport::open(Receiver receiver)
{
    receiver_ = std::move(receiver);
    const auto share = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    sockets_.push_back(std::make_unique<QUdpSocket>());
    bool open = sockets_.back()->bind(QHostAddress::AnyIPv4, 0);
    for (uint16_t port : localPorts_) {
        if (!open) break;
        sockets_.push_back(std::make_unique<QUdpSocket>());
        open = sockets_.back()->bind(QHostAddress::AnyIPv4, port, share);
    }
    if (!open) {
        sockets_.clear();
        return false;
    }
    for (const auto& s : sockets_)
        QObject::connect(s.get(), &QUdpSocket::readyRead, s.get(), [this, s = s.get()] { readPending(s); });
    return true;
}

void UdpTransport::close()
{
    // Often called from a socket's own readyRead: the sockets go once the handler has returned.
    for (auto& s : sockets_) {
        s->disconnect();
        s.release()->deleteLater();
    }
    sockets_.clear();
}

void UdpTransport::send(const Endpoint& to, const QByteArray& data)
{
    if (sockets_.empty()) return;
    if (to.address != sendHostText_) {
        sendHostText_ = to.address;
        sendHost_ = QHostAddress(to.address);
    }
    sockets_.front()->writeDatagram(data, sendHost_, to.port);
}

void UdpTransport::readPending(QUdpSocket* socket)
{
    // One datagram per notification: the notifier fires again while more are queued, and no
    // extra peek is spent per datagram.
    const QNetworkDatagram d = socket->receiveDatagram(kReceiveBuffer);
    if (!d.isValid()) return;
    if (d.senderAddress() != senderAddress_) {
        senderAddress_ = d.senderAddress();
        sender_.address = senderAddress_.toString();
    }
    sender_.port = uint16_t(d.senderPort());
    receiver_(sender_, d.data());
}

} // namespace platform
