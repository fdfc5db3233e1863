#pragma once
// When the new-version check runs: 60 s after it is first armed, then every 2 hours. The timer is
// stopped while a check is under way, so checks never overlap.
#include <QTimer>
#include <functional>

namespace shell {

// The timer the schedule arms: a QTimer in the program, a fake clock in tests.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class QtScheduler : public Scheduler {
public:
    explicit QtScheduler(QTimer& timer) : timer_(timer) {}
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer& timer_;
};

class UpdateSchedule {
public:
    static constexpr int kFirstDelayMs = 60000;
    static constexpr int kRepeatMs = 7200000;

    // `check` starts a check and calls its argument when the check has ended.
    UpdateSchedule(Scheduler& timer, std::function<void(std::function<void()> ended)> check);

    // Arms or stops the timer; a running timer is not restarted.
    void setEnabled(bool enabled);
    // The timer fired.
    void tick();
    int intervalMs() const { return interval_; }

private:
    Scheduler& timer_;
    std::function<void(std::function<void()>)> check_;
    int interval_ = kFirstDelayMs;
    bool enabled_ = false;
    bool checking_ = false;
};

} // namespace shell
