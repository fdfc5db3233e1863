#pragma once
// Drives the step machine against a scripted device on the engine fixture: replies arrive at once
// (or as late as a path says), time-outs pass by moving the clock to the machine's next wake-up.
#include "tests/support/engine_fixture.h"
#include "tools/devsim/device.h"
#include "updater/update_machine.h"

#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace updater_tests {

inline const QString kDev = QStringLiteral("127.0.0.40");

// A plain device at kDev: two boot ports, product IDs 0x78 and 0x49A.
inline updater::Job baseJob()
{
    updater::Job j;
    j.IP_Address_Dev = kDev;
    j.IP_Address_Dev_After_Start = kDev;
    j.Application_Port = 5000;
    j.Boot_Port = 2008;
    j.Boot_Port_Sec = 2007;
    j.Address_Protection = 0x78000;
    j.Address_Protection_Sec = 0x7800;
    j.Protections = {0x78, 0x49A};
    return j;
}

using engine_test::FakeClock;

struct Sent {
    QString host;
    uint16_t port;
    QByteArray data;
    uint32_t at;
};

struct Reply {
    QString from;
    QByteArray data;
    uint32_t delayMs = 0;
};

struct RecordingTransport : engine_test::ScriptedTransport {
    std::vector<Sent> sent;
    std::function<std::optional<Reply>(const Sent&)> respond;

private:
    void record(const platform::Endpoint& to, const QByteArray& data) override
    {
        sent.push_back({to.address, to.port, data, clock.t});
    }
    std::optional<engine_test::Answer> reply(const platform::Endpoint& to, const QByteArray&) override
    {
        auto r = respond(sent.back());
        if (!r) return std::nullopt;
        return engine_test::Answer{platform::Endpoint::udp(r->from, to.port), std::move(r->data), r->delayMs};
    }
};

struct Harness {
    RecordingTransport net;
    FakeClock& clock = net.clock;
    devsim::Device device;
    std::unique_ptr<updater::UpdateMachine> machine;
    std::vector<updater::UpdateStatus> reports;
    std::function<void(const updater::UpdateStatus&)> onReport;  // hears each report as it is made
    // Default: the simulated device answers from the host the request went to.
    std::function<std::optional<Reply>(const Sent&)>& respond = net.respond;
    updater::EngineSettings settings;

    explicit Harness(devsim::Config config = {}) : device(std::move(config))
    {
        settings.unlockText = "A5C3E1F00F1E";
        respond = [this](const Sent& s) { return deviceAnswer(s); };
    }

    // The simulated device's answer, from the host the request went to.
    std::optional<Reply> deviceAnswer(const Sent& s, const QString& from = {})
    {
        auto r = device.handle(s.port, s.data);
        if (!r) return std::nullopt;
        return Reply{from.isEmpty() ? s.host : from, *r};
    }

    // The job's images are read as the window reads them with the job.
    void start(updater::Job job)
    {
        std::ignore = updater::readImages(job);
        machine = std::make_unique<updater::UpdateMachine>(
            job, net, clock, settings,
            [this](const updater::UpdateStatus& s) {
                reports.push_back(s);
                if (onReport) onReport(s);
            },
            updater::Check_Operation_List(job));
        machine->start();
    }

    // Runs until the machine stops (bounded), answering each request in order.
    void run(const updater::Job& job, int maxEvents = 2'000'000)
    {
        start(job);
        drive(maxEvents);
    }

    int drive(int maxEvents = 2'000'000) { return engine_test::runUntilIdle(*machine, net, maxEvents); }

    const updater::UpdateStatus& status() const { return machine->status(); }

    std::vector<Sent> sentWhere(const std::function<bool(const Sent&)>& pred) const
    {
        std::vector<Sent> out;
        for (const Sent& s : net.sent)
            if (pred(s)) out.push_back(s);
        return out;
    }
};

// What the path does to one request and its answer.
struct Fate {
    bool lost = false;                 // the request never reaches the device
    uint32_t delayMs = 0;  // its answer arrives this late
};

// Drives the machine through a path that loses and delays; the device handles each
// request when it arrives, its answer travels on.
struct Path {
    Harness& h;
    QString device;  // the address every answer comes from
    std::function<Fate(const Sent&, int nth)> fate;
    int events = 0;  // answers and time-outs handed to the machine

    void run(const updater::Job& job, int maxEvents = 200000)
    {
        h.respond = [this](const Sent& s) -> std::optional<Reply> {
            const Fate f = fate(s, int(h.net.sent.size()) - 1);
            if (f.lost) return std::nullopt;
            auto answer = h.device.handle(s.port, s.data);
            if (!answer) return std::nullopt;
            return Reply{device, std::move(*answer), f.delayMs};
        };
        h.start(job);
        events = h.drive(maxEvents);
    }
};

} // namespace updater_tests
