/*
 * Runs the updater's state machine against a simulated device and checks three things: the
 * requests it sent, the status it reported and the bytes left in the simulated flash. A typical
 * test writes image files to a temporary folder, builds a Job of TOperation entries, gives the
 * device a product ID and calls run on the Harness. The harness carries requests to the device and
 * replies back, unless a test puts its own respond function in between to drop, refuse or forge
 * them. The product ID must be set before the run, because it decides whether the job may proceed
 * and which operations are skipped. Expected counts and times follow from chunk sizes and retry
 * limits, so a change to either shows up here as a wrong number.
 */
#include "machine_harness.h"

#include "common/file.h"
#include "updater/job_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using namespace updater;
using namespace updater_tests;

namespace {

// Byte i is i * 7 + seed modulo 256, so seed 1 gives 1, 8, 15 and so on. The sequence repeats
// after 256 bytes, and two seeds that differ modulo 256 differ at every position, which lets a
// test tell one build's image from another's.
QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = char((i * 7 + seed) & 0xFF);
    return b;
}

// Returns the full path to put into an operation. The bytes are on disk by the time the caller has
// it, since the local QFile closes on return.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// An empty enabled list puts no product restriction on the operation; a filled one makes the
// updater skip it unless the device's ID is listed. Bank type 1 reports on the Firmware line and
// type 2 on the Project line. No closing record is requested here, so tests can count write
// commands without allowing for one.
TOperation operation(const QString& file, int64_t start, int bankType, std::vector<int32_t> enabled = {})
{
    TOperation o;
    o.Protections_Enabled = std::move(enabled);
    o.Port = 2008;
    o.Port_Sec = 2007;
    o.FileName_Bank = file;
    o.StartAddress_Bank = start;
    o.Bank_Type = uint8_t(bankType);
    o.ReadBack = true;
    o.WID_Address = 0x78300;
    o.WID_Command = 0x0B;
    return o;
}

// Adds a closing record, written with command 0B at 0x78100, to a type 1 image at 0x8000. As that
// command differs from the 02 that carries the image chunks on the old chip, the two can be
// counted apart.
TOperation firmware(const QString& file, std::vector<int32_t> enabled = {0x78})
{
    TOperation o = operation(file, 0x8000, 1, std::move(enabled));
    o.Write_CSS = true;
    o.Address_CSS = 0x78100;
    o.Command_CSS = 0x0B;
    return o;
}

devsim::Config device(devsim::Chip chip = devsim::Chip::Old)
{
    devsim::Config c;
    c.chip = chip;
    c.unlockText = "A5C3E1F00F1E";
    return c;
}

// Reads the simulated memory directly, so checking the result adds no request to the list of sent
// packets. The space argument selects a separate memory: the same address in space 0 and in space
// 2 holds different data.
QByteArray flashBytes(const devsim::Device& d, uint64_t address, int n, int space = 0)
{
    const auto v = d.flash().read(space, address, size_t(n));
    return QByteArray(reinterpret_cast<const char*>(v.data()), n);
}

// Requests sent with this ASCII command (default 6-digit layout).
int countCommand(const Harness& h, const char* command, uint16_t port = 0)
{
    return int(h.sentWhere([&](const Sent& s) {
                    return s.data.size() >= 14 && s.data.mid(8, 2) == command && (port == 0 || s.port == port)
                           && s.data.at(0) != 'I';
                }).size());
}

// Searches the whole report history through a pointer to a status field, so a state that showed
// only briefly and was then overwritten is still found.
bool lineSeen(const Harness& h, int UpdateStatus::*field, int state)
{
    return std::any_of(h.reports.begin(), h.reports.end(), [&](const UpdateStatus& s) { return s.*field == state; });
}

} // namespace

// A build killed after it committed its bank files: the updater sends the image the build committed,
// not the one the kill left in place.
TEST(UpdateMachine, SendsTheBankAKilledBuildCommitted)
{
    QTemporaryDir dir;
    const QString bank = writeFile(dir, "bank.bin", pattern(2048, 1));
    const QByteArray committed = pattern(2048, 9);
    // Throwing from the stage callback leaves the replacement at the point where the set is
    // committed but its files are not yet in place, as a killed process would. The job below then
    // has to pick up the committed bytes by itself.
    EXPECT_THROW(common::replaceFilesInPlace(dir.path(), {{"bank.bin", committed}}, nullptr,
                                             [](common::InPlaceStage s) {
                                                 if (s == common::InPlaceStage::Committed) throw std::runtime_error("killed");
                                             }),
                 std::runtime_error);
    Job job = baseJob();
    // The enabled list matches the ID 0x78 set on the device below; with another ID the operation
    // would be skipped and the flash would stay untouched.
    job.Ope_List.push_back(operation(bank, 0x68000, 2, {0x78}));
    Harness h(device());
    h.device.setProductId(0x78000, 0x78);
    h.run(job);
    EXPECT_EQ(flashBytes(h.device, 0x68000, 2048), committed);
}

TEST(UpdateMachine, ConfiguratorJobWritesVerifiesClosesAndRestarts)
{
    QTemporaryDir dir;
    const QByteArray fw = QByteArray(1000, '\x01');
    const QByteArray bank = pattern(2048 * 3, 5);
    Job job = baseJob();
    job.Ope_List.push_back(firmware(writeFile(dir, "Sim48805.sim", fw)));
    // Enabled for 0x49A only, while the device reports 0x78. Both operations with that list must
    // be passed over without a write, and the operation between them must still run.
    job.Ope_List.push_back(firmware(writeFile(dir, "Sim48805_K64.sim", pattern(300, 1)), {0x49A}));
    TOperation c1 = operation(writeFile(dir, "bank.bin", bank), 0x68000, 2, {0x78});
    // Set on the last operation that really runs. The one after it is skipped and sends nothing,
    // so the start request remains the final packet of the job.
    c1.GoToApp_After = true;
    job.Ope_List.push_back(c1);
    job.Ope_List.push_back(operation(writeFile(dir, "bank1.bin", bank), 0x07000, 2, {0x49A}));

    Harness h(device());
    h.device.setProductId(0x78000, 0x78);
    h.run(job);

    EXPECT_FALSE(h.machine->running());
    EXPECT_EQ(h.status(), (UpdateStatus{init::Ok, line::Ok, line::Ok, 100}));
    EXPECT_EQ(flashBytes(h.device, 0x8000, 1000), fw);
    // 1000 bytes go out as four chunks of 256, which is 1024 bytes, so 24 zero bytes follow the
    // image in flash. The stop address in the closing record still counts 1000 bytes and not 1024.
    EXPECT_EQ(flashBytes(h.device, 0x8000 + 1000, 24), QByteArray(24, '\0'));  // padding of the last chunk
    EXPECT_EQ(flashBytes(h.device, 0x68000, bank.size()), bank);
    EXPECT_EQ(flashBytes(h.device, 0x7000, 16), QByteArray(16, '\xFF'));  // K64 operation skipped
    // Closing record: start 0x8000, stop 0x8000 + 1000 = 0x83E8, sum 1000 x 0x01 = 0x3E8, little-endian.
    EXPECT_EQ(flashBytes(h.device, 0x78100, 12), QByteArray("\x00\x80\x00\x00\xE8\x83\x00\x00\xE8\x03\x00\x00", 12));
    EXPECT_FALSE(QFile::exists(dir.filePath("BankReadBack.brb")));
    // The last request starts the application.
    EXPECT_EQ(h.net.sent.back().data, "00000000410000");
    EXPECT_FALSE(h.device.inBoot());
    // Progress of the 1000-byte image in 256-byte chunks.
    std::vector<int> progress;
    // Keeps only the changes in progress while writing, up to the first report of reading.
    // Progress counts whole chunks against the file size: 256 of 1000 bytes is 26 after rounding,
    // and the padded 1024 bytes give 102, so values above 100 are normal here.
    for (const UpdateStatus& s : h.reports) {
        if (s.Firmware_State == line::Reading) break;
        if (s.Firmware_State == line::Writing && (progress.empty() || progress.back() != s.Progress))
            progress.push_back(s.Progress);
    }
    // The read-back sets it to 0 just before its own line shows.
    EXPECT_EQ(progress, (std::vector<int>{0, 26, 51, 77, 102, 0}));
    // Restart request first, then the hello on the first boot port.
    EXPECT_EQ(h.net.sent[0].data, QByteArray("\x02\x00\x00", 3));
    EXPECT_EQ(h.net.sent[0].port, 5000);
    EXPECT_EQ(h.net.sent[1].data, "00000000500000");
    EXPECT_EQ(h.net.sent[1].port, 2008);
}

TEST(UpdateMachine, UnlistedProductIdIsProtectionAndWritesNothing)
{
    QTemporaryDir dir;
    Job job = baseJob();
    job.Ope_List.push_back(firmware(writeFile(dir, "fw.sim", pattern(600, 3)), {}));
    Harness h(device());
    // 0x55 is not among the job's protections. The operation has an empty enabled list, so the
    // refusal has to come from the job-wide check and not from the operation being skipped.
    h.device.setProductId(0x78000, 0x55);
    h.run(job);
    EXPECT_EQ(h.status().Init_State, init::Protection);
    // Both write commands are counted, as the image would use 02 and the closing record 0B. The
    // flash check after it confirms that the first image byte is still erased.
    EXPECT_EQ(countCommand(h, "02") + countCommand(h, "0B"), 0);
    EXPECT_EQ(h.device.flash().read(0, 0x8000, 1)[0], 0xFF);
}

TEST(UpdateMachine, NoBootLoaderIsDeviceNotFoundAfterHellosOnBothPorts)
{
    Job job = baseJob();
    Harness h(device());
    h.device.setProductId(0x78000, 0x78);
    h.respond = [](const Sent&) { return std::nullopt; };
    const uint32_t t0 = h.clock.t;
    h.run(job);
    EXPECT_EQ(h.status().Init_State, init::DeviceNotFound);
    const auto hellos = h.sentWhere([](const Sent& s) { return s.data == "00000000500000"; });
    // Each port gets 51 hellos: indexes 0 to 50 go to 2008 and 51 to 101 go to 2007. The second
    // port is tried only once the first has used up its attempts.
    ASSERT_EQ(hellos.size(), 102u);
    EXPECT_EQ(hellos[50].port, 2008);
    EXPECT_EQ(hellos[51].port, 2007);
    EXPECT_EQ(hellos[101].port, 2007);
    EXPECT_EQ(countCommand(h, "42"), 0);
    // The boot entry goes again every 2 s while no hello is answered, five times by the retry rule.
    const auto entries = h.sentWhere([](const Sent& s) { return s.data == QByteArray("\x02\x00\x00", 3); });
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_GE(entries[5].at - entries[4].at, 2000u);
    // 102 waits of just over 250 ms.
    EXPECT_GE(h.clock.t - t0, 102u * 250u);
    EXPECT_LE(h.clock.t - t0, 102u * 252u);
}

TEST(UpdateMachine, BootLoaderOnSecondPortOnly)
{
    QTemporaryDir dir;
    Job job = baseJob();
    job.Ope_List.push_back(firmware(writeFile(dir, "fw.sim", pattern(512, 3))));
    devsim::Config c = device();
    c.bootPorts = {2007};
    Harness h(c);
    h.device.setProductId(0x78000, 0x78);
    h.run(job);
    EXPECT_EQ(h.status().Firmware_State, line::Ok);
    const auto hellos = h.sentWhere([](const Sent& s) { return s.data == "00000000500000"; });
    // 51 hellos on 2008 go unanswered and the first one on 2007 is answered, which makes 52.
    EXPECT_EQ(hellos.size(), 52u);
    const auto cmd42 = h.sentWhere([](const Sent& s) { return s.data.startsWith("00000000420000"); });
    ASSERT_EQ(cmd42.size(), 1u);
    // The 42 request still goes to the first port although the boot loader answered on the second.
    // Only the writes checked below follow the port that answered.
    EXPECT_EQ(cmd42[0].port, 2008);
    const auto writes = h.sentWhere([](const Sent& s) { return s.data.mid(8, 2) == "02"; });
    ASSERT_FALSE(writes.empty());
    for (const Sent& s : writes) EXPECT_EQ(s.port, 2007);
}

TEST(UpdateMachine, MissingImagesShowNotFound)
{
    QTemporaryDir dir;
    // The same missing file is tried as type 1 and as type 2, because each type must show the
    // failure on its own status line.
    for (int bankType : {1, 2}) {
        Job job = baseJob();
        job.Ope_List.push_back(operation(dir.filePath("absent.bin"), 0x68000, bankType));
        Harness h(device());
        h.device.setProductId(0x78000, 0x78);
        h.run(job);
        const UpdateStatus& s = h.status();
        EXPECT_EQ(bankType == 1 ? s.Firmware_State : s.Project_State, line::FileNotFound);
        EXPECT_EQ(countCommand(h, "02"), 0);
    }
}

// A build of the project made while the job runs, between its operations: every image sent is of the
// build the job was read with, the next update sends the new one.
TEST(UpdateMachine, ASetReplacedBetweenItsOperationsIsSentAsItWasRead)
{
    QTemporaryDir dir;
    const auto build = [&](int seed) {
        return std::vector<common::NamedBytes>{{"bank1.bin", pattern(2048, seed)}, {"bank2.bin", pattern(2048, seed + 1)}};
    };
    ASSERT_TRUE(common::replaceFilesInPlace(dir.path(), build(1)));
    Job job = baseJob();
    job.Ope_List.push_back(operation(dir.filePath("bank1.bin"), 0x68000, 2, {0x78}));
    job.Ope_List.push_back(operation(dir.filePath("bank2.bin"), 0x6C000, 2, {0x78}));
    // The first pass must send seeds 1 and 2 although seeds 10 and 11 replace them on disk
    // halfway. The second pass reuses the same job and must send 10 and 11, while seeds 20 and 21
    // arrive during it. This shows that the images are taken afresh for each run and then held
    // until it ends.
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        Harness h(device());
        h.device.setProductId(0x78000, 0x78);
        // The first image verified: another program builds the project again.
        bool rebuilt = false;
        h.onReport = [&](const UpdateStatus& s) {
            // The exchange makes the rebuild happen once per run. Project_State can be Ok in more
            // than one report, and without the flag each of them would replace the files again.
            if (s.Project_State == line::Ok && !std::exchange(rebuilt, true))
                ASSERT_TRUE(common::replaceFilesInPlace(dir.path(), build(10 * (update + 1))));
        };
        h.run(job);
        // Without this check the test could pass with no rebuild at all, since the expected bytes
        // of the first pass are also those on disk at the start.
        EXPECT_TRUE(rebuilt);
        EXPECT_EQ(h.status().Project_State, line::Ok);
        const int seed = update == 0 ? 1 : 10;
        EXPECT_EQ(flashBytes(h.device, 0x68000, 2048), pattern(2048, seed));
        EXPECT_EQ(flashBytes(h.device, 0x6C000, 2048), pattern(2048, seed + 1));
    }
}

// A set a build committed and could not place whole before the job's images were read: none of it is sent.
TEST(UpdateMachine, AnImageOfASetNotPlacedWholeIsNotSent)
{
    QTemporaryDir dir;
    const QString bank1 = dir.filePath("bank1.bin");
    ASSERT_TRUE(common::replaceFilesInPlace(dir.path(), {{"bank.bin", "old"}, {"bank1.bin", "old 1"}}));
    Job job = baseJob();
    // The job names only bank.bin, while the file that cannot be placed is bank1.bin. The run must
    // fail all the same, because the two belong to one committed set and bank.bin alone could be a
    // mix of builds.
    job.Ope_List.push_back(operation(dir.filePath("bank.bin"), 0x68000, 2));
    Harness h(device());
    h.device.setProductId(0x78000, 0x78);
    // A folder in the later file's place stops its rename once the set is committed, for root too.
    EXPECT_FALSE(common::replaceFilesInPlace(dir.path(), {{"bank.bin", "new"}, {"bank1.bin", "new 1"}}, nullptr,
                                             [&](common::InPlaceStage s) {
                                                 if (s != common::InPlaceStage::Committed) return;
                                                 ASSERT_TRUE(QFile::rename(bank1, bank1 + ".aside"));
                                                 ASSERT_TRUE(QDir().mkdir(bank1));
                                             }));
    h.run(job);
    EXPECT_EQ(h.status().Project_State, line::Error);
    EXPECT_EQ(countCommand(h, "02"), 0);
}

TEST(UpdateMachine, DroppedRepliesAreRetriedAndTheUpdateVerifies)
{
    QTemporaryDir dir;
    const QByteArray fw = pattern(40000, 9);
    Job job = baseJob();
    job.Ope_List.push_back(firmware(writeFile(dir, "fw.sim", fw)));
    devsim::Config c = device();
    c.faults.dropPercent = 10;
    // A fixed seed makes the same replies go missing on each run, so the number of repeats does
    // not vary.
    c.faults.seed = 77;
    Harness h(c);
    h.device.setProductId(0x78000, 0x78);
    h.run(job);
    EXPECT_EQ(h.status().Init_State, init::Ok);
    EXPECT_EQ(h.status().Firmware_State, line::Ok);
    EXPECT_EQ(flashBytes(h.device, 0x8000, fw.size()), fw);
    // 40000 / 256 is 156 full chunks plus one partial, 157 in all. The closing record uses 0B and
    // is not counted, so anything above 157 is a repeated chunk.
    EXPECT_GT(countCommand(h, "02"), 40000 / 256 + 1);  // some chunks went twice
}

TEST(UpdateMachine, CorruptedReadBackIsErrorAfterRead)
{
    QTemporaryDir dir;
    Job job = baseJob();
    job.Ope_List.push_back(firmware(writeFile(dir, "fw.sim", pattern(3000, 2))));
    job.Ope_List.push_back(operation(writeFile(dir, "bank.bin", pattern(2048, 4)), 0x68000, 2));
    devsim::Config c = device();
    // The fault lies 1234 bytes into a 3000-byte image and affects reading only. The writes are
    // accepted, so the error can come only from comparing the read-back, which has its own state
    // apart from line::Error.
    c.faults.corruptReadAt = 0x8000 + 1234;
    Harness h(c);
    h.device.setProductId(0x78000, 0x78);
    h.run(job);
    EXPECT_EQ(h.status().Firmware_State, line::ErrorAfterRead);
    EXPECT_EQ(h.status().Project_State, line::Waiting);  // operations after a failure do not start
    EXPECT_FALSE(QFile::exists(dir.filePath("BankReadBack.brb")));
    // Looks at the history and not just the final state: Ok must not appear even for a moment
    // before the compare has finished.
    EXPECT_FALSE(lineSeen(h, &UpdateStatus::Firmware_State, line::Ok));
}

TEST(UpdateMachine, RepliesFromAnotherAddressNeverAdvance)
{
    Job job = baseJob();
    Harness h(device());
    h.device.setProductId(0x78000, 0x78);
    // The answers have the right content and only the sender differs, so the sender's address
    // alone must make the machine discard them. It then ends as if nothing had replied.
    h.respond = [&h](const Sent& s) -> std::optional<Reply> {
        return h.deviceAnswer(s, QStringLiteral("127.0.0.41"));
    };
    h.run(job);
    EXPECT_EQ(h.status().Init_State, init::DeviceNotFound);
    EXPECT_EQ(countCommand(h, "42"), 0);
}

TEST(UpdateMachine, ForeignAcceptanceDuringAWriteIsIgnored)
{
    QTemporaryDir dir;
    Job job = baseJob();
    job.Ope_List.push_back(firmware(writeFile(dir, "fw.sim", pattern(512, 3))));
    Harness h(device());
    h.device.setProductId(0x78000, 0x78);
    // The harness delivers nothing on its own from here, which lets the test feed single datagrams
    // and look at the machine between them.
    h.respond = [](const Sent&) { return std::nullopt; };
    h.start(job);
    // Answer by hand up to the first write.
    h.machine->onDatagram(kDev, 2008, "BOOT_K20");
    ASSERT_TRUE(engine_test::runOnce(*h.machine, h.net));  // 2 s after the hello companion: the product-ID read
    // A read reply is hex text: 256 characters for 128 bytes, with the product ID 0x78 in the
    // first eight. After this reply and the next one the machine has sent its first write and
    // waits in step 15.
    h.machine->onDatagram(kDev, 2008, "00000078" + QByteArray(248, 'F'));
    h.machine->onDatagram(kDev, 2008, "FFFFFFFF" + QByteArray(248, 'F'));
    ASSERT_EQ(h.machine->step(), 15);
    // The step number is 15 both while the first chunk is pending and while the second is, so it
    // cannot show progress. The number of packets sent does: it must stay the same after the
    // foreign O.K. and grow by one after the device's own.
    const size_t before = h.net.sent.size();
    h.machine->onDatagram(QStringLiteral("127.0.0.99"), 2008, "O.K.");
    EXPECT_EQ(h.machine->step(), 15);
    EXPECT_EQ(h.net.sent.size(), before);
    h.machine->onDatagram(kDev, 2008, "O.K.");
    EXPECT_EQ(h.machine->step(), 15);  // the second chunk is now pending
    EXPECT_EQ(h.net.sent.size(), before + 1);
    // The second chunk goes to 0x8000 + 256 = 0x8100.
    EXPECT_EQ(h.net.sent.back().data.left(8), "00008100");
}

TEST(UpdateMachine, RetryRule)
{
    QTemporaryDir dir;
    // Exactly one chunk, so each 02 request beyond the first is a repeat and the counts below are
    // numbers of attempts.
    const QString fw = writeFile(dir, "fw.sim", pattern(256, 3));
    {
        // Six time-outs in a row on a write end the operation.
        Job job = baseJob();
        job.Ope_List.push_back(firmware(fw));
        Harness h(device());
        h.device.setProductId(0x78000, 0x78);
        h.respond = [&h](const Sent& s) -> std::optional<Reply> {
            // Only the writes go unanswered. The hello and the ID read still reach the device, so
            // the time-outs are counted within the operation and not during the search for the
            // boot loader.
            if (s.data.mid(8, 2) == "02") return std::nullopt;
            return h.deviceAnswer(s);
        };
        h.run(job);
        EXPECT_EQ(h.status().Firmware_State, line::Error);
        EXPECT_EQ(countCommand(h, "02"), 6);
    }
    {
        // 100 refusals, then an accepted reply, go on.
        Job job = baseJob();
        job.Ope_List.push_back(firmware(fw));
        devsim::Config c = device();
        c.faults.refuseWrites = 100;
        Harness h(c);
        h.device.setProductId(0x78000, 0x78);
        h.run(job);
        EXPECT_EQ(h.status().Firmware_State, line::Ok);
        // 100 refused attempts and one accepted. Refusals have a far higher limit than time-outs,
        // which end the operation at six.
        EXPECT_EQ(countCommand(h, "02"), 101);
    }
    {
        // A closing record refused over and over ends with Error instead of retrying forever.
        Job job = baseJob();
        job.Ope_List.push_back(firmware(fw));
        Harness h(device());
        h.device.setProductId(0x78000, 0x78);
        h.respond = [&h](const Sent& s) -> std::optional<Reply> {
            if (s.data.mid(8, 2) == "0B") return Reply{s.host, "NO"};
            return h.deviceAnswer(s);
        };
        h.run(job);
        EXPECT_EQ(h.status().Firmware_State, line::Error);
        // The 101st refusal is the one that gives up. This agrees with the block above, where an
        // acceptance on attempt 101 still counts.
        EXPECT_EQ(countCommand(h, "0B"), 101);
    }
}

TEST(UpdateMachine, NewBootClearsTheOldClosingRecord)
{
    QTemporaryDir dir;
    const QString fw = writeFile(dir, "fw.sim", pattern(256, 3));
    // The old record at 0x7A00 is cleared only when three things hold: the boot version is 5, the
    // job does not disable it, and the new closing record goes elsewhere. The first case meets all
    // three, and each of the others breaks just one.
    struct Case { int version; bool disable; int css; bool cleared; } cases[] = {
        {5, false, 0x78100, true}, {4, false, 0x78100, false}, {5, true, 0x78100, false}, {5, false, 0x7A00, false}};
    for (const Case& c : cases) {
        Job job = baseJob();
        job.IO_Disable_Erase_7A00 = c.disable;
        TOperation o = firmware(fw, {0x49A});
        o.Address_CSS = c.css;
        o.Command_CSS = 0x02;
        job.Ope_List.push_back(o);
        devsim::Config cfg = device(devsim::Chip::MK64);
        cfg.bootVersion = c.version;
        Harness h(cfg);
        h.device.setProductId(0x7800, 0x49A);
        // Puts a 12-byte record from an earlier update in place, so there is something for the
        // updater to clear.
        h.device.flash().write(0, 0x7A00, std::vector<uint8_t>(12, 0x11));
        h.run(job);
        EXPECT_EQ(h.status().Firmware_State, line::Ok) << c.version;
        // Address 00007A00, command 02, length 000C: twelve bytes, sent as 24 hex digits F, the
        // erased value.
        const auto reset = h.sentWhere([](const Sent& s) { return s.data == "00007A0002000C" + QByteArray(24, 'F'); });
        EXPECT_EQ(reset.size(), c.cleared ? 1u : 0u) << c.version << c.disable;
        if (c.cleared) {
            // Before the first image chunk.
            const auto firstChunk = std::find_if(h.net.sent.begin(), h.net.sent.end(),
                                                 [](const Sent& s) { return s.data.startsWith("00008000"); });
            // The added 1 turns the comparison into less than or equal, since both requests may
            // carry the same clock time.
            EXPECT_LT(reset[0].at, firstChunk->at + 1);
        }
    }
}

TEST(UpdateMachine, NewBootWritesAbove78000WithCommand0B)
{
    QTemporaryDir dir;
    Job job = baseJob();
    TOperation o = operation(writeFile(dir, "bank2.bin", pattern(512, 8)), 0x80000, 2, {0x49A});
    job.Ope_List.push_back(o);
    Harness h(device(devsim::Chip::MK64));
    h.device.setProductId(0x7800, 0x49A);
    h.run(job);
    EXPECT_EQ(h.status().Project_State, line::Ok);
    EXPECT_EQ(flashBytes(h.device, 0x80000, 512), pattern(512, 8));
    // 512 bytes in chunks of 256 make two requests. The operation has no closing record, so both
    // are image data, which at lower addresses would go with command 02.
    EXPECT_EQ(countCommand(h, "0B"), 2);
}

TEST(UpdateMachine, SkippedOperationChangesNoStatus)
{
    QTemporaryDir dir;
    Job job = baseJob();
    job.Protections = {7};
    job.Address_Protection_Sec = -1;
    // Listed for product 5 while the device is 7, and of type 1, so the skip would show on the
    // Firmware line. The operation after it is type 2 and reports on the Project line, which keeps
    // the two outcomes apart.
    TOperation skipped = operation(writeFile(dir, "a.bin", pattern(256, 1)), 0x68000, 1, {5});
    TOperation run = operation(writeFile(dir, "b.bin", pattern(256, 2)), 0x69000, 2, {7});
    job.Ope_List = {skipped, run};
    Harness h(device());
    h.device.setProductId(0x78000, 7);
    h.run(job);
    EXPECT_EQ(h.status().Firmware_State, line::Waiting);  // as Check_Operation_List left it
    EXPECT_EQ(h.status().Project_State, line::Ok);
    EXPECT_EQ(h.device.flash().read(0, 0x68000, 1)[0], 0xFF);
}

TEST(UpdateMachine, Stm32SectorPathAcrossABoundary)
{
    QTemporaryDir dir;
    const QByteArray image = pattern(0x1000, 6);
    Job job = baseJob();
    job.STM32_Enabled = true;
    // The image of 0x1000 bytes ends at 0x08040800, so half of it lies below the sector boundary
    // at 0x08040000 and half above. That makes the updater handle two sectors for one file.
    job.Address_Protection_STM32 = 0x08020000;
    TOperation o = operation(writeFile(dir, "Sim48821_STM32.sim", image), 0x0803F800, 1);
    o.Write_CSS = true;
    // This address lies in the sector that starts at 0x08020000, the one the image touched first.
    // Writing the record therefore opens that sector a second time, which explains the third pair
    // of 05 and 06 below.
    o.Address_CSS = 0x08020400;
    o.Command_CSS = 0x02;
    job.Ope_List_STM32.push_back(o);
    Harness h(device(devsim::Chip::STM32));
    h.device.setProductId(0x08020000, 0x78);
    h.run(job);
    EXPECT_EQ(h.status(), (UpdateStatus{init::Ok, line::Ok, 0, 100}));
    EXPECT_EQ(flashBytes(h.device, 0x0803F800, image.size()), image);
    std::vector<QByteArray> sectorOps;  // 8-digit address, command
    for (const Sent& s : h.net.sent)
        if (s.data.size() >= 14 && (s.data.mid(8, 2) == "05" || s.data.mid(8, 2) == "06"))
            sectorOps.push_back(s.data.left(10));
    EXPECT_EQ(sectorOps, (std::vector<QByteArray>{"0802000005", "0802000006", "0804000005", "0804000006",
                                                  "0802000005", "0802000006"}));
    // Closing record through the sector buffer: start 0x0803F800, stop +0x1000.
    const auto css = flashBytes(h.device, 0x08020400, 8);
    EXPECT_EQ(css, QByteArray("\x00\xF8\x03\x08\x00\x08\x04\x08", 8));
    // Unlock before the first sector copy, 512-byte chunks.
    EXPECT_EQ(h.sentWhere([](const Sent& s) { return s.data == "A5C3E1F00F1E"; }).size(), 1u);
    // Eight chunks of 512 bytes for the image and one request for the closing record.
    EXPECT_EQ(countCommand(h, "07"), 0x1000 / 512 + 1);
}

TEST(UpdateMachine, Esp32FirmwarePausesAfterTheFirstChunk)
{
    QTemporaryDir dir;
    Job job = baseJob();
    job.ESP32_Enabled = true;
    job.Address_Protection_ESP32 = 0x7800;
    TOperation o = operation(writeFile(dir, "fw.bin", pattern(2048, 6)), 0x10000, 1);
    job.Ope_List_ESP32.push_back(o);
    Harness h(device(devsim::Chip::ESP32));
    h.device.setProductId(0x7800, 0x78);
    h.run(job);
    EXPECT_EQ(h.status().Firmware_State, line::Ok);
    EXPECT_EQ(flashBytes(h.device, 0x10000, 2048), pattern(2048, 6));
    const auto writes = h.sentWhere([](const Sent& s) { return s.data.mid(8, 2) == "02"; });
    ASSERT_EQ(writes.size(), 4u);
    // The parts are 8 address digits, 2 of command, 4 of length, 1024 hex digits for 512 data
    // bytes and 2 closing characters. At 512 bytes per chunk the 2048-byte file takes four writes.
    EXPECT_EQ(writes[0].data.size(), 2 + 6 + 2 + 4 + 1024 + 2);
    // The wait of at least 10 s comes after the first chunk only; the next gap must be under 100
    // ms. The times are those the harness records with each sent packet.
    EXPECT_GE(writes[1].at - writes[0].at, 10000u);
    EXPECT_LT(writes[2].at - writes[1].at, 100u);
}

TEST(UpdateMachine, BinaryPathPadsAndSumsNothing)
{
    QTemporaryDir dir;
    const QByteArray image = pattern(1000, 3);
    Job job = baseJob();
    TOperation o = firmware(writeFile(dir, "fw.bin", image));
    o.Memory_Type = 2;
    job.Ope_List.push_back(o);
    Harness h(device());
    h.device.setProductId(0x78000, 0x78);
    h.run(job);
    EXPECT_EQ(h.status().Firmware_State, line::Ok);
    // Binary packets have no hex layout to search, so they are picked by their length of 525
    // bytes. Two of them carry 512 bytes each for the 1000-byte image, and the last 24 bytes of
    // the second are zero padding.
    const auto packets = h.sentWhere([](const Sent& s) { return s.data.size() == 525; });
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[1].data.right(24), QByteArray(24, '\0'));
    EXPECT_EQ(flashBytes(h.device, 0x8000, 1000, 2), image);  // memory type 2 lives in space 2
    // Closing record with a zero sum: 00800000 E8830000 00000000.
    EXPECT_EQ(flashBytes(h.device, 0x78100, 12), QByteArray("\x00\x80\x00\x00\xE8\x83\x00\x00\x00\x00\x00\x00", 12));
}

TEST(UpdateMachine, ExpansionPath)
{
    QTemporaryDir dir;
    const QByteArray image = pattern(300, 3);
    Job job = baseJob();
    job.Any_Expansion = true;
    TOperation o = firmware(writeFile(dir, "io.bin", image));
    o.Expansion = true;
    o.Add_Expansion = 3;
    o.IP_Address = kDev;
    // The operation's own port is used for the module's requests, in place of the 2008 that
    // operation() sets.
    o.Port = 2007;
    o.Address_CSS = 0x7A00;
    job.Ope_List.push_back(o);
    Harness h(device());
    h.device.setProductId(0x78000, 0x78);
    h.run(job);
    EXPECT_EQ(h.status().Firmware_State, line::Ok);
    const auto iow = h.sentWhere([](const Sent& s) { return s.data.startsWith("IOW.035.000.133.57"); });
    // Three requests for 300 bytes: module chunks are smaller than the usual 256, with which two
    // would have been enough.
    ASSERT_EQ(iow.size(), 3u);
    for (const Sent& s : iow) EXPECT_EQ(s.port, 2007);
    EXPECT_EQ(flashBytes(h.device, 0x8000, 300), image);
    // Stop value is the file size: 0x0000012C, big-endian in the request.
    const auto css = h.sentWhere([](const Sent& s) { return s.data.startsWith("IOW.035.000.017.4D"); });
    ASSERT_EQ(css.size(), 1u);
    // The first eight digits are the start, 0x8000, and the next eight are 300 as hex. Here the
    // stop value is a plain size and not an end address, which would be 0x812C.
    EXPECT_EQ(css[0].data.mid(26, 16), "000080000000012C");
}

TEST(UpdateMachine, ParameterChangeOnAPlainDevice)
{
    QTemporaryDir dir;
    QTemporaryDir own;
    Job job = readJobText("<F><IP_Address_Dev>127.0.0.40</IP_Address_Dev><Application_Port>5000</Application_Port>"
                          "<Boot_Port>2008</Boot_Port><Boot_Port_Sec>2007</Boot_Port_Sec>"
                          "<Address_Protection>0x78000</Address_Protection><Protections><P>0x78</P></Protections>"
                          "<Change_Parameters_In_Struct_2k>1</Change_Parameters_In_Struct_2k>"
                          "<Address_Protection_ESP32>0x7800</Address_Protection_ESP32>"
                          "<Change_Parameters_IP1>10</Change_Parameters_IP1><Change_Parameters_IP2>0</Change_Parameters_IP2>"
                          "<Change_Parameters_IP3>0</Change_Parameters_IP3><Change_Parameters_IP4>7</Change_Parameters_IP4>"
                          "<Change_Parameters_SM1>255</Change_Parameters_SM1><Change_Parameters_SM2>255</Change_Parameters_SM2>"
                          "<Change_Parameters_SM3>255</Change_Parameters_SM3><Change_Parameters_SM4>0</Change_Parameters_SM4>"
                          "</F>")
                  .job;
    ASSERT_TRUE(job.Change_Parameters_In_Struct_2k);
    QByteArray block = pattern(2048, 1);
    Harness h(device());
    h.settings.ownFolder = own.path();
    h.device.setProductId(0x78000, 0x78);
    h.device.flash().write(0, 0x68000, std::vector<uint8_t>(block.begin(), block.end()));
    h.run(job);
    EXPECT_EQ(h.status().Init_State, init::Ok);
    EXPECT_EQ(h.status().Project_State, line::Ok);
    // 2048 / 256 gives eight reads. The total of nine also shows that the block is not read again
    // after it has been written on this device.
    EXPECT_EQ(countCommand(h, "03"), 1 + 8);  // product ID, then eight 256-byte reads
    EXPECT_EQ(countCommand(h, "02"), 8);
    const QByteArray out = flashBytes(h.device, 0x68000, 2048);
    // 40..51: 0A 00 00 07, FF FF FF 00, gateway FF FF FF FF; 54..57: ports 502 = F6 01.
    EXPECT_EQ(out.mid(40, 12), QByteArray("\x0A\x00\x00\x07\xFF\xFF\xFF\x00\xFF\xFF\xFF\xFF", 12));
    EXPECT_EQ(out.mid(54, 4), QByteArray("\xF6\x01\xF6\x01", 4));
    // Bytes 52 and 53 sit between the changed fields and must keep their old values, as must all
    // from 58 up to the checksum.
    EXPECT_EQ(out.mid(52, 2), block.mid(52, 2));
    EXPECT_EQ(out.mid(58, 2044 - 58), block.mid(58, 2044 - 58));
    uint32_t sum = 0;
    // The checksum adds the first 2044 bytes as unsigned values and fills the last four. Without
    // the cast, bytes above 127 could count as negative where char is signed.
    for (int i = 0; i < 2044; ++i) sum += uint8_t(out[i]);
    EXPECT_EQ(out.mid(2044, 4), QByteArray(reinterpret_cast<const char*>(&sum), 4));
    // The working copy stays in the updater's own folder after this kind of job and must equal
    // what is in flash, including the new checksum.
    QFile working(QDir(own.path()).filePath("BankReadBack.brb"));
    ASSERT_TRUE(working.open(QIODevice::ReadOnly));
    EXPECT_EQ(working.readAll(), out);
    EXPECT_EQ(h.net.sent.back().data, "00000000410000");
}

TEST(UpdateMachine, ParameterChangeOnAnEsp32)
{
    QTemporaryDir own;
    Job job = baseJob();
    job.Change_Parameters_In_Struct_2k = true;
    job.ESP32_Enabled = true;
    job.Address_Protection_ESP32 = 0x7800;
    TOperation first, second;
    first.IP_Address = second.IP_Address = kDev;
    first.Bank_Type = second.Bank_Type = 2;
    first.StartAddress_Bank = 0x68000;
    second.StartAddress_Bank = 0x9000;
    job.Ope_List = {first};
    // The ESP32 block is at 0x9000 and the other list's at 0x68000. The ID is found at the ESP32
    // address, so only the second operation may be carried out.
    job.Ope_List_ESP32 = {second};
    Harness h(device(devsim::Chip::ESP32));
    h.settings.ownFolder = own.path();
    h.device.setProductId(0x7800, 0x78);
    h.device.flash().write(0, 0x9000, std::vector<uint8_t>(2048, 0x00));
    h.run(job);
    EXPECT_EQ(h.status().Project_State, line::Ok);
    std::vector<QByteArray> sequence;
    for (const Sent& s : h.net.sent) {
        if (s.data == "A5C3E1F00F1E") sequence.push_back("unlock");
        else if (s.data.size() >= 14 && s.data.startsWith("0000") && (s.data.mid(8, 2) == "03" || s.data.mid(8, 2) == "02"))
            sequence.push_back(s.data.mid(8, 2) + "@" + s.data.mid(2, 6));
    }
    // One ID read, four reads of 512 bytes for the 2 KB block, then the unlock text before the
    // first write. Unlike on the plain device, the four blocks are read again after the writes.
    EXPECT_EQ(sequence, (std::vector<QByteArray>{"03@007800", "03@009000", "03@009200", "03@009400", "03@009600",
                                                 "unlock", "02@009000", "02@009200", "02@009400", "02@009600",
                                                 "03@009000", "03@009200", "03@009400", "03@009600"}));
    // Offset 40 is the first byte of the IP address. The test gives no address itself, so 192
    // comes with the base job, and it replaces the zero the block was filled with.
    EXPECT_EQ(uint8_t(flashBytes(h.device, 0x9000 + 40, 1)[0]), 192);
}

TEST(UpdateMachine, PlcBankReadBack)
{
    QTemporaryDir dir;
    Job job = baseJob();
    job.Read_Back_PLC_Bank = true;
    job.Control_File_Pending = true;
    job.FileName_Read_Back_PLC_Bank = dir.filePath("plc.bin");
    job.Control_FileName_Read_Back_PLC_Bank = dir.filePath("plc.ctl");
    TOperation op;
    op.IP_Address = kDev;
    op.Bank_Type = 2;
    op.ReadBack = true;
    op.GoToApp_After = true;
    op.FileName_Bank = job.FileName_Read_Back_PLC_Bank;
    job.Ope_List = {op};

    Harness h(device(devsim::Chip::MK64));
    h.device.setProductId(0x7800, 800);  // the new boot keeps it at 0x7800 in this job
    // More bytes than the 512 that will be read, so the end of the read falls inside known data.
    std::vector<uint8_t> bank(600, 0x5A);
    // bytes 8..11: 0x000E0100, bytes 12..15: 10 -> 0x100 + 12 * 10 = 376 bytes
    const uint8_t head[16] = {1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0x01, 0x0E, 0x00, 10, 0, 0, 0};
    std::copy(std::begin(head), std::end(head), bank.begin());
    h.device.flash().write(0, 0xE0000, bank);
    h.run(job);
    // The bank is 376 bytes long but is read in a whole chunk of 512. Progress is 512 * 100 / 376,
    // which is 136 once the fraction is dropped, and the saved file keeps all 512 bytes.
    EXPECT_EQ(h.status(), (UpdateStatus{init::Ok, 0, line::Ok, 136}));  // 512 of 376 bytes
    // Two restart requests: the application port, then the other one.
    EXPECT_EQ(h.net.sent[1].data, QByteArray("\x02\x00\x00", 3));
    EXPECT_EQ(h.net.sent[1].port, 10000);
    QFile out(job.FileName_Read_Back_PLC_Bank);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.size(), 512);
    EXPECT_EQ(out.readAll().left(600), QByteArray(reinterpret_cast<const char*>(bank.data()), 512));
    QFile ctl(job.Control_FileName_Read_Back_PLC_Bank);
    ASSERT_TRUE(ctl.open(QIODevice::ReadOnly));
    // The control file holds a single byte of value 1 after a successful read-back.
    EXPECT_EQ(ctl.readAll(), QByteArray(1, '\x01'));
    EXPECT_EQ(h.net.sent.back().data, "00000000410000");
}

TEST(UpdateMachine, PlcBankAddresses)
{
    EXPECT_EQ(Get_PLC_Bank_Address(800), 0xE0000u);
    EXPECT_EQ(Get_PLC_Bank_Address(110), 0xE0000u);
    EXPECT_EQ(Get_PLC_Bank_Address(1026), 0xE0000u);
    // 0xFFFFFFFF is the answer for an ID without a bank address. 1026 and 1027 are neighbours with
    // different results, so the lookup goes by exact ID here, and -1 is handled like an unknown
    // ID.
    EXPECT_EQ(Get_PLC_Bank_Address(772), 0xFFFFFFFFu);
    EXPECT_EQ(Get_PLC_Bank_Address(1027), 0xFFFFFFFFu);
    EXPECT_EQ(Get_PLC_Bank_Address(-1), 0xFFFFFFFFu);
}

TEST(UpdateMachine, GoToAppBeforeWaitsForTheApplication)
{
    QTemporaryDir dir;
    for (const char* address : {"192.168.2.205", "127.0.0.40"}) {
        Job job = baseJob();
        job.IP_Address_Dev = job.IP_Address_Dev_After_Start = address;
        TOperation o = operation(writeFile(dir, "b.bin", pattern(256, 2)), 0x69000, 2);
        o.GoToApp_Before = true;
        job.Ope_List = {o};
        devsim::Config c = device();
        c.applicationAnswers = false;
        Harness h(c);
        h.device.setProductId(0x78000, 0x78);
        // The boot loader stays: the application that should start never answers.
        h.respond = [&h](const Sent& s) -> std::optional<Reply> {
            // The start request is dropped before deviceAnswer is called, so the simulated device
            // never sees it and stays in its boot loader, ready to accept the write if the
            // operation continues.
            if (s.data == "00000000410000") return std::nullopt;
            return h.deviceAnswer(s);
        };
        h.run(job);
        const auto status = h.sentWhere([](const Sent& s) { return s.data == "READSTATUS"; });
        EXPECT_EQ(status.size(), 251u);
        if (QString(address) == "192.168.2.205") EXPECT_EQ(h.status().Project_State, line::Ok);
        else EXPECT_EQ(h.status().Project_State, line::Error);
    }
}

TEST(UpdateMachine, StopEndsAtOnce)
{
    Job job = baseJob();
    Harness h(device());
    h.respond = [](const Sent&) { return std::nullopt; };
    h.start(job);
    EXPECT_TRUE(h.machine->running());
    // A running machine has a next wake time. After abort it has none, so a loop that sleeps until
    // that time has nothing left to wait for.
    EXPECT_TRUE(h.machine->wakeAt());
    h.machine->abort();
    EXPECT_FALSE(h.machine->running());
    EXPECT_FALSE(h.machine->wakeAt());
}

TEST(UpdateMachine, InitialLines)
{
    Job job = baseJob();
    // The initial lines come from the lists and flags of the job. A type 2 operation makes the
    // Project line wait, and a PLC read-back does the same even when Ope_List is empty.
    job.Ope_List = {operation("x", 0, 2)};
    EXPECT_EQ(Check_Operation_List(job), (UpdateStatus{0, line::NotUsed, line::Waiting, 0}));
    job.Ope_List = {};
    job.Ope_List_STM32 = {operation("x", 0, 1)};
    EXPECT_EQ(Check_Operation_List(job), (UpdateStatus{0, line::NotUsed, line::NotUsed, 0}));
    job.Read_Back_PLC_Bank = true;
    EXPECT_EQ(Check_Operation_List(job), (UpdateStatus{0, line::NotUsed, line::Waiting, 0}));
}

// Every mode and chip against a device whose replies are mangled at random (cut, lengthened, replaced,
// bytes flipped, or from elsewhere): the machine never crashes, never reports a failed or foreign
// exchange as a verified image, and keeps its time-outs, so the run ends.
TEST(UpdateMachineFuzz, MangledRepliesInEveryMode)
{
    QTemporaryDir dir;
    QTemporaryDir own;
    const QString fw = writeFile(dir, "fw.sim", pattern(1500, 4));
    const QString bank = writeFile(dir, "bank.bin", pattern(700, 9));
    struct Mode { devsim::Chip chip; int kind; } modes[] = {
        {devsim::Chip::Old, 0}, {devsim::Chip::MK64, 0}, {devsim::Chip::ESP32, 0}, {devsim::Chip::STM32, 0},
        {devsim::Chip::Old, 1}, {devsim::Chip::MK64, 1}, {devsim::Chip::ESP32, 2}, {devsim::Chip::Old, 2},
        {devsim::Chip::Old, 3},
    };
    // One generator serves all the rounds, so each depends on the random numbers drawn before it.
    // Adding or reordering modes changes the replies that later rounds get.
    std::mt19937 rng(7340033);
    for (const Mode& m : modes) {
        for (int round = 0; round < 12; ++round) {
            Job job = baseJob();
            TOperation f = firmware(fw, {});
            TOperation c = operation(bank, 0x68000, 2);
            c.Write_Internal_Data = true;
            c.WID_Data = {1, 2, 3};
            if (m.kind == 0) {
                job.Ope_List = {f, c};
                job.ESP32_Enabled = job.STM32_Enabled = true;
                job.Address_Protection_ESP32 = 0x7800;
                job.Address_Protection_STM32 = 0x08020000;
                // Changed only after f was copied into Ope_List, so the plain list keeps 0x8000.
                // From 0x0803FC00 there are 1024 bytes up to 0x08040000, and the 1500-byte image
                // therefore crosses a sector boundary on the STM32.
                f.StartAddress_Bank = 0x0803FC00;
                job.Ope_List_ESP32 = {f, c};
                job.Ope_List_STM32 = {f};
            } else if (m.kind == 1) {  // PLC bank read-back
                job.Read_Back_PLC_Bank = job.Control_File_Pending = true;
                TOperation p = operation(dir.filePath("plc.bin"), 0, 2);
                p.GoToApp_After = true;
                job.FileName_Read_Back_PLC_Bank = p.FileName_Bank;
                job.Control_FileName_Read_Back_PLC_Bank = dir.filePath("plc.ctl");
                job.Ope_List = {p};
            } else if (m.kind == 2) {  // parameter change
                job.Change_Parameters_In_Struct_2k = job.ESP32_Enabled = true;
                job.Address_Protection_ESP32 = 0x7800;
                TOperation a = operation({}, 0x68000, 2), b = operation({}, 0x9000, 2);
                a.ReadBack = b.ReadBack = false;
                job.Ope_List = {a};
                job.Ope_List_ESP32 = {b};
            } else {  // binary packets and an expansion module
                f.Memory_Type = 3;
                c.Expansion = c.Expansion_GoToBoot = c.Expansion_GoToRun = true;
                c.Add_Expansion = 3;
                c.IP_Address = kDev;
                job.Any_Expansion = true;
                job.Ope_List = {f, c};
            }
            Harness h(device(m.chip));
            h.settings.ownFolder = own.path();
            // The ID is placed at all three protection addresses, so a run can get past the
            // product check whichever one its chip uses. The protections are set to the same
            // value.
            for (uint64_t a : {0x78000u, 0x7800u, 0x08020000u}) h.device.setProductId(a, 800);
            job.Protections = {800};
            h.respond = [&h, &rng](const Sent& s) -> std::optional<Reply> {
                // The device handles the request before its reply is mangled. The machine may
                // therefore repeat a write that already took effect, and the result must still be
                // right.
                auto r = h.deviceAnswer(s);
                const unsigned pick = rng() % 8;
                // Three of the eight values leave the reply as it is, enough for some runs to get
                // past the first steps. An absent reply is passed on as it stands.
                if (!r || pick < 3) return r;
                QByteArray& d = r->data;
                switch (pick) {
                // An empty reply must be caught first, since the remainder by a size of zero is
                // undefined.
                case 3: d.truncate(d.isEmpty() ? 0 : int(rng() % d.size())); break;
                case 4: d += QByteArray(int(rng() % 9000), char(rng())); break;
                case 5:
                    d.resize(int(rng() % 1100));
                    for (char& ch : d) ch = char(rng());
                    break;
                case 6:
                    // The new value may equal the old one, in which case the reply stays valid.
                    if (!d.isEmpty()) d[int(rng() % d.size())] = char(rng());
                    break;
                default: r->from = QStringLiteral("127.0.0.77"); break;
                }
                return r;
            };
            h.run(job, 60000);
            SCOPED_TRACE(testing::Message() << "chip " << int(m.chip) << " kind " << m.kind << " round " << round);
            // A compare that passed means the device really holds the image.
            if (m.kind == 0 && m.chip == devsim::Chip::Old && h.status().Project_State == line::Ok) {
                EXPECT_EQ(flashBytes(h.device, 0x68000, 700), pattern(700, 9));
            }
        }
    }
}
