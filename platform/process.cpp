#include "platform/process.h"

#include <QProcess>

namespace platform {

StartResult Start_Program(const QString& program, const QStringList& arguments, const QString& workingFolder,
                          int timeoutMs)
{
    StartResult r;
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    if (!workingFolder.isEmpty()) process->setWorkingDirectory(workingFolder);
    process->start();
    if (!process->waitForStarted(timeoutMs)) {
        r.error = process->errorString();
        delete process;
        return r;
    }
    if (process->waitForFinished(timeoutMs)) {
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
