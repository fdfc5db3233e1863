#pragma once
// The wired scan on the engine host: its link (UDP to the gateway, or the serial line), progress as
// queued statuses, and at the end one copy of the result, so the slave list never has two owners.
#include "mbus/scan_engine.h"
#include "platform/engine_host.h"

#include <QMetaType>
#include <atomic>
#include <memory>

namespace mbus {

// The last status of a scan, sent once its end steps have run.
struct ScanDone {
    int result = -1;       // 1 ended, 2 gateway not found
    bool aborted = false;  // ended by an abort: nothing to keep
    std::vector<TSlave_MBus> slaves;
};

// What the window may ask of a running scan besides an abort (which is the host's stop).
struct ScanControl {
    std::atomic<bool> stop{false};  // finish the address or digit being read, then end
    std::atomic<int> serialError{0};  // the line's error when it could not be opened
};

// UDP from an ephemeral port, or the serial line at 115200 baud 8N1.
platform::LinkFactory scanLink(const ScanSettings& settings, std::shared_ptr<ScanControl> control);
// The engine; its statuses are QVariants holding a ScanEvent, and last a ScanDone.
platform::EngineFactory scanEngine(ScanSettings settings, std::shared_ptr<ScanControl> control);

// The serial component's message when the line cannot be opened.
QString serialOpenError(int code);

} // namespace mbus

Q_DECLARE_METATYPE(mbus::ScanEvent)
Q_DECLARE_METATYPE(mbus::ScanDone)
