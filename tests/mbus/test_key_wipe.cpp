// A key that the RadioCrafts module refuses, or never answers for, leaves no copy in freed memory:
// while the installation runs, every block given back to the allocator is first searched for the
// key's bytes. This program replaces free and realloc for that; the real ones do the work.
#include "mbus/wireless_engine.h"
#include "tests/mbus/radio_gateway.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <gtest/gtest.h>

namespace {

// The key lives in static storage only, so no copy of the test's own is ever freed.
constexpr uint8_t kKeyBytes[16] = {0x3C, 0x91, 0x5E, 0x07, 0xA2, 0x6B, 0xD4, 0x18,
                                   0xF0, 0x2D, 0x83, 0x4A, 0xC9, 0x76, 0x1F, 0xE5};
std::atomic<bool> searching{false};
std::atomic<int> keysFreed{0};

bool holdsKey(void* p)
{
    return p && memmem(p, malloc_usable_size(p), kKeyBytes, sizeof kKeyBytes) != nullptr;
}

template <class F>
F realOne(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" void free(void* p)
{
    static const auto realFree = realOne<void (*)(void*)>("free");
    if (searching.load(std::memory_order_relaxed) && holdsKey(p)) ++keysFreed;
    realFree(p);
}

extern "C" void* realloc(void* p, size_t n)
{
    static const auto realRealloc = realOne<void* (*)(void*, size_t)>("realloc");
    const bool key = searching.load(std::memory_order_relaxed) && holdsKey(p);
    void* moved = realRealloc(p, n);
    if (key && moved != p) ++keysFreed;
    return moved;
}

namespace {

using namespace mbus;
using wmbus_test::kGateway;

// The simulator's RadioCrafts module, but the key itself is answered with `keyAnswer` (none: silence).
struct Gateway : engine_test::ScriptedTransport {
    mbussim::RadioGateway module{RadioModule::RadioCrafts};
    std::optional<QByteArray> keyAnswer;

private:
    std::optional<engine_test::Answer> reply(const platform::Endpoint&, const QByteArray& data) override
    {
        const bool key = data.size() == 16 && std::memcmp(data.constData(), kKeyBytes, 16) == 0;
        auto a = key ? keyAnswer : module.answer(data);
        if (!a) return std::nullopt;
        return engine_test::Answer{kGateway, *a};
    }
};

TEST(KeyWipe, FreedBuffersAreSearched)
{
    searching = true;
    delete new QByteArray(reinterpret_cast<const char*>(kKeyBytes), sizeof kKeyBytes);
    searching = false;
    EXPECT_EQ(keysFreed.exchange(0), 1);
}

TEST(KeyWipe, ARefusedOrUnansweredInstallationLeavesNoKeyInFreedMemory)
{
    const std::optional<QByteArray> answers[] = {QByteArray("!"), std::nullopt};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer ? "refused" : "not answered");
        Gateway gateway;
        gateway.keyAnswer = answer;
        std::vector<WirelessRow> rows;
        auto engine = std::make_unique<WirelessEngine>(WirelessSettings{kGateway}, gateway, gateway.clock,
                                                       [&](const WirelessRow& r) { rows.push_back(r); });
        engine->start();
        engine_test::runUntilIdle(*engine, gateway);
        ASSERT_TRUE(engine->listening());
        // A plain telegram of meter 1 (CI 7A), as the RadioCrafts module forwards it.
        const QByteArray telegram = QByteArray::fromHex("13 44 2D 2C 01 00 00 00 01 07 7A 10 00 00 00 02 5A 2B 01 50");
        engine->onReceived(kGateway, telegram);
        ASSERT_EQ(engine->meters().size(), 1u);

        const crypto::Key key(std::span<const uint8_t, 16>(kKeyBytes, 16));
        keysFreed = 0;
        searching = true;
        ASSERT_TRUE(engine->Insert_Wireless_Key(0, key));
        engine_test::runUntilIdle(*engine, gateway);
        const int result = engine->result();
        engine.reset();
        rows.clear();
        searching = false;
        EXPECT_EQ(result, 2);
        EXPECT_EQ(keysFreed.load(), 0);
    }
}

} // namespace
