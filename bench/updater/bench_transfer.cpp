// Writing and reading back a 512 KiB image through the real worker against the simulator, side by side
// in one run with a bare stop-and-wait client that replays the same datagrams (the updater's own
// requests for the same image at the same addresses) against the same simulator, and with a bare
// ping-pong of the same sizes against the simulator's echo.
#include "updater/update_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kImage = 512 * 1024;
constexpr int kChunk = 256;
constexpr int kWriteRequest = 528, kWriteReply = 4, kReadRequest = 14, kReadReply = 512;
const char* const kDeviceAddress = "127.0.0.50";
const char* const kEchoAddress = "127.0.0.51";
constexpr uint16_t kEchoPort = 9000;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool startSimulator(QProcess& p, const QStringList& args)
{
    p.start(DEVSIM_PATH, args + QStringList{"--lifetime", "600000"});
    QByteArray out;
    for (int i = 0; i < 50 && !out.contains("READY"); ++i) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    return out.contains("READY");
}

void stopSimulator(QProcess& p)
{
    p.terminate();
    p.waitForFinished(5000);
}

// One request, one reply of `replySize` bytes, waiting for it: the least a round trip can cost.
double pingPong()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kEchoPort);
    inet_pton(AF_INET, kEchoAddress, &to.sin_addr);
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<char> request(kWriteRequest, '0'), reply(8192);
    const auto exchange = [&](int requestSize, int replySize) {
        request[0] = char(replySize >> 8);
        request[1] = char(replySize & 0xFF);
        sendto(fd, request.data(), size_t(requestSize), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        recv(fd, reply.data(), reply.size(), 0);
    };
    const auto start = Clock::now();
    for (int i = 0; i < kImage / kChunk; ++i) exchange(kWriteRequest, kWriteReply);
    for (int i = 0; i < kImage / kChunk; ++i) exchange(kReadRequest, kReadReply);
    const double wall = seconds(Clock::now() - start);
    close(fd);
    return wall;
}

constexpr int64_t kImageAddress = 0x100000;

// A bare stop-and-wait client against the device simulator replaying the updater's datagrams: every
// write of the image, then every read, each waiting for its answer. What is left of the gap after
// this is the updater's. It runs just before and just after each update.
double bareAgainstDevice(const QByteArray& image)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    inet_pton(AF_INET, kDeviceAddress, &to.sin_addr);
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::vector<char> reply(8192);
    to.sin_port = htons(5000);
    sendto(fd, "\x02\x00\x00", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    to.sin_port = htons(2008);
    const auto exchange = [&](const QByteArray& request) {
        sendto(fd, request.constData(), size_t(request.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        recv(fd, reply.data(), reply.size(), 0);
    };
    exchange("00000000500000");  // the boot loader is up
    // The datagrams are made before the clock starts: the replay costs only the round trips.
    std::vector<QByteArray> requests;
    for (int i = 0; i < kImage / kChunk; ++i) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(image.constData()) + i * kChunk;
        requests.push_back(updater::Make_Req_Ascii(updater::BootKind::Old, 0, updater::cmd::Write,
                                                   updater::hexWithXor(std::span(bytes, kChunk)), kChunk,
                                                   kImageAddress + i * kChunk));
    }
    for (int i = 0; i < kImage / kChunk; ++i)
        requests.push_back(updater::Make_Req_Ascii(updater::BootKind::Old, 0, updater::cmd::Read, {}, kChunk,
                                                   kImageAddress + i * kChunk));
    const auto start = Clock::now();
    for (const QByteArray& request : requests) exchange(request);
    const double wall = seconds(Clock::now() - start);
    close(fd);
    return wall;
}

struct UpdaterRun {
    bool ok = false;
    double transferWall = 0, transferCpu = 0;  // first chunk written to the last chunk read
    double jobWall = 0, jobCpu = 0;            // the whole job, prescribed waits included
};

// Every measured run starts from the same rest. The update's transfer comes after the job's prescribed
// waits, about two seconds in which the worker sleeps; on this kind of (virtual) machine a client that
// has just been busy answers far more slowly (a replay right after another replay or a busy loop took
// 200-480 ms against 27-41 ms after a 50 ms sleep), so each bare run is given a rest of its own.
void rest()
{
    QThread::msleep(250);
}

UpdaterRun runUpdater(const QString& image)
{
    updater::Job job;
    job.IP_Address_Dev = job.IP_Address_Dev_After_Start = kDeviceAddress;
    job.Application_Port = 5000;
    job.Boot_Port = 2008;
    job.Boot_Port_Sec = 2007;
    job.Protections = {0x78};
    updater::TOperation op;
    op.FileName_Bank = image;
    op.StartAddress_Bank = kImageAddress;
    op.Bank_Type = 2;
    op.ReadBack = true;
    op.GoToApp_After = true;
    job.Ope_List.push_back(op);

    UpdaterRun r;
    Clock::time_point writeStart, readEnd;
    double cpuAtWrite = 0, cpuAtEnd = 0;
    QThread thread;
    auto* worker = new platform::EngineWorker(updater::updateLink(job),
                                              updater::updateEngine(job, {}, updater::Check_Operation_List(job)));
    worker->moveToThread(&thread);
    QEventLoop loop;
    // Runs in the worker thread, so the thread's own CPU time can be read at each phase.
    QObject::connect(worker, &platform::EngineWorker::status, worker, [&](const QVariant& v) {
        const auto s = v.value<updater::UpdateStatus>();
        if (s.Project_State == updater::line::Writing && writeStart == Clock::time_point{}) {
            writeStart = Clock::now();
            cpuAtWrite = cpuSeconds(RUSAGE_THREAD);
        }
        if (s.Project_State == updater::line::Ok && readEnd == Clock::time_point{}) {
            readEnd = Clock::now();
            cpuAtEnd = cpuSeconds(RUSAGE_THREAD);
            r.ok = true;
        }
    }, Qt::DirectConnection);
    QObject::connect(worker, &platform::EngineWorker::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(&thread, &QThread::started, worker, &platform::EngineWorker::Execute);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    thread.start();
    loop.exec();
    r.jobWall = seconds(Clock::now() - start);
    r.jobCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    thread.quit();
    thread.wait();
    r.transferWall = seconds(readEnd - writeStart);
    r.transferCpu = cpuAtEnd - cpuAtWrite;
    return r;
}

void BM_WriteAndReadBack512KiB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("image.bin");
    QByteArray bytes(kImage, '\0');
    for (int i = 0; i < kImage; ++i) bytes[i] = char(i * 31 + (i >> 9));
    {
        QFile f(image);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QProcess device, echo;
    if (!startSimulator(device, {"--address", kDeviceAddress, "--product-id", "0x78000=0x78"})
        || !startSimulator(echo, {"--address", kEchoAddress, "--echo", QString::number(kEchoPort)})) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    std::vector<double> ratio, transferCpuShare, jobCpuShare, bare, transfer, pingCpuShare, deviceRatio, replay,
        replayRatio, replayCpuShare;
    for (auto _ : state) {
        rest();
        double cpu0 = cpuSeconds(RUSAGE_THREAD);
        const double ping = pingPong();
        pingCpuShare.push_back((cpuSeconds(RUSAGE_THREAD) - cpu0) / ping);
        rest();
        cpu0 = cpuSeconds(RUSAGE_THREAD);
        const double before = bareAgainstDevice(bytes);
        replayCpuShare.push_back((cpuSeconds(RUSAGE_THREAD) - cpu0) / before);
        const UpdaterRun u = runUpdater(image);
        if (!u.ok) {
            state.SkipWithError("the update did not complete");
            break;
        }
        // The replay goes again right after the job: the transfer is compared with the two replays
        // around it, so that the load on a shared machine, which changes from second to second (the
        // job's prescribed waits come before its transfer), weighs on both sides alike.
        rest();
        const double after = bareAgainstDevice(bytes);
        const double bareReplay = (before + after) / 2;
        replay.push_back(bareReplay);
        deviceRatio.push_back(bareReplay / ping);
        state.SetIterationTime(u.jobWall);
        bare.push_back(ping);
        transfer.push_back(u.transferWall);
        ratio.push_back(u.transferWall / ping);
        replayRatio.push_back(u.transferWall / bareReplay);
        transferCpuShare.push_back(u.transferCpu / u.transferWall);
        jobCpuShare.push_back(u.jobCpu / u.jobWall);
    }
    stopSimulator(device);
    stopSimulator(echo);
    if (ratio.empty()) return;
    // Medians: one slow run on a busy machine should not decide the figure.
    const auto quantile = [](std::vector<double> v, size_t quarter) {
        std::sort(v.begin(), v.end());
        return v[(v.size() - 1) * quarter / 4];
    };
    const auto median = [&](const std::vector<double>& v) { return quantile(v, 2); };
    state.counters["pingpong_s"] = median(bare);
    state.counters["transfer_s"] = median(transfer);
    state.counters["transfer_over_pingpong"] = median(ratio);
    state.counters["cpu_share_transfer"] = median(transferCpuShare);
    state.counters["cpu_share_pingpong_client"] = median(pingCpuShare);
    state.counters["cpu_share_job"] = median(jobCpuShare);
    state.counters["bare_client_on_simulator_over_pingpong"] = median(deviceRatio);
    state.counters["bare_replay_s"] = median(replay);
    state.counters["transfer_over_bare_replay"] = median(replayRatio);
    // The spread of the iterations' ratios: the first and third quartile.
    state.counters["transfer_over_bare_replay_q1"] = quantile(replayRatio, 1);
    state.counters["transfer_over_bare_replay_q3"] = quantile(replayRatio, 3);
    state.counters["cpu_share_bare_replay"] = median(replayCpuShare);
}

// 21 iterations: a median that one busy second on a shared machine does not move.
BENCHMARK(BM_WriteAndReadBack512KiB)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
