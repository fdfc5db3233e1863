// A key that the RadioCrafts module refuses, or never answers for, a key saved with the scan result
// and a key typed into the key dialog leave no copy in freed memory: meanwhile every block given back
// to the allocator is first searched for the key. This program replaces free and realloc for that; the
// real ones do the work. The save also leaves no copy on the stack it ran on. Under AddressSanitizer,
// whose allocator cannot be replaced and which guards the stack, the tests are skipped.
#include "mbus/result_writer.h"
#include "mbus/ui/key_field.h"
#include "mbus/ui/scan_dialogs.h"
#include "mbus/wireless_engine.h"
#include "tests/mbus/radio_gateway.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_project.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <malloc.h>
#include <string>
#include <string_view>
#include <vector>
#include <gtest/gtest.h>

namespace {

// The key lives in static storage only, so no copy of the test's own is ever freed.
constexpr uint8_t kKeyBytes[16] = {0x3C, 0x91, 0x5E, 0x07, 0xA2, 0x6B, 0xD4, 0x18,
                                   0xF0, 0x2D, 0x83, 0x4A, 0xC9, 0x76, 0x1F, 0xE5};
std::atomic<bool> searching{false};
std::atomic<int> keysFreed{0};

// The key as the result file writes it: each byte in decimal, ended by a quote in the text or by a
// zero in a string of its own. Half the bytes found in one block is a copy, never chance. Every
// pattern is made before any search: made during one, on the stack, it would be found there.
struct ByteText {
    std::string quoted, ended;
};
const std::vector<ByteText> kKeyTexts = [] {
    std::vector<ByteText> out;
    for (const uint8_t b : kKeyBytes) out.push_back({'"' + std::to_string(b) + '"', std::to_string(b) + '\0'});
    return out;
}();

bool holdsKeyText(const void* p, size_t size)
{
    int found = 0;
    for (const ByteText& t : kKeyTexts)
        if (memmem(p, size, t.quoted.data(), t.quoted.size()) || memmem(p, size, t.ended.data(), t.ended.size())) ++found;
    return found >= 8;
}

// The key as the dialog takes it: 32 hexadecimal digits. Either half of them, in UTF-16 or in one byte
// a character, is a copy.
constexpr char kKeyDigits[] = "3C915E07A26BD418F02D834AC9761FE5";
constexpr char16_t kWideKeyDigits[] = u"3C915E07A26BD418F02D834AC9761FE5";

bool holdsKeyDigits(const void* p, size_t size)
{
    for (const size_t half : {0, 16})
        if (memmem(p, size, kKeyDigits + half, 16) || memmem(p, size, kWideKeyDigits + half, 16 * sizeof(char16_t)))
            return true;
    return false;
}

bool holdsKey(const void* p, size_t size)
{
    return memmem(p, size, kKeyBytes, sizeof kKeyBytes) != nullptr || holdsKeyText(p, size) || holdsKeyDigits(p, size);
}

bool holdsKey(void* p)
{
    return p && holdsKey(p, malloc_usable_size(p));
}

// The stack below the caller: what the functions it called leave there. Cleared first, so that only
// what a test runs after the clearing is found; copied out before it is searched, as the search itself
// runs there.
constexpr size_t kDeadStack = 256 * 1024;

[[gnu::noinline]] const uint8_t* stackHere()
{
    return static_cast<const uint8_t*>(__builtin_frame_address(0));
}

[[gnu::noinline]] void clearDeadStack()
{
    uint8_t dead[kDeadStack];
    explicit_bzero(dead, sizeof dead);
}

[[gnu::noinline]] void leaveKeyDigitsOnStack()
{
    char text[1024];  // the digits at its bottom, below the searching function's own frame
    std::memcpy(text, kKeyDigits, 32);
    asm volatile("" : : "r"(text) : "memory");  // the copy is kept
}

[[gnu::noinline]] bool deadStackHoldsKey()
{
    static uint8_t copy[kDeadStack];
    const uint8_t* top = stackHere();
    std::memcpy(copy, top - kDeadStack, kDeadStack);
    return holdsKey(copy, kDeadStack);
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

TEST_F(KeyWipe, DeadStackIsSearched)
{
    clearDeadStack();
    leaveKeyDigitsOnStack();
    EXPECT_TRUE(deadStackHoldsKey());
    clearDeadStack();
    EXPECT_FALSE(deadStackHoldsKey());
}

TEST_F(KeyWipe, ASavedWirelessResultLeavesNoKeyInFreedMemoryNorOnTheStack)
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
        clearDeadStack();
        searching = true;
        const bool saved = Save_XML_Conf_Wireless(meters, in, false);
        searching = false;
        ASSERT_TRUE(saved);
        EXPECT_EQ(keysFreed.load(), 0);
        EXPECT_FALSE(deadStackHoldsKey());
    }
    QFile f(in.File_Name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("wMBus_Key_1=\"60\""), 2);
}

TEST_F(KeyWipe, AKeyTypedIntoTheDialogLeavesNoCopyInFreedMemory)
{
    testing_support::TempProject p(10);
    keysFreed = 0;
    searching = true;
    {
        TFInsertKeyWireless d(p.state);
        d.show();
        // Typed as the user types it, in lower case, and shown after every key.
        for (const char c : std::string_view(kKeyDigits)) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(c >= 'A' ? c - 'A' + 'a' : c)));
            QCoreApplication::sendEvent(d.E_Key, &key);
            d.E_Key->repaint();
        }
        d.Btn_OKClick();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        const crypto::Key key = d.takeKey();
        EXPECT_EQ(std::memcmp(key.data(), kKeyBytes, 16), 0);
        d.hide();
    }
    searching = false;
    EXPECT_EQ(keysFreed.load(), 0);
}

} // namespace
