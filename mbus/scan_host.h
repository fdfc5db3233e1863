#pragma once
// The wired scan on the engine host: its link (UDP to the gateway, or the serial line), progress as
// queued statuses, and at the end one copy of the result, so the slave list never has two owners.
#include "mbus/scan_engine.h"
#include "platform/engine_host.h"

#include <QMetaType>
#include <atomic>
#include <memory>
#include <mutex>

namespace mbus {

// The last status of a scan, sent once its end steps have run.
struct ScanDone {
    int result = -1;       // 1 ended, 2 gateway not found
    bool aborted = false;  // ended by an abort: nothing to keep
    std::vector<TSlave_MBus> slaves;
};

// What the window may ask of a running scan besides an abort (which is the host's), and the
// serial line's failure, set in the engine's thread.
struct ScanControl {
    std::atomic<bool> stop{false};  // finish the address or digit being read, then end
    // The first failure of the serial line as its error box shows it; empty when there was none.
    QString serialError() const;
    void setSerialError(const QString& message);

private:
    mutable std::mutex mutex_;
    QString serialError_;
};

// UDP from an ephemeral port, or the serial line at 115200 baud 8N1.
platform::LinkFactory scanLink(const ScanSettings& settings, std::shared_ptr<ScanControl> control);
// The engine; its statuses are QVariants holding a ScanEvent, and last a ScanDone.
platform::EngineFactory scanEngine(ScanSettings settings, std::shared_ptr<ScanControl> control);

} // namespace mbus

Q_DECLARE_METATYPE(mbus::ScanEvent)
Q_DECLARE_METATYPE(mbus::ScanDone)
