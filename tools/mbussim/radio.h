#pragma once
// The radio side of the simulator: a gateway whose radio module (Telit or RadioCrafts) answers the
// listener's set-up and key commands like the real one, and the telegrams of its meters, plain or
// encrypted under each meter's key (security modes 5 and 7).
#include "mbus/radio_modules.h"

#include <QByteArray>
#include <array>
#include <optional>

namespace mbussim {

enum class Security { Plain, Mode5, Mode7 };

struct RadioMeter {
    uint32_t id = 0;  // identification number, also the link-layer address
    Security security = Security::Plain;
    std::array<uint8_t, 16> key{};
};

// One telegram as the module forwards it (its tail with the signal strength included). Its records:
// a BCD volume of `id` litres and a flow temperature; `access` is the access number (and the counter).
QByteArray radioTelegram(const RadioMeter& meter, uint8_t access, mbus::RadioModule module);

class RadioGateway {
public:
    explicit RadioGateway(mbus::RadioModule module) : module_(module) {}
    // The answer to one datagram of the listener, or none.
    std::optional<QByteArray> answer(const QByteArray& request);
    // The module has left its set-up (or a key installation) and forwards telegrams.
    bool forwarding() const { return forwarding_; }
    int keysInstalled() const { return keys_; }

private:
    mbus::RadioModule module_;
    bool forwarding_ = false;
    int keys_ = 0;
};

} // namespace mbussim
