// The wireless listener on the engine host against mbussim's radio gateway on loopback: the module
// set up, a plain meter read, two encrypted ones (modes 5 and 7) read once their keys are installed.
#include "mbus/wireless_engine.h"
#include "mbus/wireless_view.h"
#include "tests/support/mbussim_process.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

using namespace mbus;

QString loopbackOfItsOwn()
{
    std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> part(2, 254);
    return QStringLiteral("127.%1.%2.%3").arg(part(rng)).arg(part(rng)).arg(part(rng));
}

const uint8_t kKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

class WirelessOnMbusSim : public testing::TestWithParam<const char*> {};

TEST_P(WirelessOnMbusSim, PlainAndEncryptedMeters)
{
    const QString address = loopbackOfItsOwn();
    testing_support::MbusSim sim;
    ASSERT_TRUE(sim.start({"--mode", "wireless", "--address", address, "--module", GetParam(), "--interval", "40",
                           "--meter", "11111111,plain", "--meter", "12345678,mode5", "--meter", "22222222,mode7"}))
        << sim.error().constData();
    // The waits are cut to a quarter: short enough for a quick run, long enough for a loaded machine.
    WirelessSettings settings{platform::Endpoint::udp(address, sim.port()), kModeT, 0, false, 25};
    platform::EngineHost host(wirelessLink(sim.port()), wirelessEngine(settings));
    WirelessMeters meters;
    std::optional<int> ended;
    QObject::connect(&host, &platform::EngineHost::status, [&](const QVariant& v) {
        if (v.canConvert<WirelessRow>()) meters.apply(v.value<WirelessRow>());
        if (v.canConvert<WirelessEnd>()) ended = v.value<WirelessEnd>().result;
    });
    host.start();
    ASSERT_TRUE(testing_support::waitFor([&] { return meters.meters().size() == 3 || ended; }));
    ASSERT_FALSE(ended) << "the listener ended with " << *ended;
    const auto find = [&](uint32_t id) -> const TSlave_wMBus* {
        for (const TSlave_wMBus& m : meters.meters())
            if (m.ALA_Address == id) return &m;
        return nullptr;
    };
    ASSERT_TRUE(find(11111111) && find(12345678) && find(22222222));
    EXPECT_FALSE(find(11111111)->Cripted);
    EXPECT_TRUE(find(12345678)->Cripted);
    EXPECT_TRUE(find(22222222)->Cripted);

    const crypto::Key key(kKey);
    for (uint32_t id : {12345678u, 22222222u}) {
        const int index = int(find(id) - meters.meters().data());
        // A key is taken only while the module listens; another one may still be going in.
        ASSERT_TRUE(testing_support::waitFor([&] {
            host.post([index, key](platform::Engine& e) { static_cast<WirelessEngine&>(e).Insert_Wireless_Key(index, key); });
            return testing_support::waitFor([&] { return find(id)->Enable_Key; }, 300);
        }));
        ASSERT_TRUE(testing_support::waitFor([&] { return !find(id)->Cripted; })) << id;
    }
    // The records: a BCD volume of the meter's number after 2F 2F.
    const TSlave_wMBus* seven = find(22222222);
    ASSERT_GE(seven->List_Var.size(), 3u);
    EXPECT_EQ(uint32_t(seven->List_Var[2].dato_A()), 0x22222222u);
    host.stopAndJoin();
}

INSTANTIATE_TEST_SUITE_P(Modules, WirelessOnMbusSim, testing::Values("telit", "radiocrafts"));

} // namespace
