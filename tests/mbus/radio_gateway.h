#pragma once
// A gateway with a radio module for the wireless tests: answers each command at once as the
// simulator's Telit or RadioCrafts module does, and hands telegrams to the engine like the module
// forwards them.
#include "mbus/radio_modules.h"
#include "tests/support/engine_fixture.h"
#include "tools/mbussim/radio.h"

#include <QFile>
#include <map>
#include <optional>

namespace wmbus_test {

inline const platform::Endpoint kGateway = platform::Endpoint::udp(QStringLiteral("127.0.0.61"), 10001);

struct RadioGateway : engine_test::ScriptedTransport {
    mbus::RadioModule module = mbus::RadioModule::Telit;
    bool silent = false;  // answers nothing after the module type
    std::vector<QByteArray> sent;

    std::optional<QByteArray> answer(const QByteArray& r) const
    {
        using namespace mbus;
        const bool gatewayCommand =
            r == gateway::EnableConfiguration || r == gateway::DisableConfiguration || r == gateway::TypeRadioModule;
        if (silent && !gatewayCommand) return std::nullopt;
        // The answers do not depend on the module's state.
        return mbussim::RadioGateway(module).answer(r);
    }

private:
    void record(const platform::Endpoint&, const QByteArray& data) override
    {
        // A copy of its own, as the wire takes it: the engine clears its key requests in place later.
        sent.push_back(QByteArray(data.constData(), data.size()));
    }
    std::optional<engine_test::Answer> reply(const platform::Endpoint&, const QByteArray& data) override
    {
        auto a = answer(data);
        if (!a) return std::nullopt;
        return engine_test::Answer{kGateway, *a};
    }
};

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
