/*
 * Runs an update job on a worker thread: one factory opens the sockets, another builds the step
 * machine, and the machine's status travels as a QVariant through the engine host to a Qt signal.
 */
#include "updater/update_thread.h"

#include "platform/udp_transport.h"

#include <cstdio>

namespace updater {

namespace {
constexpr uint16_t kListenPort = 2007;
} // namespace

platform::LinkFactory updateLink(const Job& job)
{
    std::vector<uint16_t> local;
    // One entry even if both boot ports are 2007; with neither, the list stays empty.
    if (job.Boot_Port == kListenPort || job.Boot_Port_Sec == kListenPort) local.push_back(kListenPort);
    // Captured by value, since the vector ends with this call and the factory runs later.
    return [local] { return std::make_unique<platform::UdpTransport>(local); };
}

platform::EngineFactory updateEngine(Job job, EngineSettings settings, UpdateStatus initial)
{
    return [job = std::move(job), settings = std::move(settings), initial](
               platform::Transport& transport, platform::Clock& clock, platform::Report report) {
        // Job and settings are copied, so the factory keeps its own and can build again.
        return std::make_unique<UpdateMachine>(
            job, transport, clock, settings,
            [report = std::move(report)](const UpdateStatus& s) { report(QVariant::fromValue(s)); }, initial);
    };
}

TThreadUpdateUDP::TThreadUpdateUDP(Job job, EngineSettings settings, UpdateStatus initial, QObject* parent)
    : QObject(parent), host_(updateLink(job), updateEngine(job, std::move(settings), initial))
{
    qRegisterMetaType<updater::UpdateStatus>();
    connect(&host_, &platform::EngineHost::status, this,
            [this](const QVariant& s) { emit statusChanged(s.value<UpdateStatus>()); });
    connect(&host_, &platform::EngineHost::openFailed, this, [] {
        // The lines keep their initial texts; nothing is sent.
        std::fprintf(stderr, "Ferrolift: the UDP endpoint cannot be opened\n");
    });
    connect(&host_, &platform::EngineHost::workerFinished, this, &TThreadUpdateUDP::workerFinished);
    // Last, so that no status or open failure is emitted before its connection exists.
    host_.start();
}

} // namespace updater
