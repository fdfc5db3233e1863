// Every answer is paired with the request it answers: late, lost or forged datagrams on
// the path never make an update report success while the flash differs.
#include "machine_harness.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace updater;
using namespace updater_tests;

namespace {

Job bankJob(const QString& file, bool readBack)
{
    Job j = baseJob();
    j.Address_Protection_Sec = -1;
    TOperation o;
    o.Port = 2008;
    o.Port_Sec = 2007;
    o.FileName_Bank = file;
    o.StartAddress_Bank = 0x68000;
    o.Bank_Type = 2;
    o.ReadBack = readBack;
    j.Ope_List.push_back(o);
    return j;
}

// An image that repeats every 256 bytes, so a chunk taken for its neighbour would compare equal.
QByteArray repeatingImage()
{
    QByteArray chunk(256, '\0');
    for (int i = 0; i < 256; ++i) chunk[i] = char(i ^ 0x5A);
    return chunk.repeated(8);
}

bool isWriteAt(const Sent& s, const char* address)
{
    return s.data.size() > 10 && s.data.left(8) == address && s.data.mid(8, 2) == "02";
}

// An image whose every chunk differs from its neighbours.
QByteArray distinctImage()
{
    QByteArray b(2048, '\0');
    for (int i = 0; i < b.size(); ++i) b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

struct Case {
    const char* name;
    bool readBack;
    QByteArray (*image)();
    // Given the request, its index and how often a write at that address went before.
    std::function<Fate(const Sent&, int, std::map<QByteArray, int>&)> fate;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReplyPairing : public ::testing::TestWithParam<Case> {};

TEST_P(ReplyPairing, NeverAFalseSuccess)
{
    QTemporaryDir dir;
    const QByteArray image = GetParam().image();
    QFile f(dir.filePath("bank.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    devsim::Config c;
    c.unlockText = "A5C3E1F00F1E";
    Harness h(c);
    h.device.setProductId(0x78000, 0x78);
    std::map<QByteArray, int> sends;
    Path path{h, kDev, [&](const Sent& s, int nth) { return GetParam().fate(s, nth, sends); }, {}};
    path.run(bankJob(f.fileName(), GetParam().readBack));
    EXPECT_EQ(h.status().Project_State, line::Ok);
    const auto flash = h.device.flash().read(0, 0x68000, size_t(image.size()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(flash.data()), image.size()), image);
}

// The first write of the second chunk is answered 3.4 s late (past the 3 s retry), and the first
// request for the third chunk is lost: the late "O.K." must not stand in for it.
Fate lateThenLost(const Sent& s, int, std::map<QByteArray, int>& sends)
{
    const QByteArray address = s.data.left(8);
    const int n = ++sends[address + s.data.mid(8, 2)];
    if (isWriteAt(s, "00068100") && n == 1) return {.delayMs = 3400};
    if (isWriteAt(s, "00068200") && n == 1) return {.lost = true};
    return {};
}

// The same, for the read-back requests: a late read answer must not be taken for the next chunk.
Fate lateRead(const Sent& s, int, std::map<QByteArray, int>& sends)
{
    const QByteArray key = s.data.left(10);
    const int n = ++sends[key];
    const bool read = s.data.size() > 10 && s.data.mid(8, 2) == "03";
    if (read && s.data.left(8) == "00068100" && n == 1) return {.delayMs = 5400};
    if (read && s.data.left(8) == "00068200" && n == 1) return {.lost = true};
    return {};
}

// The first three writes of the second chunk are answered 12 s late, long after the retry that was
// answered at once, and the first writes of the next two chunks are lost: the late "O.K." answers,
// which name no address, confirm chunks that were never written.
Fate twelveSecondsLate(const Sent& s, int, std::map<QByteArray, int>& sends)
{
    const int n = ++sends[s.data.left(10)];
    if (isWriteAt(s, "00068100") && n <= 3) return {.delayMs = 12000};
    if ((isWriteAt(s, "00068200") || isWriteAt(s, "00068300")) && n == 1) return {.lost = true};
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Path, ReplyPairing,
    ::testing::Values(Case{"LateOkThenLostWrite", false, repeatingImage, lateThenLost},
                      Case{"LateOkThenLostWriteReadBack", true, repeatingImage, lateThenLost},
                      Case{"LateReadThenLostRead", true, distinctImage, lateRead},
                      Case{"OkTwelveSecondsLateAfterRetries", false, distinctImage, twelveSecondsLate},
                      Case{"OkTwelveSecondsLateAfterRetriesReadBack", true, distinctImage, twelveSecondsLate}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ReplyPairing, TheIdentityReadSurvivesALostDatagram)
{
    QTemporaryDir dir;
    devsim::Config c;
    Harness h(c);
    h.device.setProductId(0x78000, 0x78);
    int idReads = 0;
    Path path{h, kDev, [&](const Sent& s, int) {
                  const bool idRead = s.data.left(8) == "00078000";
                  return Fate{.lost = idRead && ++idReads == 1};
              }, {}};
    Job job = bankJob(dir.filePath("none.bin"), false);
    job.Ope_List.clear();
    path.run(job);
    EXPECT_EQ(h.status().Init_State, init::Ok);
    EXPECT_EQ(idReads, 2);
}

TEST(ReplyPairing, TheBootEntrySurvivesALoss)
{
    QTemporaryDir dir;
    const QString bank = dir.filePath("bank.bin");
    QFile f(bank);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(distinctImage()) == 2048);
    f.close();
    Harness h(devsim::Config{});
    h.device.setProductId(0x78000, 0x78);
    int bootEntries = 0;
    Path path{h, kDev, [&](const Sent& s, int) {
                  const bool entry = s.data == QByteArray("\x02\x00\x00", 3);
                  return Fate{.lost = entry && ++bootEntries == 1};
              }, {}};
    path.run(bankJob(bank, false));
    EXPECT_EQ(h.status().Init_State, init::Ok);
    EXPECT_EQ(h.status().Project_State, line::Ok);
    EXPECT_EQ(bootEntries, 2);
}

TEST(ReplyPairing, AnAnswerFromAnotherPortOfTheDeviceIsIgnored)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("bank.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(repeatingImage());
    f.close();
    Harness h(devsim::Config{});
    h.device.setProductId(0x78000, 0x78);
    h.respond = [](const Sent&) { return std::nullopt; };
    h.start(bankJob(f.fileName(), false));
    h.machine->onDatagram(kDev, 2008, "BOOT_K20");
    ASSERT_TRUE(engine_test::runOnce(*h.machine, h.net));  // the product-ID read
    h.machine->onDatagram(kDev, 2008, "00000078" + QByteArray(248, 'F'));
    ASSERT_EQ(h.machine->step(), 15);
    const size_t before = h.net.sent.size();
    h.machine->onDatagram(kDev, 2009, "O.K.");  // forged from another port of the device
    EXPECT_EQ(h.machine->step(), 15);
    EXPECT_EQ(h.net.sent.size(), before);
    h.machine->onDatagram(kDev, 2008, "O.K.");
    EXPECT_EQ(h.net.sent.size(), before + 1);
    EXPECT_EQ(h.net.sent.back().data.left(8), "00068100");
}

} // namespace
