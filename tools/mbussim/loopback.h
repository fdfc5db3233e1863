#pragma once
// The simulator's UDP socket: on a loopback address only, never on a real network.
#include <QByteArray>
#include <cstdint>

namespace mbussim {

// A non-blocking socket bound to `address`:`port` (0: any free port, written back), or -1 with the
// reason on stderr. `shared`: another program may bind the same port (the wireless listener does).
int bindLoopback(const QByteArray& address, uint16_t& port, bool shared = false);

} // namespace mbussim
