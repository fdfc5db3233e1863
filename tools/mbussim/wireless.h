#pragma once
// The wireless mode: the gateway with its radio module on a loopback UDP port that the listener
// shares, forwarding its meters' telegrams once the module is set up.
#include "tools/mbussim/radio.h"

#include <vector>

namespace mbussim {

struct WirelessOptions {
    QByteArray address = "127.0.0.2";  // not 127.0.0.1: the listener's telegrams go there
    uint16_t port = 5020;               // 0: any free port, named in the ready line
    mbus::RadioModule module = mbus::RadioModule::Telit;
    std::vector<RadioMeter> meters;
    int intervalMs = 1000;  // between two rounds of telegrams
    int lifetimeMs = 600000;
};

// Prints the ready line, then serves until SIGTERM/SIGINT or the lifetime ends. The exit code.
int runWireless(const WirelessOptions& options, volatile const int& stop);

} // namespace mbussim
