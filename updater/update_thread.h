#pragma once
// The update machine in its own thread on real UDP sockets: the engine host with the updater's
// link and machine, its status turned back into the window's type.
#include "platform/engine_host.h"
#include "updater/update_machine.h"

#include <QObject>

namespace updater {

// The sockets a job needs: the sending one, and the fixed local 2007 when a boot port is 2007.
platform::LinkFactory updateLink(const Job& job);
// The machine for the job; its status goes out as a QVariant holding an UpdateStatus.
platform::EngineFactory updateEngine(Job job, EngineSettings settings, UpdateStatus initial);

// Owned by the window: starts the worker thread at once; destruction stops and joins it.
class TThreadUpdateUDP : public QObject {
    Q_OBJECT
public:
    TThreadUpdateUDP(Job job, EngineSettings settings, UpdateStatus initial, QObject* parent = nullptr);
    // Asks the worker to stop after the step in hand and returns at once.
    void requestStop() { host_.requestAbort(); }
    void stopAndJoin() { host_.stopAndJoin(); }
    bool finished() const { return host_.finished(); }

signals:
    void statusChanged(updater::UpdateStatus status);
    void workerFinished();

private:
    platform::EngineHost host_;
};

} // namespace updater

Q_DECLARE_METATYPE(updater::UpdateStatus)
