// The simulator beside the programs' own sockets: a local port a program holds shared on every address
// does not keep the simulator from it on the simulator's address, and a second simulator there is refused.
#include "platform/udp_transport.h"
#include "tests/support/program_harness.h"
#include "tests/support/wait.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(DevsimPorts, APortSharedOnEveryAddressLeavesTheSimulatorItsOwn)
{
    // Bound as the advanced functions bind their local port, on a port of the system's choice.
    std::vector<QByteArray> toProgram;
    platform::UdpTransport program({0}, platform::UdpTransport::SendFrom::FirstLocalPort);
    ASSERT_TRUE(program.open([&](const platform::Endpoint&, const QByteArray& d) { toProgram.push_back(d); }));
    const QString port = QString::number(program.sendingPort());

    const QString address = testing_support::randomLoopback();
    const QStringList args = {"--address", address, "--app-ports", port, "--boot-ports", "", "--lifetime", "60000"};
    QProcess sim;
    sim.start(DEVSIM_PATH, args);
    ASSERT_TRUE(testing_support::readUntil(sim, "READY", 30000).contains("READY"))
        << sim.readAllStandardError().toStdString();
    std::vector<QByteArray> answers;
    platform::UdpTransport peer;
    ASSERT_TRUE(peer.open([&](const platform::Endpoint&, const QByteArray& d) { answers.push_back(d); }));
    peer.send(platform::Endpoint::udp(address, program.sendingPort()), "READSTATUS");
    ASSERT_TRUE(testing_support::waitFor([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<QByteArray>{"STATUS RUN"});
    EXPECT_TRUE(toProgram.empty());

    QProcess second;
    second.start(DEVSIM_PATH, args);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 3);
    EXPECT_EQ(second.readAllStandardError().trimmed().toStdString(),
              "devsim: cannot bind " + address.toStdString() + ':' + port.toStdString() + ": Address already in use");
    testing_support::endProcess(sim);
}

} // namespace
