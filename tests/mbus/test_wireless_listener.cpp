// The wireless listener on the engine host over real sockets on loopback: a gateway with a Telit
// module answers its set-up, forwards a telegram to the chosen port, and takes a key posted by the window;
// every request comes from the chosen port.
#include "mbus/wireless_engine.h"
#include "tests/mbus/radio_gateway.h"
#include "tests/support/sanitizers.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>
#ifdef MEKANOR_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#include <set>

namespace {

using namespace mbus;

uint16_t freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// A gateway with a Telit module on loopback, and the listener's host on a free port.
struct Loopback {
    Loopback()
    {
        EXPECT_TRUE(gatewaySocket.bind(gatewayAddress, 0));
        QObject::connect(&gatewaySocket, &QUdpSocket::readyRead, [this] {
            while (gatewaySocket.hasPendingDatagrams()) {
                const QNetworkDatagram d = gatewaySocket.receiveDatagram();
                received.push_back(d.data());
                sourcePorts.insert(quint16(d.senderPort()));
                if (auto a = module.answer(d.data())) gatewaySocket.writeDatagram(*a, d.senderAddress(), quint16(d.senderPort()));
            }
        });
        const WirelessSettings settings{platform::Endpoint::udp(gatewayAddress.toString(), gatewaySocket.localPort())};
        host = std::make_unique<platform::EngineHost>(wirelessLink(port), wirelessEngine(settings));
        QObject::connect(host.get(), &platform::EngineHost::status,
                         [this](const QVariant& v) { rows.push_back(v.value<WirelessRow>()); });
    }
    bool setUp()
    {
        host->start();
        return testing_support::waitFor([&] { return !received.empty() && received.back() == "ATO\r"; });
    }

    const QHostAddress gatewayAddress{QStringLiteral("127.0.0.62")};
    QUdpSocket gatewaySocket;
    wmbus_test::RadioGateway module;
    std::vector<QByteArray> received;
    std::set<quint16> sourcePorts;
    const uint16_t port = freePort();
    std::unique_ptr<platform::EngineHost> host;
    std::vector<WirelessRow> rows;
};

TEST(WirelessListener, SetUpTelegramAndKeyOverLoopback)
{
    Loopback l;
    ASSERT_TRUE(l.setUp());

    // A telegram to the port the user picked.
    QByteArray telegram = QByteArray::fromHex("00442D2C0100000001077A10000000025A2B01") + char(0) + char(0x50);
    telegram[0] = char(telegram.size() - 3);
    l.gatewaySocket.writeDatagram(telegram, QHostAddress::LocalHost, l.port);
    ASSERT_TRUE(testing_support::waitFor([&] { return !l.rows.empty(); }));
    EXPECT_EQ(l.rows[0].index, 0);
    EXPECT_EQ(l.rows[0].meter.ALA_Address, 1u);

    const uint8_t keyBytes[16] = {1};
    const crypto::Key key(keyBytes);
    l.host->post([key](platform::Engine& e) { static_cast<WirelessEngine&>(e).Insert_Wireless_Key(0, key); });
    ASSERT_TRUE(testing_support::waitFor([&] { return l.received.back() == "ATO\r" && l.received.size() > 30; }));
    EXPECT_TRUE(l.rows.back().meter.Enable_Key);

    l.host->stopAndJoin();
    EXPECT_TRUE(testing_support::waitFor([&] { return l.received.back() == gateway::DisableConfiguration; }));
    EXPECT_EQ(l.sourcePorts, std::set<quint16>{l.port});
}

TEST(WirelessListener, StoppedWhileItClosesLeavesNothingBehind)
{
#ifndef MEKANOR_ASAN
    GTEST_SKIP() << "skipped: the leak check needs LeakSanitizer (the sanitizer build)";
#else
    Loopback l;
    ASSERT_TRUE(l.setUp());
    // Stopped, the listener sends its closing command and waits for the answer: it is still
    // closing when its thread is joined and the host goes.
    l.host->stopAndJoin();
    l.host.reset();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST(WirelessListener, APortThatCannotBeBoundEndsWithOpenFailed)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    platform::EngineHost host(wirelessLink(holder.localPort()), wirelessEngine({}));
    bool failed = false;
    QObject::connect(&host, &platform::EngineHost::openFailed, [&] { failed = true; });
    host.start();
    EXPECT_TRUE(testing_support::waitFor([&] { return host.finished(); }));
    EXPECT_TRUE(failed);
}

} // namespace
