/*
 * Serves the simulated bus from one thread and one descriptor, a UDP socket or a serial line. A
 * datagram goes to the Analyzer as it came; serial bytes pass through the FrameCutter first, and
 * the frames it yields go straight to the Bus. An answer without a delay is sent at once, while a
 * delayed one waits in a list sorted by due time that the loop empties before it waits for input
 * again.
 */
#include "tools/mbussim/wired.h"

#include "tools/mbussim/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace mbussim {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCannotOpen = 3;

// A delayed answer keeps its receiver's address, since other requests may come in before it is
// due.
struct Pending {
    Clock::time_point due;
    QByteArray bytes;
    sockaddr_in to;
};

// The line as the scan opens its end: 115200 baud, 8 data bits, no parity, 1 stop bit, raw.
int openLine(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) {
        std::fprintf(stderr, "mbussim: cannot open %s: %s\n", qPrintable(path), std::strerror(errno));
        return -1;
    }
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CLOCAL | CREAD;
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// The descriptor does not block, so a full buffer ends in EAGAIN; the loop sleeps 1 ms and goes on
// from the byte it reached. The limit of 1000 tries keeps an unread line from holding up the
// simulator for good; what is left is dropped.
void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    for (int tries = 0; done < bytes.size() && tries < 1000; ++tries) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) done += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        else ::usleep(1000);
    }
}

} // namespace

int runWired(const WiredOptions& o, volatile const int& stop)
{
    const bool serial = !o.serial.isEmpty();
    Bus bus(o.meters, o.faults, !serial);
    Analyzer analyzer(bus, o.faults);
    FrameCutter cutter;
    uint16_t port = o.port;
    // bindLoopback writes the port it got into the local copy, which the ready line then names.
    const int fd = serial ? openLine(o.serial) : bindLoopback(o.address, port);
    if (fd < 0) return kCannotOpen;
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    if (serial) std::printf("READY %s\n", qPrintable(o.serial));
    else std::printf("READY %s:%u\n", o.address.constData(), port);
    // Output to a pipe is buffered, so a program waiting for the ready line would not see it
    // without the flush.
    std::fflush(stdout);

    const auto send = [&](const QByteArray& bytes, const sockaddr_in& to) {
        if (serial) writeAll(fd, bytes);
        else ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    std::vector<Pending> pending;  // late answers, in the order they fall due
    const auto answer = [&](const QByteArray& request, const sockaddr_in& from) {
        const std::optional<Answer> a = serial ? bus.linkFrame(request) : analyzer.datagram(request);
        if (!a) return;
        if (a->delayMs <= 0) return send(a->bytes, from);
        const Pending p{Clock::now() + std::chrono::milliseconds(a->delayMs), a->bytes, from};
        // upper_bound puts a new answer behind those due at the same moment, so equal delays keep
        // the order of the requests.
        pending.insert(std::upper_bound(pending.begin(), pending.end(), p,
                                        [](const Pending& x, const Pending& y) { return x.due < y.due; }),
                       p);
    };

    std::vector<char> buf(65536);
    const auto end = Clock::now() + std::chrono::milliseconds(o.lifetimeMs);
    while (!stop) {
        const auto now = Clock::now();
        if (now >= end) break;
        while (!pending.empty() && pending.front().due <= now) {
            send(pending.front().bytes, pending.front().to);
            pending.erase(pending.begin());
        }
        // Waking at least every 200 ms lets the loop notice a stop signal that arrived just before
        // the wait began.
        auto until = std::min(end, now + std::chrono::milliseconds(200));
        if (!pending.empty()) until = std::min(until, pending.front().due);
        // Rounded up: 0.4 ms left would otherwise become a wait of 0 and the loop would spin until
        // the answer is due.
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        if (::epoll_wait(ep, &ev, 1, int(waitMs)) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = serial ? ::read(fd, buf.data(), buf.size())
                                   : ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (got <= 0) {
            // The other end of a pseudo-terminal closed: wait for the next one to open it.
            if (serial && got == 0) ::usleep(20000);
            // While the other end is closed the read fails at once, so the pause keeps the loop
            // from spinning.
            if (serial && got < 0 && errno == EIO) ::usleep(20000);
            continue;
        }
        const QByteArray bytes(buf.data(), qsizetype(got));
        if (serial) {
            for (const QByteArray& frame : cutter.feed(bytes)) answer(frame, from);
        } else {
            answer(bytes, from);
        }
    }
    ::close(ep);
    ::close(fd);
    return 0;
}

} // namespace mbussim
