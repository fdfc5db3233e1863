// The real echo client, on loopback only.
#include "compiler/device_ping.h"
#include "platform/icmp.h"

#include <QElapsedTimer>
#include <cerrno>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Tries the datagram socket first, which may need no privilege, then the raw one. One success is
// enough, and the probe socket is closed again at once.
bool icmpAllowed()
{
    for (int type : {SOCK_DGRAM, SOCK_RAW}) {
        const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}
} // namespace

TEST(Icmp, LoopbackAnswers)
{
    if (!icmpAllowed()) GTEST_SKIP() << "neither an unprivileged ICMP socket nor a raw socket may be opened here";
    platform::IcmpPinger pinger;
    const platform::EchoResult r = pinger.echo("127.0.0.1", "abcdefghijklmnopqrstuvwa", 400);
    EXPECT_EQ(r.status, platform::EchoStatus::Reply) << r.error.toStdString();
    // The payload string has 24 characters; neither the terminating zero nor a header is counted.
    EXPECT_EQ(r.bytes, 24);

    QElapsedTimer t;
    t.start();
    // The ping takes its time from the caller's clock, so the timer has to be running before this
    // call.
    const compiler::PingResult ping = compiler::runPing(pinger, "127.0.0.1", [&] { return t.elapsed(); });
    EXPECT_EQ(ping.outcome, compiler::PingOutcome::Found) << ping.error.toStdString();
    EXPECT_LT(t.elapsed(), 2000);
}

TEST(IcmpAddress, ValidIp)
{
    // Spaces around a part are dropped, but the rest is kept as typed, so "0001" and "+1" stay
    // unnormalised. The range is checked on the value: "-0" passes as 0, while "-1" and "256"
    // fail.
    const struct {
        const char* ip;
        QStringList parts;  // empty: not valid
    } cases[] = {
        {" 192.168.2.205 ", {"192", "168", "2", "205"}},
        {" 10 . 0 . 0 . 1 ", {"10", "0", "0", "1"}},
        {"0001.2.3.4", {"0001", "2", "3", "4"}},
        {"+1.2.3.4", {"+1", "2", "3", "4"}},
        {"-0.2.3.4", {"-0", "2", "3", "4"}},
        {"256.1.1.1", {}},
        {"10.0.0.300", {}},
        {"1.2.3", {}},
        {"1.2.3.4.5", {}},  // the fourth part is "4.5"
        {"a.b.c.d", {}},
        {"1..2.3", {}},
        {"", {}},
        {"-1.2.3.4", {}},
        {"0x1.2.3.4", {}},
        {"$1.2.3.4", {}},
        {"99999999999.2.3.4", {}},
    };
    for (const auto& c : cases) {
        // A new list for each case keeps parts of an earlier address out of the comparison. For a
        // rejected address the list's content is not checked.
        QStringList parts;
        EXPECT_EQ(compiler::Valid_IP(QString::fromLatin1(c.ip), &parts), !c.parts.isEmpty()) << c.ip;
        if (!c.parts.isEmpty()) {
            EXPECT_EQ(parts, c.parts) << c.ip;
        }
    }
}
