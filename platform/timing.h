#pragma once
// The waits of a step machine: a time-out counted from the last request, a pause that hands over
// its next step, and the tick at which the machine wants to be woken. Every wait is scaled by the
// time scale (percent), which only tests and benchmarks set; time-outs may take a scale of their own,
// so a test can run through the pauses quickly and still give a loaded machine time to answer.
#include "platform/transport.h"

#include <cstdint>
#include <optional>

namespace platform {

class Timing {
public:
    // timeoutPercent 0: time-outs scale as the pauses.
    explicit Timing(Clock& clock, int scalePercent = 100, int timeoutPercent = 0)
        : clock_(clock), scalePercent_(scalePercent),
          timeoutPercent_(timeoutPercent > 0 ? timeoutPercent : scalePercent)
    {
    }

    uint32_t scaled(uint32_t ms) const { return scale(ms, scalePercent_); }
    uint32_t scaledTimeout(uint32_t ms) const { return scale(ms, timeoutPercent_); }
    uint32_t clockNow() const { return clock_.nowMs(); }

    // A pass over the steps begins: nothing is armed until a step waits.
    void beginPass() { waiting_ = false; }
    // The time-outs count from here (a request went out, or a reply restarts the wait): the tick returned.
    uint32_t startWait() { return start_ = clock_.nowMs(); }
    // True once more than scaled(ms) has passed since startWait; else wakeAt is the first tick that is.
    bool timedOut(uint32_t ms);

    void pauseThen(uint32_t ms, int next);
    bool pausing() const { return pause_.active; }
    void cancelPause() { pause_.active = false; }
    // The pause's next step once it is over (the pause ends); none while it runs, and wakeAt is its end.
    std::optional<int> pauseOver();

    std::optional<uint32_t> wakeAt() const;

private:
    struct Pause {
        bool active = false;
        uint32_t start = 0;
        uint32_t ms = 0;
        int next = 0;
    };
    void wakeAtTick(uint32_t tick);
    static uint32_t scale(uint32_t ms, int percent);

    Clock& clock_;
    int scalePercent_;
    int timeoutPercent_;
    uint32_t start_ = 0;
    uint32_t deadline_ = 0;
    bool waiting_ = false;
    Pause pause_;
};

} // namespace platform
