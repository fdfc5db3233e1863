#pragma once
// Reads what a started process writes on its current read channel until a text appears, the
// process ends or `ms` pass: the bounded wait for a helper's ready line.
#include <QElapsedTimer>
#include <QProcess>

namespace testing_support {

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

} // namespace testing_support
