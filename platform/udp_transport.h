#pragma once
// The UDP side of a host: one socket on an ephemeral port sends and receives, and fixed local ports
// (such as a boot loader's 2007) are bound beside it, shared with other programs, for replies sent there.
#include "platform/engine_host.h"

#include <netinet/in.h>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

class UdpTransport : public Link {
public:
    explicit UdpTransport(std::vector<uint16_t> localPorts = {});
    ~UdpTransport() override;
    bool open(Receiver receiver) override;
    void close() override;
    void send(const Endpoint& to, const QByteArray& data) override;

private:
    struct Socket {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
    };
    void readPending(int fd);

    std::vector<uint16_t> localPorts_;
    Receiver receiver_;
    std::vector<Socket> sockets_;  // the first one sends
    // Plain sockets: a round trip costs a send and a receive call, without per-datagram objects.
    // The last peer's address and text are kept, so neither is converted again for every datagram.
    QString sendHostText_;
    sockaddr_in sendHost_{};
    bool sendHostValid_ = false;
    sockaddr_in senderAddress_{};
    Endpoint sender_;
    QByteArray buffer_;
    bool sent_ = false;
};

} // namespace platform
