/*
 * Times a step machine's waits against a millisecond tick; a check that finds its wait unfinished
 * arms the one shared wake tick, replacing an earlier one.
 */
#include "platform/timing.h"

#include <algorithm>

namespace platform {

uint32_t Timing::scale(uint32_t ms, int percent)
{
    if (percent == 100 || ms == 0) return ms;
    // Widened to 64 bits so the product cannot overflow; 5 ms at 10 percent would become 0 and is
    // raised to 1.
    return std::max<uint32_t>(1, uint32_t(uint64_t(ms) * uint64_t(std::max(1, percent)) / 100));
}

void Timing::wakeAtTick(uint32_t tick)
{
    deadline_ = tick;
    waiting_ = true;
}

bool Timing::timedOut(uint32_t ms)
{
    const uint32_t limit = scale(ms, timeoutPercent_);
    if (clock_.nowMs() - start_ > limit) return true;
    wakeAtTick(start_ + limit + 1);
    return false;
}

void Timing::pauseThen(uint32_t ms, int next)
{
    pause_ = {true, clock_.nowMs(), scaled(ms), next};
}

std::optional<int> Timing::pauseOver()
{
    if (!pause_.active) return std::nullopt;
    if (clock_.nowMs() - pause_.start < pause_.ms) {
        wakeAtTick(pause_.start + pause_.ms);
        return std::nullopt;
    }
    pause_.active = false;
    return pause_.next;
}

std::optional<uint32_t> Timing::wakeAt() const
{
    if (!waiting_) return std::nullopt;
    return deadline_;
}

} // namespace platform
