#pragma once
// The wired mode: the gateway in analyzer mode on a loopback UDP port, or the bare M-Bus line on a
// serial line (one end of a pseudo-terminal pair).
#include "tools/mbussim/bus.h"

#include <QString>

namespace mbussim {

struct WiredOptions {
    QByteArray address = "127.0.0.1";
    uint16_t port = 10000;  // 0: any free port, named in the ready line
    QString serial;         // the line to open instead of UDP
    int lifetimeMs = 600000;
    std::vector<Meter> meters;
    Faults faults;
};

// Prints the ready line, then serves until SIGTERM/SIGINT or the lifetime ends. The exit code.
int runWired(const WiredOptions& options, volatile const int& stop);

} // namespace mbussim
