// The real Ferrolift program against the simulator on loopback, each simulator on an address of its own.
#include "job_fixtures.h"
#include "tests/support/program_harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::flashBytes;
using testing_support::Simulator;
using testing_support::Updater;
using updater_tests::job3004;

namespace {

// The same seed gives the same bytes on every run. The state wraps at 32 bits, and the top byte is
// taken because the low bits of such a generator repeat after a short period.
QByteArray randomBytes(int n, uint32_t seed)
{
    QByteArray b(n, '\0');
    uint32_t x = seed;
    for (char& c : b) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return b;
}

// The file is flushed and closed when f goes out of scope, so the content is on disk before a
// program is started on it. A failed ASSERT leaves this helper only; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Counts log lines, not occurrences: a line holding the needle twice counts once. The match is a
// plain substring, so a needle must be long enough not to turn up inside other data.
int countLog(const QList<QByteArray>& log, const QByteArray& needle)
{
    return int(std::count_if(log.begin(), log.end(), [&](const QByteArray& l) { return l.contains(needle); }));
}

struct Images {
    QByteArray firmware, bank;
};

// Writes just the two images that operations for product ID 0x78 use. The job also names files for
// 0x49A, which do not exist here and are not needed while the simulator reports 0x78.
Images writeImages(const QTemporaryDir& dir, int firmwareSize, int bankSize)
{
    QDir().mkpath(dir.filePath("MASTER"));
    QDir().mkpath(dir.filePath("bin"));
    // Different seeds keep the two images apart, so one written in place of the other would show.
    Images i{randomBytes(firmwareSize, 1), randomBytes(bankSize, 2)};
    writeFile(dir.filePath("MASTER/Sim48805.sim"), i.firmware);
    writeFile(dir.filePath("bin/bank.bin"), i.bank);
    return i;
}

QString writeJob(const QTemporaryDir& dir, const QString& ip)
{
    const QString path = dir.filePath("Ferrolift.xml");
    writeFile(path, job3004(ip, dir.filePath("MASTER"), dir.filePath("bin")));
    return path;
}

} // namespace

TEST(FerroliftProgram, ConfiguratorJobFor3004WritesVerifiesAndRestarts)
{
    QTemporaryDir dir;
    // 20000 is 78 chunks of 256 bytes and a short one of 32, while 6144 is exactly 24, so both
    // kinds of ending are covered.
    const Images img = writeImages(dir, 20000, 6144);
    Simulator sim(dir);
    // Puts ID 0x78 at the job's protection address 0x78000, which selects the operations enabled
    // for 0x78.
    if (!sim.start({"--product-id", "0x78000=0x78"})) return;
    Updater up;
    up.start(writeJob(dir, sim.address()), 100);
    ASSERT_TRUE(up.waitFinished(20000)) << up.output().toStdString();
    EXPECT_EQ(up.lastStatus(), "INIT : OK | FIRMWARE : OK | PROJECT : OK | 100%");
    EXPECT_TRUE(up.output().contains("FIRMWARE : Write in Progress..."));
    EXPECT_TRUE(up.output().contains("FIRMWARE : Read in Progress..."));
    const devsim::Flash flash = sim.stop();
    EXPECT_EQ(flashBytes(flash, 0x8000, img.firmware.size()), img.firmware);
    EXPECT_EQ(flashBytes(flash, 0x68000, img.bank.size()), img.bank);
    // Closing record: 0x8000, 0x8000 + 20000 = 0xCE20, then the byte sum, little-endian.
    uint32_t sum = 0;
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be added as
    // negative numbers.
    for (char c : img.firmware) sum += uint8_t(c);
    QByteArray css("\x00\x80\x00\x00\x20\xCE\x00\x00", 8);
    for (int i = 0; i < 4; ++i) css += char(sum >> (8 * i));
    EXPECT_EQ(flashBytes(flash, 0x78100, 12), css);
    const auto log = sim.log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().endsWith("00000000410000"));  // the application restarts last
    // 00078100 is memory type 00 and address 078100 as they stand in the ASCII request.
    EXPECT_EQ(countLog(log, "00078100") , 1);            // one closing record
    EXPECT_FALSE(QFile::exists(dir.filePath("MASTER/BankReadBack.brb")));
}

TEST(FerroliftProgram, UnlistedProductIdIsProtection)
{
    QTemporaryDir dir;
    writeImages(dir, 2000, 512);
    // 0x55 is neither of the job's protection IDs, 0x78 and 0x49A.
    Simulator sim(dir);
    if (!sim.start({"--product-id", "0x78000=0x55"})) return;
    Updater up;
    up.start(writeJob(dir, sim.address()), 10);
    ASSERT_TRUE(up.waitFinished(15000));
    EXPECT_TRUE(up.lastStatus().startsWith("INIT : PROTECTION | FIRMWARE : Waiting... | PROJECT : Waiting..."));
    const devsim::Flash flash = sim.stop();
    // 020100 is command 02 with length 0100, as in the header of a full 256-byte write. The
    // 2000-byte firmware would need seven of those.
    EXPECT_EQ(countLog(sim.log(), "020100"), 0);  // no chunk written
    // 0xFF is what a flash address reads as when nothing was written to it.
    EXPECT_EQ(flash.get(0, 0x8000), 0xFF);
}

TEST(FerroliftProgram, NoBootLoaderIsDeviceNotFound)
{
    QTemporaryDir dir;
    writeImages(dir, 2000, 512);
    Simulator sim(dir);
    if (!sim.start({"--silent"})) return;
    Updater up;
    up.start(writeJob(dir, sim.address()), 10);
    ASSERT_TRUE(up.waitFinished(20000));
    EXPECT_TRUE(up.lastStatus().startsWith("INIT : Device Not Found"));
    sim.stop();
    const auto log = sim.log();
    // The needle is port, request length and text: the hello has 14 characters. Both boot ports
    // must be tried equally often before the device is given up.
    EXPECT_EQ(countLog(log, "2008 14 00000000500000"), 51);
    EXPECT_EQ(countLog(log, "2007 14 00000000500000"), 51);
}

TEST(FerroliftProgram, MissingImages)
{
    // Images are missed at their own step: without firmware the project is still waiting, while
    // without the bank the firmware has already been written.
    struct Case { const char* file; const char* status; } cases[] = {
        {"MASTER/Sim48805.sim", "INIT : OK | FIRMWARE : File Firmware not found | PROJECT : Waiting..."},
        {"bin/bank.bin", "INIT : OK | FIRMWARE : OK | PROJECT : File Project not found"},
    };
    for (const Case& c : cases) {
        // A new folder and simulator for each case, so no files or flash content carry over.
        QTemporaryDir dir;
        writeImages(dir, 2000, 512);
        QFile::remove(dir.filePath(c.file));
        Simulator sim(dir);
        if (!sim.start({"--product-id", "0x78000=0x78"})) return;
        Updater up;
        up.start(writeJob(dir, sim.address()), 10);
        ASSERT_TRUE(up.waitFinished(15000));
        // Compares the beginning only, since the status line ends in a percentage.
        EXPECT_TRUE(up.lastStatus().startsWith(c.status)) << up.lastStatus().toStdString();
    }
}

TEST(FerroliftProgram, TenthOfRepliesDroppedStillVerifies)
{
    QTemporaryDir dir;
    // 8192 and 2048 bytes make 32 + 8 = 40 full chunks, the count the log is compared with below.
    const Images img = writeImages(dir, 8192, 2048);
    Simulator sim(dir);
    // The fixed seed goes with the drop rate so that runs stay comparable.
    if (!sim.start({"--product-id", "0x78000=0x78", "--drop", "10", "--seed", "5"})) return;
    Updater up;
    up.start(writeJob(dir, sim.address()), 10);
    ASSERT_TRUE(up.waitFinished(40000));
    EXPECT_TRUE(up.lastStatus().startsWith("INIT : OK | FIRMWARE : OK | PROJECT : OK")) << up.lastStatus().toStdString();
    const devsim::Flash flash = sim.stop();
    EXPECT_EQ(flashBytes(flash, 0x8000, img.firmware.size()), img.firmware);
    EXPECT_EQ(flashBytes(flash, 0x68000, img.bank.size()), img.bank);
    // A full write request is 528 characters long, so more than 40 such lines means that chunks
    // were repeated after lost replies.
    EXPECT_GT(countLog(sim.log(), " 528 "), (8192 + 2048) / 256);  // some chunks went again
    // Chunks sent again are not summed twice: 0x8000, 0x8000 + 8192 = 0xA000, the byte sum, little-endian.
    uint32_t sum = 0;
    for (char c : img.firmware) sum += uint8_t(c);
    QByteArray css("\x00\x80\x00\x00\x00\xA0\x00\x00", 8);
    for (int i = 0; i < 4; ++i) css += char(sum >> (8 * i));
    EXPECT_EQ(flashBytes(flash, 0x78100, 12), css);
}

TEST(FerroliftProgram, CorruptedReadBackIsNeverSuccess)
{
    QTemporaryDir dir;
    writeImages(dir, 4096, 512);
    Simulator sim(dir);
    // 0x8123 lies 291 bytes into the firmware, in its second chunk, so the fault appears inside
    // the image and not at its edge.
    if (!sim.start({"--product-id", "0x78000=0x78", "--corrupt-read", "0x8123"})) return;
    Updater up;
    up.start(writeJob(dir, sim.address()), 10);
    ASSERT_TRUE(up.waitFinished(15000));
    EXPECT_TRUE(up.lastStatus().startsWith("INIT : OK | FIRMWARE : Error After Read")) << up.lastStatus().toStdString();
    // Searches the whole output: success must not be shown even for a moment before the error.
    EXPECT_FALSE(up.output().contains("FIRMWARE : OK"));
}

TEST(FerroliftProgram, RepliesFromAnotherAddressAreIgnored)
{
    QTemporaryDir dir;
    writeImages(dir, 2000, 512);
    Simulator sim(dir);
    // The simulator receives the requests but answers from another loopback address, so the result
    // must equal that of a silent device.
    if (!sim.start({"--product-id", "0x78000=0x78", "--reply-from", testing_support::randomLoopback()})) return;
    Updater up;
    up.start(writeJob(dir, sim.address()), 10);
    ASSERT_TRUE(up.waitFinished(20000));
    EXPECT_TRUE(up.lastStatus().startsWith("INIT : Device Not Found"));
    sim.stop();
    // The 42 request must not go out, which shows that the foreign hello answers did not move the
    // update forward.
    EXPECT_EQ(countLog(sim.log(), "00000000420000"), 0);
}

TEST(FerroliftProgram, ShortRepliesDoNotCrash)
{
    QTemporaryDir dir;
    writeImages(dir, 2000, 512);
    Simulator sim(dir);
    if (!sim.start({"--product-id", "0x78000=0x78", "--short-replies"})) return;
    Updater up;
    up.start(writeJob(dir, sim.address()), 10);
    ASSERT_TRUE(up.waitFinished(20000));
    // waitFinished waits for the end of the job, not of the process, so a program that is still
    // running here has not crashed.
    EXPECT_EQ(up.process().state(), QProcess::Running);
    EXPECT_FALSE(up.lastStatus().contains("OK | PROJECT : OK"));
}

TEST(FerroliftProgram, MissingMandatoryKeyEndsWithoutTraffic)
{
    QTemporaryDir dir;
    writeImages(dir, 2000, 512);
    Simulator sim(dir);
    if (!sim.start({"--product-id", "0x78000=0x78"})) return;
    QByteArray job = job3004(sim.address(), dir.filePath("MASTER"), dir.filePath("bin"));
    // The text must match job3004's output exactly. Boot_Port_Sec and the operations' own Ope_Port
    // stay in place, so a single key is missing.
    job.replace("<Boot_Port>2008</Boot_Port>", "");
    const QString path = dir.filePath("broken.xml");
    writeFile(path, job);
    Updater up;
    up.start(path, 100);
    // Waits for the process itself, because a refused job ends the program instead of leaving its
    // window open.
    ASSERT_TRUE(up.process().waitForFinished(10000));
    EXPECT_NE(up.process().exitCode(), 0);
    EXPECT_TRUE(up.process().readAllStandardError().contains("Boot_Port"));
    sim.stop();
    // Read after the simulator has stopped; an empty log means that no request reached it.
    EXPECT_TRUE(sim.log().isEmpty());
}

TEST(FerroliftProgram, ReadsFerroliftXmlBesideItselfWithoutArguments)
{
    // No job beside the program in the build tree: it ends at once without a window or traffic.
    if (QFile::exists(QFileInfo(FERROLIFT_PATH).dir().filePath("Ferrolift.xml")))
        GTEST_SKIP() << "a job file lies beside the program";
    // Uses a bare QProcess because the start must have no arguments, while the Updater helper is
    // given a job path.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform lets the program start on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(FERROLIFT_PATH, {});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_NE(p.exitCode(), 0);
}
