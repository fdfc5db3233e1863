#include "platform/process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace platform {

namespace {
// Waits in an event loop that paints and runs timers but drops input, so a long wait neither
// freezes the windows nor lets the user start something else meanwhile.
bool waitForEnd(QProcess& process, int ms)
{
    if (!QCoreApplication::instance()) return process.waitForFinished(ms);
    if (process.state() == QProcess::NotRunning) return true;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return process.state() == QProcess::NotRunning;
}
} // namespace

StartResult Start_Program(const QString& program, const QStringList& arguments, const QString& workingFolder,
                          int timeoutMs)
{
    StartResult r;
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    if (!workingFolder.isEmpty()) process->setWorkingDirectory(workingFolder);
    QElapsedTimer clock;
    clock.start();
    process->start();
    if (!process->waitForStarted(timeoutMs)) {
        r.error = process->errorString();
        delete process;
        return r;
    }
    // The bound covers starting and running together.
    const int left = int(std::max<qint64>(0, timeoutMs - clock.elapsed()));
    if (waitForEnd(*process, left)) {
        r.outcome = StartOutcome::Finished;
        r.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        delete process;
        return r;
    }
    // Still running after the bound: detach it so it goes on, and stop waiting.
    r.outcome = StartOutcome::TimedOut;
    process->setParent(nullptr);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    r.running = process;
    return r;
}

} // namespace platform
