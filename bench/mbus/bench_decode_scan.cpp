// The decoder on the real meters' frames against the floor of reading their bytes and walking their
// records' lengths, and with every record's texts against walking them and formatting each plainly;
// and the CPU a primary scan costs the scanning side against mbussim.
#include "bench/support/cpu_time.h"
#include "mbus/record_decoder.h"
#include "mbus/scan_engine.h"
#include "platform/udp_transport.h"
#include "tests/mbus/real_frames.h"
#include "tests/support/mbussim_process.h"

#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <charconv>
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

// Each record's length found from its DIF, DIFEs, VIF, VIFEs and LVAR; `record(dif, vif, data, n)`
// for each, `data` its first data byte's index.
template <class Record>
void walk(const std::vector<uint8_t>& f, Record record)
{
    static constexpr uint8_t kLength[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, 0, 6, 0};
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
        record(dif, vif, pos, n);
        pos += n;
    }
}

// Every byte read once, and the records walked.
int walkRecords(const std::vector<uint8_t>& f, uint32_t& sum)
{
    for (uint8_t b : f) sum += b;
    int records = 0;
    walk(f, [&](uint8_t, uint8_t, size_t, size_t) { ++records; });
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

// Every record's texts as the scan window and the result writer take them: the value, the
// description of the quantity and the function.
size_t decodeWithTexts(const std::vector<std::vector<uint8_t>>& frames)
{
    size_t characters = 0;
    for (const auto& f : frames) {
        bool complete;
        const mbus::TSlave_MBus slave = mbus::Decode_Wired_Frame(f, complete);
        for (const mbus::TVariable_MBus& v : slave.List_Var)
            characters += size_t(v.ValueStr().size() + v.Desc_Type_Data().size() + v.FunctionFieldStr().size());
    }
    return characters;
}

// The floor of that: the records walked as above, and for each its value made plainly in the form
// the decoder's value texts take (the data bytes as an integer, BCD where the DIF says so, scaled by
// a power of ten from the VIF's low bits, written by std::to_chars as printf's %.15g), a description
// taken from a table by its VIF and a function text by its DIF.
struct PlainTexts {
    QString units[128], functions[4];
    PlainTexts()
    {
        for (int i = 0; i < 128; ++i) units[i] = QStringLiteral("Unit %1").arg(i);
        for (int i = 0; i < 4; ++i) functions[i] = QStringLiteral("Function %1").arg(i);
    }
};

size_t walkAndFormat(const std::vector<std::vector<uint8_t>>& frames, const PlainTexts& texts)
{
    static constexpr double kScale[8] = {1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4};
    size_t characters = 0;
    for (const auto& f : frames) {
        const size_t end = f.size() >= 2 ? f.size() - 2 : 0;
        walk(f, [&](uint8_t dif, uint8_t vif, size_t pos, size_t n) {
            const uint8_t field = dif & 0x0F;
            const bool bcd = (field >= 9 && field <= 12) || field == 14;
            int64_t value = 0;
            for (size_t i = std::min(n, size_t(8)); i-- > 0;)
                if (pos + i < end) value = bcd ? value * 100 + (f[pos + i] >> 4) * 10 + (f[pos + i] & 0x0F) : value << 8 | f[pos + i];
            char digits[32];
            const auto r = std::to_chars(digits, digits + sizeof digits, double(value) * kScale[vif & 7],
                                         std::chars_format::general, 15);
            const QString valueText = QString::fromLatin1(digits, r.ptr - digits);
            const QString unit = texts.units[vif & 0x7F];
            const QString function = texts.functions[(dif >> 4) & 3];
            characters += size_t(valueText.size() + unit.size() + function.size());
        });
    }
    return characters;
}

void BM_DecodeTestFramesWithTexts(benchmark::State& s)
{
    const auto frames = testFrames();
    if (frames.empty()) return s.SkipWithError("the test frames are not there");
    for (auto _ : s) benchmark::DoNotOptimize(decodeWithTexts(frames));
}
BENCHMARK(BM_DecodeTestFramesWithTexts)->Unit(benchmark::kMicrosecond);

void BM_WalkAndFormatTestFrames(benchmark::State& s)
{
    const auto frames = testFrames();
    if (frames.empty()) return s.SkipWithError("the test frames are not there");
    const PlainTexts texts;
    for (auto _ : s) benchmark::DoNotOptimize(walkAndFormat(frames, texts));
}
BENCHMARK(BM_WalkAndFormatTestFrames)->Unit(benchmark::kMicrosecond);

// Both, one after the other in every iteration: the ratio of their CPU times is the figure that must
// stay at 1.1 or below.
void BM_TextsOverPlainFormatting(benchmark::State& s)
{
    const auto frames = testFrames();
    if (frames.empty()) return s.SkipWithError("the test frames are not there");
    const PlainTexts texts;
    s.counters["ratio"] = bench_support::cpuRatio(
        s, [&] { benchmark::DoNotOptimize(decodeWithTexts(frames)); }, [&] { benchmark::DoNotOptimize(walkAndFormat(frames, texts)); });
}
BENCHMARK(BM_TextsOverPlainFormatting)->Unit(benchmark::kMicrosecond);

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
