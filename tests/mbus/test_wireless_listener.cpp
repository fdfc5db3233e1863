// The wireless listener on the engine host over real sockets on loopback: a gateway with a Telit
// module answers its set-up, forwards a telegram to the chosen port, and takes a key posted by the window;
// every request comes from the chosen port.
#include "mbus/wireless_engine.h"
#include "tests/mbus/radio_gateway.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace mbus;

uint16_t freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

TEST(WirelessListener, SetUpTelegramAndKeyOverLoopback)
{
    const QHostAddress gatewayAddress(QStringLiteral("127.0.0.62"));
    QUdpSocket gatewaySocket;
    ASSERT_TRUE(gatewaySocket.bind(gatewayAddress, 0));
    wmbus_test::RadioGateway module;
    std::vector<QByteArray> received;
    QHostAddress listener;
    quint16 listenerPort = 0;
    std::set<quint16> sourcePorts;
    QObject::connect(&gatewaySocket, &QUdpSocket::readyRead, [&] {
        while (gatewaySocket.hasPendingDatagrams()) {
            const QNetworkDatagram d = gatewaySocket.receiveDatagram();
            received.push_back(d.data());
            listener = d.senderAddress();
            listenerPort = quint16(d.senderPort());
            sourcePorts.insert(listenerPort);
            if (auto a = module.answer(d.data())) gatewaySocket.writeDatagram(*a, listener, listenerPort);
        }
    });

    const uint16_t port = freePort();
    WirelessSettings settings{platform::Endpoint::udp(gatewayAddress.toString(), gatewaySocket.localPort())};
    platform::EngineHost host(wirelessLink(port), wirelessEngine(settings));
    std::vector<WirelessRow> rows;
    QObject::connect(&host, &platform::EngineHost::status, [&](const QVariant& v) { rows.push_back(v.value<WirelessRow>()); });
    host.start();
    ASSERT_TRUE(testing_support::waitFor([&] { return !received.empty() && received.back() == "ATO\r"; }));

    // A telegram to the port the user picked.
    QByteArray telegram = QByteArray::fromHex("00442D2C0100000001077A10000000025A2B01") + char(0) + char(0x50);
    telegram[0] = char(telegram.size() - 3);
    gatewaySocket.writeDatagram(telegram, QHostAddress::LocalHost, port);
    ASSERT_TRUE(testing_support::waitFor([&] { return !rows.empty(); }));
    EXPECT_EQ(rows[0].index, 0);
    EXPECT_EQ(rows[0].meter.ALA_Address, 1u);

    const uint8_t keyBytes[16] = {1};
    const crypto::Key key(keyBytes);
    host.post([key](platform::Engine& e) { static_cast<WirelessEngine&>(e).Insert_Wireless_Key(0, key); });
    ASSERT_TRUE(testing_support::waitFor([&] { return received.back() == "ATO\r" && received.size() > 30; }));
    EXPECT_TRUE(rows.back().meter.Enable_Key);

    host.stopAndJoin();
    EXPECT_TRUE(testing_support::waitFor([&] { return received.back() == gateway::DisableConfiguration; }));
    EXPECT_EQ(sourcePorts, std::set<quint16>{port});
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
