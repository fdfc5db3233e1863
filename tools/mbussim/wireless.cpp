/*
 * Runs the gateway's radio side on one UDP socket in a single thread. Each datagram goes to the
 * RadioGateway; its answer, if there is one, returns to the sender, who also becomes the receiver
 * of the telegrams. While the gateway forwards, each round sends one telegram per meter.
 */
#include "tools/mbussim/wireless.h"

#include "tools/mbussim/loopback.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace mbussim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCannotOpen = 3;

} // namespace

int runWireless(const WirelessOptions& o, volatile const int& stop)
{
    RadioGateway gateway(o.module);
    uint16_t port = o.port;
    const int fd = bindLoopback(o.address, port, true);
    if (fd < 0) return kCannotOpen;
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    std::printf("READY %s:%u\n", o.address.constData(), port);
    std::fflush(stdout);

    const auto send = [&](const QByteArray& bytes, const sockaddr_in& to) {
        ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    std::optional<sockaddr_in> listener;  // whoever set the module up hears its telegrams
    // One number serves all meters of a round. It is raised before sending, so the first round
    // carries 1, and 255 is followed by 0.
    uint8_t access = 0;
    std::vector<char> buf(65536);
    const auto end = Clock::now() + std::chrono::milliseconds(o.lifetimeMs);
    auto nextRound = Clock::now();
    while (!stop) {
        const auto now = Clock::now();
        if (now >= end) break;
        if (listener && gateway.forwarding() && now >= nextRound) {
            ++access;
            for (const RadioMeter& m : o.meters) send(radioTelegram(m, access, o.module), *listener);
            nextRound = now + std::chrono::milliseconds(o.intervalMs);
        }
        // nextRound counts only while forwarding. During set-up it may lie in the past, and the
        // loop would spin without waiting.
        const auto until = std::min({end, now + std::chrono::milliseconds(200), gateway.forwarding() ? nextRound : end});
        // The floor matters because epoll_wait takes -1 as no time limit.
        const auto waitMs = std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
        if (::epoll_wait(ep, &ev, 1, int(waitMs)) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (got <= 0) continue;
        const bool wasForwarding = gateway.forwarding();
        if (const auto a = gateway.answer(QByteArray(buf.data(), qsizetype(got)))) send(*a, from);
        listener = from;
        // Forwarding has just begun, so the first round is due now, not after the rest of an old
        // interval.
        if (!wasForwarding && gateway.forwarding()) nextRound = Clock::now();
    }
    ::close(ep);
    ::close(fd);
    return 0;
}

} // namespace mbussim
