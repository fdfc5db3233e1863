#include "platform/process.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

namespace platform {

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
    if (process->waitForFinished(left)) {
        r.outcome = StartOutcome::Finished;
        r.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        delete process;
        return r;
    }
    // Still running after the bound: detach it so it goes on, and stop waiting.
    r.outcome = StartOutcome::TimedOut;
    process->setParent(nullptr);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return r;
}

} // namespace platform
