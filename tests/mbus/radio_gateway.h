#pragma once
// A gateway with a radio module for the wireless tests: answers each command at once as the
// simulator's Telit or RadioCrafts module does, and hands telegrams to the engine like the module
// forwards them.
#include "mbus/radio_modules.h"
#include "platform/engine.h"
#include "platform/transport.h"
#include "tools/mbussim/radio.h"

#include <QFile>
#include <deque>
#include <map>
#include <optional>

namespace wmbus_test {

struct FakeClock : platform::Clock {
    uint32_t t = 1000;
    uint32_t nowMs() override { return t; }
};

inline const platform::Endpoint kGateway = platform::Endpoint::udp(QStringLiteral("127.0.0.61"), 10001);

struct RadioGateway : platform::Transport {
    mbus::RadioModule module = mbus::RadioModule::Telit;
    bool silent = false;  // answers nothing after the module type
    std::vector<QByteArray> sent;
    std::deque<QByteArray> pending;

    std::optional<QByteArray> answer(const QByteArray& r) const
    {
        using namespace mbus;
        const bool gatewayCommand =
            r == gateway::EnableConfiguration || r == gateway::DisableConfiguration || r == gateway::TypeRadioModule;
        if (silent && !gatewayCommand) return std::nullopt;
        // The answers do not depend on the module's state.
        return mbussim::RadioGateway(module).answer(r);
    }
    void send(const platform::Endpoint&, const QByteArray& data) override
    {
        // A copy of its own, as the wire takes it: the engine clears its key requests in place later.
        sent.push_back(QByteArray(data.constData(), data.size()));
        if (auto a = answer(data)) pending.push_back(*a);
    }
};

// Hands the engine the answers waiting in `pending`, past them its time-outs, until it ends or rests.
inline void pump(platform::Engine& engine, std::deque<QByteArray>& pending, FakeClock& clock)
{
    for (int n = 0; n < 10000 && engine.running(); ++n) {
        if (!pending.empty()) {
            const QByteArray a = pending.front();
            pending.pop_front();
            engine.onReceived(kGateway, a);
        } else if (const auto wake = engine.wakeAt()) {
            clock.t = *wake;
            engine.onTimer();
        } else {
            return;
        }
    }
}

// Reads the fixtures made once by tests/data/wmbus/make_telegrams.py: "name hex" per line.
inline std::map<QByteArray, QByteArray> fixtures()
{
    std::map<QByteArray, QByteArray> out;
    QFile f(QStringLiteral(MEKANOR_TEST_DATA "/wmbus/telegrams.txt"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2) out[parts[0]] = QByteArray::fromHex(parts[1]);
    }
    return out;
}

} // namespace wmbus_test
