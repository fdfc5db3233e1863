#include "shell/update_schedule.h"

namespace shell {

UpdateSchedule::UpdateSchedule(Scheduler& timer, std::function<void(std::function<void()> ended)> check)
    : timer_(timer), check_(std::move(check))
{
}

void UpdateSchedule::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled)
        timer_.stop();
    else if (!timer_.isActive() && !checking_)
        timer_.start(interval_);
}

void UpdateSchedule::tick()
{
    timer_.stop();
    interval_ = kRepeatMs;
    checking_ = true;
    check_([this] {
        checking_ = false;
        // Options switched off while the answer was awaited keep the timer stopped.
        if (enabled_) timer_.start(interval_);
    });
}

} // namespace shell
