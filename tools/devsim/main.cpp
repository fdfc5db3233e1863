// devsim: the converter simulator for the updater's tests, on a loopback address.
// It logs every request, dumps its flash at exit, and ends by itself after --lifetime ms.
#include "tools/devsim/device.h"
#include "tools/loopback.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The handler does no more than set this flag, which is about all a signal handler may do. The
// loops test it between waits, so a signal leaves through the normal end of main, where the log is
// closed and the flash dumped.
volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

const char kUsage[] =
    "devsim [--address 127.0.0.2] [--boot-ports 2008,2007] [--app-ports 5000] [--chip old|mk64|mk6x|esp32|stm32|imxrt]\n"
    "       [--version N] [--product-id ADDR=ID]... [--load ADDR=FILE]... [--unlock TEXT] [--start-in-boot]\n"
    "       [--no-status] [--silent] [--drop PERCENT] [--seed N] [--refuse N] [--corrupt-read ADDR]\n"
    "       [--short-replies] [--reply-from ADDR] [--log FILE] [--dump FILE] [--lifetime MS] [--echo PORT]\n";

// Decimal, or hexadecimal after a lowercase "0x": "0x1F" gives 31, while "1F" or an empty text
// ends the program with code 2. The result is 64 bits wide; callers narrow it themselves.
uint64_t number(const QString& s)
{
    bool ok = false;
    const uint64_t v = s.startsWith("0x") ? s.mid(2).toULongLong(&ok, 16) : s.toULongLong(&ok, 10);
    if (!ok) {
        std::fprintf(stderr, "devsim: not a number: %s\n", qPrintable(s));
        std::exit(2);
    }
    return v;
}

// The set sorts and drops repeats, and empty parts are skipped: "2008,,2007,2008" gives 2007 and
// 2008.
std::set<uint16_t> ports(const QString& s)
{
    std::set<uint16_t> out;
    for (const QString& p : s.split(',', Qt::SkipEmptyParts)) out.insert(uint16_t(number(p)));
    return out;
}

// Each port is the simulator's own on its address: a second simulator on the same address fails to
// start instead of silently taking some of the first one's requests. The programs bind their local
// ports on every address, shared (the updater's 2007, the advanced functions' 5000): beside them
// the simulator still starts, and gets what is sent to its address.
int bindUdp(const QByteArray& address, uint16_t port)
{
    // The simulator stands in for a device on this machine only: loopback, never a real network.
    std::string error;
    // A `port` of 0 gets a free one, which is written back only into this function's own copy. The
    // socket is left blocking, so the loops pass MSG_DONTWAIT on each read.
    const int fd = tools::bindLoopback(address, port, tools::Bind::Own, false, error);
    if (fd < 0) {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        std::exit(3);
    }
    return fd;
}

// An echoPort other than 0 turns the whole program into the echo peer. With replyFrom empty,
// answers leave from the socket the request came in on.
struct Options {
    QByteArray address = "127.0.0.2";
    QByteArray replyFrom;
    QString log, dump;
    int lifetimeMs = 60000;
    int echoPort = 0;
    devsim::Config config;
    std::vector<std::pair<uint64_t, uint32_t>> ids;
    std::vector<std::pair<uint64_t, QString>> loads;
};

Options parse(const QStringList& args)
{
    Options o;
    // Moves the caller's `i` on to the value, so the loop does not take it for an option. An
    // option that ends the command line without its value prints the usage and exits with 2.
    const auto value = [&](int& i) {
        if (i + 1 >= args.size()) {
            std::fputs(kUsage, stderr);
            std::exit(2);
        }
        return args[++i];
    };
    static const std::pair<const char*, devsim::Chip> kChips[] = {
        {"old", devsim::Chip::Old},     {"mk64", devsim::Chip::MK64},   {"mk6x", devsim::Chip::MK6X},
        {"esp32", devsim::Chip::ESP32}, {"stm32", devsim::Chip::STM32}, {"imxrt", devsim::Chip::IMXRT}};
    for (int i = 0; i < args.size(); ++i) {
        // `a` refers to the list element, not to the index, so it still names the option after
        // value() has moved `i`. The branch shared by --product-id and --load relies on that.
        const QString& a = args[i];
        devsim::Faults& f = o.config.faults;
        if (a == "--address") o.address = value(i).toLatin1();
        else if (a == "--boot-ports") o.config.bootPorts = ports(value(i));
        else if (a == "--app-ports") o.config.appPorts = ports(value(i));
        else if (a == "--version") o.config.bootVersion = int(number(value(i)));
        else if (a == "--unlock") o.config.unlockText = value(i).toLatin1();
        else if (a == "--start-in-boot") o.config.startInBoot = true;
        else if (a == "--no-status") o.config.applicationAnswers = false;
        else if (a == "--silent") f.silent = true;
        else if (a == "--drop") f.dropPercent = int(number(value(i)));
        else if (a == "--seed") f.seed = uint32_t(number(value(i)));
        else if (a == "--refuse") f.refuseWrites = int(number(value(i)));
        else if (a == "--corrupt-read") f.corruptReadAt = number(value(i));
        else if (a == "--short-replies") f.shortReplies = true;
        else if (a == "--reply-from") o.replyFrom = value(i).toLatin1();
        else if (a == "--log") o.log = value(i);
        else if (a == "--dump") o.dump = value(i);
        else if (a == "--lifetime") o.lifetimeMs = int(number(value(i)));
        else if (a == "--echo") o.echoPort = int(number(value(i)));
        else if (a == "--chip") {
            const QString c = value(i);
            bool known = false;
            for (const auto& [name, chip] : kChips)
                if (c == name) o.config.chip = chip, known = true;
            if (!known) std::exit(2);
        } else if (a == "--product-id" || a == "--load") {
            // Exactly one '=' is accepted, so a file path that holds one itself is refused. Both
            // options add to a list and may be repeated; for the others the last one given wins.
            const QStringList kv = value(i).split('=');
            if (kv.size() != 2) std::exit(2);
            if (a == "--load") o.loads.emplace_back(number(kv[0]), kv[1]);
            else o.ids.emplace_back(number(kv[0]), uint32_t(number(kv[1])));
        } else {
            std::fputs(kUsage, stderr);
            std::exit(2);
        }
    }
    return o;
}

// Ping-pong peer for the benchmark: answers each datagram with as many bytes as its first two ask.
void echo(int fd, int lifetimeMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
    // The two size bytes can ask for at most 65535 bytes, so `out` covers every value of `want`.
    std::vector<char> buf(65536), out(65536, 'E');
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
    while (!g_stop && std::chrono::steady_clock::now() < end) {
        // The 200 ms limit bounds how late the end time is noticed. A signal interrupts the wait
        // with -1, which also leads back to the loop's test.
        if (::epoll_wait(ep, &ev, 1, 200) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        // Readiness does not promise a datagram, and a plain read on this blocking socket could
        // then hang past the end time. An error gives -1 and is dropped together with datagrams
        // too short to hold a size.
        const ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 2) continue;
        // Most significant byte first: 01 00 asks for 256 bytes, and 00 00 gets an empty datagram.
        const size_t want = size_t(uint8_t(buf[0]) << 8 | uint8_t(buf[1]));
        ::sendto(fd, out.data(), want, 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    Options o = parse(args);
    ::signal(SIGTERM, onSignal);
    ::signal(SIGINT, onSignal);

    // Echo mode ends here: no device is built, and the port lists, the log and the dump are not
    // used.
    if (o.echoPort) {
        const int fd = bindUdp(o.address, uint16_t(o.echoPort));
        // Printed once the socket is bound, so whoever waits for the line can send at once: the
        // kernel queues what comes before the first read. Without the flush the line would sit in
        // the buffer when stdout is a pipe.
        std::printf("READY\n");
        std::fflush(stdout);
        echo(fd, o.lifetimeMs);
        return 0;
    }

    devsim::Device device(o.config);
    for (const auto& [address, id] : o.ids) device.setProductId(address, id);
    // The files go into space 0, that of the ASCII requests, in the order given. One that cannot
    // be read ends the program before any port is bound or READY is printed.
    for (const auto& [address, path] : o.loads) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "devsim: cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QByteArray bytes = f.readAll();
        device.flash().write(0, address, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    // epoll keeps the sockets registered, so each wait costs the same as on one socket.
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<std::pair<int, uint16_t>> sockets;
    // The two lists are merged because a port named in both must be bound once: a second Own bind
    // on the same address would be refused. The device gets the port number with each request and
    // decides what it means.
    std::set<uint16_t> all = o.config.bootPorts;
    all.insert(o.config.appPorts.begin(), o.config.appPorts.end());
    for (uint16_t port : all) {
        sockets.emplace_back(bindUdp(o.address, port), port);
        epoll_event ev{};
        ev.events = EPOLLIN;
        // The event carries the index into `sockets`, which yields both the descriptor and the
        // port and stays right when the vector grows.
        ev.data.u32 = uint32_t(sockets.size() - 1);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, sockets.back().first, &ev);
    }
    // Answers then come from another address and a port the system picks, not from where the
    // request was sent. This socket is not registered with epoll, so nothing sent to it is read.
    const int replyFd = o.replyFrom.isEmpty() ? -1 : bindUdp(o.replyFrom, 0);
    FILE* log = o.log.isEmpty() ? nullptr : std::fopen(o.log.toLocal8Bit().constData(), "w");
    std::printf("READY\n");
    std::fflush(stdout);

    std::vector<char> buf(65536);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.lifetimeMs);
    epoll_event events[8];
    while (!g_stop) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // Waits no longer than the lifetime has left: with 50 ms to go it waits 50, otherwise 200
        // at most. On a signal `n` is -1, the loop over events is skipped and g_stop is tested
        // again.
        const int n = ::epoll_wait(ep, events, 8, int(std::min<int64_t>(left.count(), 200)));
        for (int e = 0; e < n; ++e) {
            const auto [fd, port] = sockets[events[e].data.u32];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t got = ::recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            // Only a failed read is skipped; an empty datagram gives 0 and still goes to the
            // device.
            if (got < 0) continue;
            const QByteArray request(buf.data(), qsizetype(got));
            // Logged before the device sees it, so requests left unanswered appear too. Bytes 01
            // 02 on port 2008 give "2008 2 0102"; a request of printable characters appears as
            // text, up to 40 of them.
            if (log) {
                const bool text = std::all_of(request.begin(), request.end(), [](char c) { return c >= 32 && c < 127; });
                std::fprintf(log, "%u %zd %s\n", port, got,
                             (text ? request.left(40) : request.left(16).toHex()).constData());
            }
            const std::optional<QByteArray> reply = device.handle(port, request);
            if (!reply) continue;
            ::sendto(replyFd >= 0 ? replyFd : fd, reply->constData(), size_t(reply->size()), 0,
                     reinterpret_cast<sockaddr*>(&from), len);
        }
    }
    if (log) std::fclose(log);
    // Reached after the lifetime as well as after a signal, so the dump holds the flash as the
    // last request left it.
    if (!o.dump.isEmpty()) {
        QFile f(o.dump);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(device.flash().dump());
    }
    return 0;
}
