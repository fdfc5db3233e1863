#pragma once
// A device engine as the host runs it: a state machine fed with events that never waits itself.
// After each event it says when it wants its time-out (wakeAt), so waiting costs nothing.
#include "platform/transport.h"

#include <optional>

namespace platform {

class Engine {
public:
    virtual ~Engine() = default;
    virtual void start() = 0;
    virtual void onReceived(const Endpoint& from, const QByteArray& data) = 0;
    virtual void onTimer() = 0;
    // Ends what the engine does at once; end steps that leave the device as found still run.
    virtual void abort() = 0;
    // Tick at which onTimer is due while the engine waits; none when only received bytes move it on.
    virtual std::optional<uint32_t> wakeAt() const = 0;
    virtual bool running() const = 0;
};

} // namespace platform
