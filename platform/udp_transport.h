#pragma once
// The UDP side of a host: one socket on an ephemeral port sends and receives, and fixed local ports
// (such as a boot loader's 2007) are bound beside it, shared with other programs, for replies sent there.
// A peer that answers only to a fixed port of ours is sent to from the first local port instead.
#include "platform/engine_host.h"

#include <netinet/in.h>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

class UdpTransport : public Link {
public:
    enum class SendFrom { OwnPort, FirstLocalPort };
    explicit UdpTransport(std::vector<uint16_t> localPorts = {}, SendFrom from = SendFrom::OwnPort);
    ~UdpTransport() override;
    bool open(Receiver receiver) override;
    void close() override;
    void send(const Endpoint& to, const QByteArray& data) override;
    // The port the sending socket is bound to; 0 while closed.
    uint16_t sendingPort() const;
    // The system's error number of the last open or send that failed; 0 after one that went well.
    int lastError() const { return lastError_; }

private:
    struct Socket {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
    };
    void readPending(int fd);
    void closeSockets(bool later);

    std::vector<uint16_t> localPorts_;
    SendFrom sendFrom_;
    int lastError_ = 0;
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
