#pragma once
// A bounded wait that keeps the event loop turning, for tests against sockets and worker threads.
#include <QCoreApplication>
#include <QElapsedTimer>

namespace testing_support {

template <class Pred>
bool waitFor(Pred done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace testing_support
