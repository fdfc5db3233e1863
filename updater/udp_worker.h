#pragma once
// The worker: the step machine in its own thread with real UDP sockets and a steady clock.
// Every wait is a timer in the thread's event loop, so a stop takes effect at once.
#include "updater/update_machine.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QThread>
#include <memory>

class QTimer;
class QUdpSocket;

namespace updater {

class SteadyClock : public Clock {
public:
    SteadyClock() { timer_.start(); }
    uint32_t nowMs() override { return uint32_t(timer_.elapsed()); }

private:
    QElapsedTimer timer_;
};

// Lives in the worker thread; the machine sees it only through Transport and Clock.
class UpdateWorker : public QObject, public Transport {
    Q_OBJECT
public:
    UpdateWorker(Job job, EngineSettings settings, UpdateStatus initial);
    ~UpdateWorker() override;
    void send(const QString& host, uint16_t port, const QByteArray& data) override;

public slots:
    void Execute();
    void stop();

signals:
    void statusChanged(updater::UpdateStatus status);
    void finished();

private:
    void readPending(QUdpSocket* socket);
    void rearm();

    Job job_;
    EngineSettings settings_;
    UpdateStatus initial_;
    SteadyClock clock_;
    std::unique_ptr<QUdpSocket> UDPS1;
    std::unique_ptr<QUdpSocket> local2007_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<UpdateMachine> machine_;
    QString sendHostText_;
    QHostAddress sendHost_;
    QHostAddress senderAddress_;
    QString senderText_;
    uint32_t armedAt_ = 0;
};

// Owned by the window: starts the worker thread at once; destruction stops and joins it.
class TThreadUpdateUDP : public QObject {
    Q_OBJECT
public:
    TThreadUpdateUDP(Job job, EngineSettings settings, UpdateStatus initial, QObject* parent = nullptr);
    ~TThreadUpdateUDP() override;
    void stopAndJoin();
    bool finished() const { return finished_; }

signals:
    void statusChanged(updater::UpdateStatus status);
    void workerFinished();

private:
    QThread thread_;
    UpdateWorker* worker_;
    bool finished_ = false;
};

} // namespace updater

Q_DECLARE_METATYPE(updater::UpdateStatus)
