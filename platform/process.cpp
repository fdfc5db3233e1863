#include "platform/process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

namespace {

// A descriptor of the started process, readable once it has ended; the watch goes away with it.
class EndWatch : public QObject {
public:
    explicit EndWatch(int pidfd) : fd_(pidfd), ended_(qintptr(pidfd), QSocketNotifier::Read)
    {
        connect(&ended_, &QSocketNotifier::activated, this, &QObject::deleteLater);
    }
    ~EndWatch() override
    {
        ended_.setEnabled(false);
        ::close(fd_);
    }
    const QSocketNotifier& ended() const { return ended_; }

private:
    int fd_;
    QSocketNotifier ended_;
};

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: return true;
    default: return false;
    }
}

// The window manager's close (the user's close box) reaches a widget as the window system's, so
// spontaneous; a close the program makes itself does not (its window passes both on as spontaneous).
bool isUserClose(const QObject& watched, const QEvent& event)
{
    return event.type() == QEvent::Close && event.spontaneous() && watched.isWidgetType();
}

// Takes every input event of the application away while it lives, before any window sees it; a close
// asked through the window manager is refused, so the window stays.
class InputDrop : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserClose(*watched, *event)) return isUserInput(event->type());
        event->ignore();
        return true;
    }
};

// Waits at most `ms` in an event loop that paints and runs timers but drops input (a close through the
// window manager too), so a long wait neither freezes the windows nor lets the user start or end
// something meanwhile. The input is taken as it comes: an event loop that only excluded it would hand
// it to the windows once the wait ends.
bool waitForEnd(const EndWatch& watch, int ms)
{
    InputDrop drop;
    QCoreApplication::instance()->installEventFilter(&drop);
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&watch.ended(), &QSocketNotifier::activated, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(ms);
    loop.exec();
    return ended;
}

} // namespace

StartResult Start_Program(const QString& program, const QStringList& arguments, const QString& workingFolder,
                          int timeoutMs)
{
    StartResult r;
    // Started detached, the program is no child of ours: past the bound it runs on without pipes or
    // buffers of ours; only a descriptor of the process tells when it has ended.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
    QElapsedTimer clock;
    clock.start();
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        r.error = process.errorString();
        return r;
    }
    r.outcome = StartOutcome::Finished;
    const int pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (pidfd < 0) return r;  // already gone
    const int left = int(std::max<qint64>(0, timeoutMs - clock.elapsed()));
    if (!QCoreApplication::instance()) {
        pollfd p{pidfd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) r.outcome = StartOutcome::TimedOut;
        ::close(pidfd);
        return r;
    }
    auto* watch = new EndWatch(pidfd);
    if (waitForEnd(*watch, left)) {
        delete watch;
        return r;
    }
    r.outcome = StartOutcome::TimedOut;
    r.running = watch;
    return r;
}

} // namespace platform
