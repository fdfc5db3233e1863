#pragma once
// The simulators' UDP sockets: on a loopback address only, never on a real network.
#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace tools {

enum class Bind {
    Exclusive,  // refused while any socket holds the port, on this address or on every address
    Shared,     // beside every socket that shares the port, on this address too
    // The port on this address alone, beside the sockets that share it on every address (a program's
    // local port bound on every address cannot stop it); refused while another socket holds it on this address.
    Own,
};

// The IPv4 UDP sockets of this machine bound to exactly `address`:`port`, as the kernel lists them;
// -1 when the list cannot be read.
inline int udpSocketsOn(in_addr address, uint16_t port)
{
    FILE* f = std::fopen("/proc/net/udp", "re");
    if (!f) return -1;
    char line[512];
    int count = 0;
    if (!std::fgets(line, sizeof line, f)) count = -1;  // the heading
    unsigned slot, local, localPort;
    while (count >= 0 && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, " %u: %8X:%4X", &slot, &local, &localPort) == 3 && local == address.s_addr &&
            localPort == port)
            ++count;
    std::fclose(f);
    return count;
}

// A socket bound to `address`:`port` (0: any free port, written back), or -1 with the reason in `error`.
inline int bindLoopback(const QByteArray& address, uint16_t& port, Bind bind, bool nonBlocking, std::string& error)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.constData(), &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127) {
        error = address.toStdString() + " is not a loopback address (127.0.0.0/8)";
        return -1;
    }
    const auto refuse = [&](const char* reason) {
        error = "cannot bind " + address.toStdString() + ':' + std::to_string(port) + ": " + reason;
        return -1;
    };
    // A free port the system picks must be no other socket's: a socket bound shared could be given a
    // port that others share already. It is bound alone, and shared (when asked) once it holds the port.
    const bool picked = port == 0;
    if (bind == Bind::Own && picked) bind = Bind::Exclusive;
    // Sharing would also let this socket in beside another on this very address, which would then
    // take some of its datagrams: the list of sockets tells, before and after.
    if (bind == Bind::Own && udpSocketsOn(a.sin_addr, port) > 0) return refuse(std::strerror(EADDRINUSE));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    const int on = 1;
    if (fd >= 0 && bind != Bind::Exclusive && !picked) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (bind == Bind::Shared && picked && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)) {
        const int e = errno;
        if (fd >= 0) ::close(fd);
        return refuse(std::strerror(e));
    }
    // Of two bound at once, one at least sees the other here and gives way.
    if (bind == Bind::Own && udpSocketsOn(a.sin_addr, port) > 1) {
        ::close(fd);
        return refuse("another socket is bound there");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace tools
