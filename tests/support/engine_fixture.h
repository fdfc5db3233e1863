#pragma once
// One way to drive an engine (updater, wired scan, wireless) in the tests: a fake clock, a scripted
// transport whose answers are on their way until the tick they arrive, and a loop that hands the
// engine the next answer due, else moves the clock to the engine's wake-up, until the engine stops
// or waits for nothing.
#include "platform/engine.h"
#include "platform/transport.h"

#include <QByteArray>
#include <algorithm>
#include <map>
#include <optional>

namespace engine_test {

struct FakeClock : platform::Clock {
    explicit FakeClock(uint32_t start = 1000) : t(start) {}
    uint32_t t;
    uint32_t nowMs() override { return t; }
};

struct Answer {
    platform::Endpoint from;
    QByteArray data;
    uint32_t delayMs = 0;  // it arrives this long after the request went
};

// The device's side: the clock the engine runs on, what it was sent and what it answers. A test's
// transport says what comes back (`reply`) and keeps what it needs of each request (`record`).
class ScriptedTransport : public platform::Transport {
public:
    FakeClock clock;
    // Answers on their way, by the tick they arrive; those of one tick in the order sent.
    std::multimap<uint32_t, Answer> inbox;

    void send(const platform::Endpoint& to, const QByteArray& data) override
    {
        record(to, data);
        if (auto a = reply(to, data)) inbox.emplace(clock.t + a->delayMs, std::move(*a));
    }

protected:
    virtual void record(const platform::Endpoint&, const QByteArray&) {}
    // None: the request goes unanswered.
    virtual std::optional<Answer> reply(const platform::Endpoint& to, const QByteArray& data) = 0;
};

// One event: the first answer due no later than the engine's wake-up, else the wake-up itself.
// False once the engine has stopped, or waits for nothing and no answer is on its way.
inline bool runOnce(platform::Engine& engine, ScriptedTransport& net)
{
    if (!engine.running()) return false;
    const auto wake = engine.wakeAt();
    if (!net.inbox.empty() && (!wake || net.inbox.begin()->first <= *wake)) {
        auto next = net.inbox.extract(net.inbox.begin());
        net.clock.t = std::max(net.clock.t, next.key());
        engine.onReceived(next.mapped().from, next.mapped().data);
        return true;
    }
    if (!wake) return false;
    net.clock.t = std::max(net.clock.t, *wake);
    engine.onTimer();
    return true;
}

// Runs until idle (bounded); the number of events handed to the engine.
inline int runUntilIdle(platform::Engine& engine, ScriptedTransport& net, int maxEvents = 1'000'000)
{
    int events = 0;
    while (events < maxEvents && runOnce(engine, net)) ++events;
    return events;
}

} // namespace engine_test
