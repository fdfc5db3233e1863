// A key that the RadioCrafts module refuses, or never answers for, and a key saved with the scan
// result leave no copy in freed memory: meanwhile every block given back to the allocator is first
// searched for the key. This program replaces free and realloc for that; the real ones do the work.
// Under AddressSanitizer, whose allocator cannot be replaced, the tests are skipped.
#include "mbus/result_writer.h"
#include "mbus/wireless_engine.h"
#include "tests/mbus/radio_gateway.h"
#include "tests/support/sanitizers.h"

#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <string>
#include <gtest/gtest.h>

namespace {

// The key lives in static storage only, so no copy of the test's own is ever freed.
constexpr uint8_t kKeyBytes[16] = {0x3C, 0x91, 0x5E, 0x07, 0xA2, 0x6B, 0xD4, 0x18,
                                   0xF0, 0x2D, 0x83, 0x4A, 0xC9, 0x76, 0x1F, 0xE5};
std::atomic<bool> searching{false};
std::atomic<int> keysFreed{0};

// The key as the result file writes it: each byte in decimal, ended by a quote in the text or by a
// zero in a string of its own. Half the bytes found in one block is a copy, never chance.
bool holdsKeyText(const void* p, size_t size)
{
    int found = 0;
    for (const uint8_t b : kKeyBytes) {
        const std::string digits = std::to_string(b);
        const std::string quoted = '"' + digits + '"';
        const std::string ended = digits + '\0';
        if (memmem(p, size, quoted.data(), quoted.size()) || memmem(p, size, ended.data(), ended.size())) ++found;
    }
    return found >= 8;
}

bool holdsKey(void* p)
{
    if (!p) return false;
    const size_t size = malloc_usable_size(p);
    return memmem(p, size, kKeyBytes, sizeof kKeyBytes) != nullptr || holdsKeyText(p, size);
}

template <class F>
F realOne(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

#ifndef MEKANOR_ASAN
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
#endif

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

class KeyWipe : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef MEKANOR_ASAN
        GTEST_SKIP() << "skipped: under AddressSanitizer free cannot be replaced to search freed memory";
#endif
    }
};

TEST_F(KeyWipe, FreedBuffersAreSearched)
{
    searching = true;
    delete new QByteArray(reinterpret_cast<const char*>(kKeyBytes), sizeof kKeyBytes);
    searching = false;
    EXPECT_EQ(keysFreed.exchange(0), 1);
}

TEST_F(KeyWipe, ARefusedOrUnansweredInstallationLeavesNoKeyInFreedMemory)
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

TEST_F(KeyWipe, ASavedWirelessResultLeavesNoKeyInFreedMemory)
{
    QTemporaryDir dir;
    TSaveConfXML in;
    in.File_Name = dir.filePath("M_Bus.xml");
    std::vector<TSlave_wMBus> meters(1);
    meters[0].Enable_Key = true;
    meters[0].Key = crypto::Key(std::span<const uint8_t, 16>(kKeyBytes, 16));
    // The second save adds to the first: the key read back from the file is in the document too.
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "added to the file" : "new file");
        in.Append = append;
        keysFreed = 0;
        searching = true;
        const bool saved = Save_XML_Conf_Wireless(meters, in, false);
        searching = false;
        ASSERT_TRUE(saved);
        EXPECT_EQ(keysFreed.load(), 0);
    }
    QFile f(in.File_Name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("wMBus_Key_1=\"60\""), 2);
}

} // namespace
