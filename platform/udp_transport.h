#pragma once
// The UDP side of a host: one socket on an ephemeral port sends and receives, and fixed local ports
// (such as a boot loader's 2007) are bound beside it, shared with other programs, for replies sent there.
#include "platform/engine_host.h"

#include <QHostAddress>
#include <memory>
#include <vector>

class QUdpSocket;

namespace platform {

class UdpTransport : public Link {
public:
    explicit UdpTransport(std::vector<uint16_t> localPorts = {});
    ~UdpTransport() override;
    bool open(Receiver receiver) override;
    void close() override;
    void send(const Endpoint& to, const QByteArray& data) override;

private:
    void readPending(QUdpSocket* socket);

    std::vector<uint16_t> localPorts_;
    Receiver receiver_;
    std::vector<std::unique_ptr<QUdpSocket>> sockets_;  // the first one sends
    // The last peer's address and text, so neither is converted again for every datagram.
    QString sendHostText_;
    QHostAddress sendHost_;
    QHostAddress senderAddress_;
    Endpoint sender_;
};

} // namespace platform
