#pragma once
// Drives the step machine against a scripted device with a fake clock: replies arrive at once,
// time-outs pass by moving the clock to the machine's next wake-up.
#include "tools/devsim/device.h"
#include "updater/update_machine.h"

#include <functional>
#include <map>
#include <memory>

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

struct FakeClock : updater::Clock {
    uint32_t t = 1000;
    uint32_t nowMs() override { return t; }
};

struct Sent {
    QString host;
    uint16_t port;
    QByteArray data;
    uint32_t at;
};

struct RecordingTransport : updater::Transport {
    FakeClock* clock = nullptr;
    std::vector<Sent> sent;
    void send(const QString& host, uint16_t port, const QByteArray& data) override
    {
        sent.push_back({host, port, data, clock->t});
    }
};

struct Reply {
    QString from;
    QByteArray data;
};

struct Harness {
    FakeClock clock;
    RecordingTransport net;
    devsim::Device device;
    std::unique_ptr<updater::UpdateMachine> machine;
    std::vector<updater::UpdateStatus> reports;
    // Default: the simulated device answers from the host the request went to.
    std::function<std::optional<Reply>(const Sent&)> respond;
    updater::EngineSettings settings;

    explicit Harness(devsim::Config config = {}) : device(std::move(config))
    {
        net.clock = &clock;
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

    void start(const updater::Job& job)
    {
        machine = std::make_unique<updater::UpdateMachine>(
            job, net, clock, settings, [this](const updater::UpdateStatus& s) { reports.push_back(s); },
            updater::Check_Operation_List(job));
        machine->start();
    }

    // Runs until the machine stops (bounded), answering each request in order.
    void run(const updater::Job& job, int maxEvents = 2'000'000)
    {
        start(job);
        drive(maxEvents);
    }

    void drive(int maxEvents = 2'000'000)
    {
        size_t delivered = 0;
        for (int events = 0; machine->running() && events < maxEvents; ++events) {
            if (delivered < net.sent.size()) {
                const Sent s = net.sent[delivered++];
                if (auto r = respond(s)) machine->onDatagram(r->from, s.port, r->data);
                continue;
            }
            const auto wake = machine->wakeAt();
            if (!wake) break;
            clock.t = *wake;
            machine->onTimer();
        }
    }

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
    std::multimap<uint32_t, std::pair<uint16_t, QByteArray>> inTransit;

    void run(const updater::Job& job, int maxEvents = 200000)
    {
        h.start(job);
        size_t seen = 0;
        for (int events = 0; h.machine->running() && events < maxEvents; ++events) {
            for (; seen < h.net.sent.size(); ++seen) {
                const Sent s = h.net.sent[seen];
                const Fate f = fate(s, int(seen));
                if (f.lost) continue;
                const auto answer = h.device.handle(s.port, s.data);
                if (!answer) continue;
                inTransit.emplace(h.clock.t + f.delayMs, std::pair{s.port, *answer});
            }
            const auto wake = h.machine->wakeAt();
            if (!inTransit.empty() && (!wake || inTransit.begin()->first <= *wake)) {
                const auto [at, reply] = *inTransit.begin();
                inTransit.erase(inTransit.begin());
                h.clock.t = std::max(h.clock.t, at);
                h.machine->onDatagram(device, reply.first, reply.second);
                continue;
            }
            if (!wake) break;
            h.clock.t = *wake;
            h.machine->onTimer();
        }
    }
};

} // namespace updater_tests
