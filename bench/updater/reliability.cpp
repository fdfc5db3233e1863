// The 3004 job (firmware and configuration) through a lossy path, seeded runs with read-back off and
// on: how many updates complete, and how many report success while the flash differs (must be none).
// The machine runs on a fake clock, so every wait passes at once and a run takes milliseconds.
// Run by hand: build/bench/updater_reliability [runs] [loss%] [late%] [late ms]
#include "compiler/job_file.h"
#include "tests/updater/machine_harness.h"
#include "updater/job_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace updater;
using namespace updater_tests;

namespace {

// Byte i is i * 13 + seed + i / 256, cut to 8 bits. The i / 256 term makes each 256-byte block
// differ from the next, so a block that lands at its neighbour's address shows: with seed 1, byte
// 0 is 1 and byte 256 is 2.
QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = char((i * 13 + seed + i / 256) & 0xFF);
    return b;
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

// The options become job-file text, which the updater's own reader turns into the job, so both
// sides of that format are used here. One flag sets read-back for firmware and configuration
// together.
Job job3004(const QTemporaryDir& dir, bool readBack)
{
    compiler::UpdateTarget t;
    t.productIndex = 3004;
    t.SW_Code = QStringLiteral("SWQLT417");
    t.exeFolder = dir.path();
    t.masterFolder = dir.path();
    t.projectPath = dir.path();
    compiler::UpdateOptions o;
    o.ipAddress = kDev;
    o.readFirmware = readBack;
    o.readConfiguration = readBack;
    const JobRead r = readJobText(*compiler::jobFileBytes(t, o));
    if (r.status != JobRead::Ok) std::abort();
    return r.job;
}

struct Figure {
    int completed = 0, falseSuccess = 0, failed = 0;
};

Figure runMode(const Job& job, int runs, int lossPercent, int latePercent, uint32_t lateMs)
{
    Figure fig;
    for (int run = 0; run < runs; ++run) {
        devsim::Config c;
        c.unlockText = "A5C3E1F00F1E";
        // A new device for each run: what an earlier run flashed cannot pass for this one's
        // success.
        Harness h(c);
        h.device.setProductId(0x78000, 0x78);
        // Seeded with the run's number, so the same arguments give the same draws again and a
        // failing run can be repeated.
        std::mt19937 rng{uint32_t(run)};
        std::uniform_int_distribution<int> percent(0, 99);
        Path path{h, kDev, [&](const Sent&, int) {
                      Fate f;
                      // Draws run from 0 to 99, so a loss of 10 takes the values 0 to 9. Only what
                      // is not lost can be late: with 10 and 5 that is 5 % of the remaining 90 %,
                      // or 4.5 % of all.
                      f.lost = percent(rng) < lossPercent;
                      if (!f.lost && percent(rng) < latePercent) f.delayMs = lateMs;
                      return f;
                  }, {}};
        path.run(job, 5'000'000);
        const UpdateStatus& s = h.status();
        const bool ok = s.Init_State == init::Ok && s.Firmware_State == line::Ok && s.Project_State == line::Ok;
        bool flashMatches = true;
        for (const TOperation& op : job.Ope_List) {
            // An empty list means the operation is for every device; otherwise it must name 0x78,
            // the id given to the simulated device above. The images of other operations are not
            // looked for in its flash.
            const bool forThisDevice = op.Protections_Enabled.empty()
                                       || std::find(op.Protections_Enabled.begin(), op.Protections_Enabled.end(), 0x78)
                                              != op.Protections_Enabled.end();
            if (!forThisDevice) continue;
            QFile f(op.FileName_Bank);
            f.open(QIODevice::ReadOnly);
            const QByteArray want = f.readAll();
            const auto got = h.device.flash().read(0, uint64_t(op.StartAddress_Bank), size_t(want.size()));
            flashMatches = flashMatches && QByteArray(reinterpret_cast<const char*>(got.data()), want.size()) == want;
        }
        if (ok && flashMatches) ++fig.completed;
        else if (ok) ++fig.falseSuccess;
        else ++fig.failed;
    }
    return fig;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    const int lossPercent = argc > 2 ? std::atoi(argv[2]) : 10;
    const int latePercent = argc > 3 ? std::atoi(argv[3]) : 5;
    const uint32_t lateMs = argc > 4 ? uint32_t(std::atoi(argv[4])) : 6500;  // past the 6 s an answer is waited for
    QTemporaryDir dir;
    // put creates no folders, and aborts when a file cannot be opened.
    QDir().mkpath(dir.filePath("bin"));
    int falseSuccesses = 0;
    for (const bool readBack : {false, true}) {
        const Job job = job3004(dir, readBack);
        // Every image the job names, each with bytes of its own.
        int seed = 1;
        // Files that exist are left alone, so an image named twice, or again in the second pass,
        // keeps its bytes; seed moves on only when a file is written.
        for (const TOperation& op : job.Ope_List)
            if (!QFile::exists(op.FileName_Bank))
                put(op.FileName_Bank, pattern(op.Bank_Type == 1 ? 65536 : 4096, seed++));
        const Figure f = runMode(job, runs, lossPercent, latePercent, lateMs);
        std::printf("read-back %s: runs %d, request loss %d %%, replies %u ms late %d %%: completed %d, "
                    "false successes %d, failed %d\n",
                    readBack ? "on " : "off", runs, lossPercent, unsigned(lateMs), latePercent, f.completed,
                    f.falseSuccess, f.failed);
        std::fflush(stdout);
        falseSuccesses += f.falseSuccess;
    }
    // Failed updates do not change the exit code: on a lossy path they may happen, a false success
    // may not.
    return falseSuccesses == 0 ? 0 : 1;
}
