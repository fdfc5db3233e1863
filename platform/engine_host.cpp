/*
 * Drives one engine from a worker thread's event loop and relays its reports to the owner. Execute
 * opens the link, builds the engine and starts it; after that, received bytes, timer expiry,
 * posted actions and aborts reach the engine and then go through rearm. That either sees to the
 * next time-out or, once the engine has stopped, closes the link and reports the end.
 */
#include "platform/engine_host.h"

#include <QTimer>
#include <algorithm>

namespace platform {

EngineWorker::EngineWorker(LinkFactory link, EngineFactory engine)
    : makeLink_(std::move(link)), makeEngine_(std::move(engine))
{
}

EngineWorker::~EngineWorker() = default;

void EngineWorker::Execute()
{
    link_ = makeLink_();
    if (!link_->open([this](const Endpoint& from, const QByteArray& data) { received(from, data); })) {
        link_.reset();
        emit openFailed();
        emit finished();
        return;
    }
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_.get(), &QTimer::timeout, this, [this] {
        if (engine_) engine_->onTimer();
        rearm();
    });
    engine_ = makeEngine_(*link_, clock_, [this](const QVariant& s) { emit status(s); });
    engine_->start();
    rearm();
}

void EngineWorker::received(const Endpoint& from, const QByteArray& data)
{
    if (!engine_ || !engine_->running()) return rearm();
    engine_->onReceived(from, data);
    rearm();
}

void EngineWorker::rearm()
{
    if (!engine_) return;
    // Resetting the engine makes later calls return at the check above, so finished is emitted
    // once. The link is closed but kept, since this may run inside its receive handler.
    if (!engine_->running()) {
        timer_->stop();
        engine_.reset();
        link_->close();
        emit finished();
        return;
    }
    const auto wake = engine_->wakeAt();
    if (!wake) return;  // only received bytes can move it on
    // A timer that fires no later than needed stays: firing early only runs a pass with nothing
    // due, and re-arming on every reply would cost more than the reply itself.
    if (timer_->isActive() && int32_t(armedAt_ - *wake) <= 0) return;
    armedAt_ = *wake;
    // The signed difference survives a wrap of the 32-bit tick: wake 5 at tick 0xFFFFFFFB gives 10
    // ms, and an overdue wake turns into 0.
    timer_->start(std::max(0, int32_t(*wake - clock_.nowMs())));
}

void EngineWorker::apply(const std::function<void(Engine&)>& action)
{
    if (!engine_) return;
    action(*engine_);
    rearm();
}

void EngineWorker::abort()
{
    if (!engine_) return;
    engine_->abort();
    rearm();
}

EngineHost::EngineHost(LinkFactory link, EngineFactory engine, QObject* parent)
    : QObject(parent), worker_(new EngineWorker(std::move(link), std::move(engine)))
{
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::started, worker_, &EngineWorker::Execute);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &EngineWorker::status, this, &EngineHost::status);
    connect(worker_, &EngineWorker::openFailed, this, &EngineHost::openFailed);
    connect(worker_, &EngineWorker::finished, this, [this] {
        // Runs in the owner's thread; set before the signal so that its receivers already see
        // finished() as true.
        finished_ = true;
        emit workerFinished();
    });
}

EngineHost::~EngineHost()
{
    stopAndJoin();
    // A worker whose thread never ran is not deleted by it.
    if (!thread_.isFinished()) delete worker_;
}

void EngineHost::start()
{
    thread_.start();
}

void EngineHost::requestAbort()
{
    if (thread_.isRunning()) QMetaObject::invokeMethod(worker_, &EngineWorker::abort, Qt::QueuedConnection);
}

void EngineHost::post(std::function<void(Engine&)> action)
{
    if (finished_ || !thread_.isRunning()) return;
    QMetaObject::invokeMethod(worker_, [w = worker_, action = std::move(action)] { w->apply(action); }, Qt::QueuedConnection);
}

void EngineHost::stopAndJoin()
{
    if (!thread_.isRunning()) return;
    // Waits until the worker has run the abort, so quit cannot end the loop ahead of it; called
    // from the worker thread itself, this would deadlock.
    QMetaObject::invokeMethod(worker_, &EngineWorker::abort, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

} // namespace platform
