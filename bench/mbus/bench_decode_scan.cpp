// The decoder on the real meters' frames against the floor of reading their bytes and walking their
// records' lengths; and the CPU a primary scan costs the scanning side against mbussim.
#include "mbus/record_decoder.h"
#include "mbus/scan_engine.h"
#include "platform/udp_transport.h"
#include "tests/mbus/real_frames.h"
#include "tests/support/mbussim_process.h"

#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

std::vector<std::vector<uint8_t>> testFrames()
{
    std::vector<std::vector<uint8_t>> frames;
    for (const QString& name : mbus_testing::realFrameFiles()) {
        const QByteArray f = mbus_testing::readHexFrame(mbus_testing::realFrames().filePath(name));
        frames.emplace_back(f.begin(), f.end());
    }
    return frames;
}

// Every byte read once, and each record's length found from its DIF, DIFEs, VIF, VIFEs and LVAR.
int walkRecords(const std::vector<uint8_t>& f, uint32_t& sum)
{
    static constexpr uint8_t kLength[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, 0, 6, 0};
    for (uint8_t b : f) sum += b;
    int records = 0;
    size_t pos = 19;
    const size_t end = f.size() >= 2 ? f.size() - 2 : 0;
    while (pos < end) {
        const uint8_t dif = f[pos++];
        if (dif == 0x0F || dif == 0x1F) break;
        if (dif == 0x2F) continue;
        uint8_t b = dif;
        while ((b & 0x80) && pos < end) b = f[pos++];
        if (pos >= end) break;
        const uint8_t vif = f[pos++];
        if ((vif & 0x7F) == 0x7C && pos < end) pos += 1 + f[pos];
        b = vif;
        while ((b & 0x80) && pos < end) b = f[pos++];
        size_t n = kLength[dif & 0x0F];
        if ((dif & 0x0F) == 13 && pos < end) {
            const uint8_t lvar = f[pos++];
            n = lvar <= 0xBF ? lvar : lvar <= 0xEF ? size_t(lvar & 0x0F) : size_t(lvar - 0xF0);
        }
        pos += n;
        ++records;
    }
    return records;
}

void BM_WalkTestFrames(benchmark::State& s)
{
    const auto frames = testFrames();
    if (frames.empty()) return s.SkipWithError("the test frames are not there");
    int records = 0;
    for (auto _ : s) {
        uint32_t sum = 0;
        records = 0;
        for (const auto& f : frames) records += walkRecords(f, sum);
        benchmark::DoNotOptimize(records);
        benchmark::DoNotOptimize(sum);
    }
    s.counters["records"] = records;
}
BENCHMARK(BM_WalkTestFrames)->Unit(benchmark::kMicrosecond);

void BM_DecodeTestFrames(benchmark::State& s)
{
    const auto frames = testFrames();
    if (frames.empty()) return s.SkipWithError("the test frames are not there");
    size_t records = 0;
    for (auto _ : s) {
        records = 0;
        for (const auto& f : frames) {
            bool complete;
            const mbus::TSlave_MBus slave = mbus::Decode_Wired_Frame(f, complete);
            records += slave.List_Var.size();
        }
        benchmark::DoNotOptimize(records);
    }
    s.counters["records"] = double(records);
}
BENCHMARK(BM_DecodeTestFrames)->Unit(benchmark::kMicrosecond);

double cpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A primary scan of the 251 addresses with instant answers (three meters) at the tests' 2 % pacing:
// the CPU time of this process, which only scans, against the wall time.
void BM_PrimaryScanCpuShare(benchmark::State& s)
{
    testing_support::MbusSim sim;
    QStringList args{"--renumber", "1"};
    for (const QString& name : mbus_testing::realFrameFiles().mid(0, 3)) args << mbus_testing::realFrames().filePath(name);
    if (!sim.start(args)) return s.SkipWithError("mbussim did not start");
    double cpu = 0, wall = 0;
    for (auto _ : s) {
        mbus::ScanSettings settings;
        settings.peer = platform::Endpoint::udp(QStringLiteral("127.0.0.1"), sim.port());
        settings.timeScalePercent = 2;
        platform::EngineHost host([] { return std::make_unique<platform::UdpTransport>(); },
                                  [&](platform::Transport& t, platform::Clock& c, platform::Report) {
                                      return std::make_unique<mbus::ScanEngine>(settings, t, c, nullptr);
                                  });
        QEventLoop loop;
        QObject::connect(&host, &platform::EngineHost::workerFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        const double cpu0 = cpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        host.start();
        loop.exec();
        cpu += cpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        host.stopAndJoin();
    }
    s.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    s.counters["wall_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
    s.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
}
BENCHMARK(BM_PrimaryScanCpuShare)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
