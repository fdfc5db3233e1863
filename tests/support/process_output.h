#pragma once
// Bounded waits on a helper process started by the test: its ready line, and its end.
#include <QElapsedTimer>
#include <QProcess>

namespace testing_support {

// What the process writes on its current read channel until `text` appears, it ends or `ms` pass.
inline QByteArray readUntil(QProcess& p, const QByteArray& text, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < ms && !out.contains(text)) {
        if (!p.waitForReadyRead(200) && p.state() == QProcess::NotRunning) break;
        out += p.readAll();
    }
    return out;
}

// Asks the process to end, then kills it if it has not within 3 s.
inline void endProcess(QProcess& p)
{
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

} // namespace testing_support
