#pragma once
// Runs any engine on any link in a worker thread: the link and the engine are made in that thread,
// every wait is one timer in its event loop (an abort takes effect at once), and status reaches the
// owner's thread only through queued signals.
#include "platform/engine.h"

#include <QObject>
#include <QThread>
#include <QVariant>
#include <functional>
#include <memory>

class QTimer;

namespace platform {

// A transport the host can run: opened in the worker thread, it hands what it receives to the host.
class Link : public Transport {
public:
    using Receiver = std::function<void(const Endpoint& from, const QByteArray& data)>;
    virtual bool open(Receiver receiver) = 0;  // false: the endpoint cannot be opened
    // Often called from within the link's own receive handler: what it holds goes once that has returned.
    virtual void close() = 0;
};

using Report = std::function<void(const QVariant& status)>;
using LinkFactory = std::function<std::unique_ptr<Link>()>;
using EngineFactory = std::function<std::unique_ptr<Engine>(Transport&, Clock&, Report)>;

// The part that lives in the worker thread; EngineHost owns one, a benchmark may drive one itself.
class EngineWorker : public QObject {
    Q_OBJECT
public:
    EngineWorker(LinkFactory link, EngineFactory engine);
    ~EngineWorker() override;

    // Runs `action` on the engine in the worker thread; dropped when no engine runs.
    void apply(const std::function<void(Engine&)>& action);

public slots:
    void Execute();
    void abort();

signals:
    void status(const QVariant& status);
    void openFailed();
    void finished();

private:
    void received(const Endpoint& from, const QByteArray& data);
    void rearm();

    LinkFactory makeLink_;
    EngineFactory makeEngine_;
    SteadyClock clock_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<Engine> engine_;
    uint32_t armedAt_ = 0;
};

// Owned by a window: start() runs the worker thread; destruction stops and joins it.
class EngineHost : public QObject {
    Q_OBJECT
public:
    EngineHost(LinkFactory link, EngineFactory engine, QObject* parent = nullptr);
    ~EngineHost() override;
    void start();
    // Asks the engine to abort and returns at once; its end steps run on and the worker finishes after them.
    void requestAbort();
    void stopAndJoin();
    bool finished() const { return finished_; }
    // Hands `action` to the engine's thread (a key the user entered, say); it runs between two events.
    void post(std::function<void(Engine&)> action);

signals:
    void status(const QVariant& status);
    void openFailed();
    void workerFinished();

private:
    QThread thread_;
    EngineWorker* worker_;
    bool finished_ = false;
};

} // namespace platform
