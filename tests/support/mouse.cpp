/*
 * Feeds mouse, close and enter events into Qt at the level of the window system, so that Qt itself
 * finds the widget and recognises double clicks. Mouse's presses and releases go through send,
 * which picks the window under the point and stamps the event with a clock that advance moves on.
 * That clock is QTest's global one, so all Mouse objects share it. Direct events are handled
 * before the call returns, while queued ones wait for an event loop. Openings and whenBoxShows
 * watch windows as they appear.
 */
#include "tests/support/mouse.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <map>
#include <QtTest/qtestmouse.h>
#include <qpa/qwindowsysteminterface.h>

namespace testing_support {

namespace {

// The window that would take a press at the point: an open list or menu takes every press, a modal
// box takes the presses on it; else the active window, or any shown one, under the point.
QWindow* windowAt(QPoint global)
{
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->windowHandle();
    const auto under = [global](const QWidget* w) { return w && w->isVisible() && w->geometry().contains(global); };
    if (QWidget* modal = QApplication::activeModalWidget(); under(modal)) return modal->windowHandle();
    if (QWidget* active = QApplication::activeWindow(); under(active)) return active->windowHandle();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (under(w)) return w->windowHandle();
    return nullptr;
}

// Time moves by at least 1 ms, so no two events share a stamp even when `after` is 0 or negative.
int advance(int after)
{
    QTest::lastMouseTimestamp += std::max(1, after);
    return QTest::lastMouseTimestamp;
}

void send(QEvent::Type type, QPoint global, int after, bool queued = false)
{
    QWindow* window = windowAt(global);
    // With no window under the point the event is dropped, and the clock stays where it was.
    if (!window) return;
    const int time = advance(after);
    const QPointF local = window->mapFromGlobal(QPointF(global));
    // These are the buttons held once the event has happened: left after a press, none after a
    // release.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    if (queued) {
        // The window was chosen above, at the time of queuing, so one that opens over the point
        // later does not receive this event.
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, ulong(time), local, QPointF(global), buttons, Qt::LeftButton, type);
        return;
    }
    qt_handleMouseEvent(window, local, QPointF(global), buttons, Qt::LeftButton, type, Qt::NoModifier, time);
    QCoreApplication::processEvents();
}

// Keeps each window's frame as it was when the window was shown.
class OpenedAt : public QObject {
public:
    using QObject::QObject;
    std::map<const QWidget*, QRect> frames;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Each showing overwrites the stored frame, so a window hidden and shown again counts from
        // its latest opening. Returning false lets the event go on to its window.
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow()) frames[w] = w->geometry();
        return false;
    }
};

} // namespace

Openings::Openings() : watch_(new OpenedAt)
{
    // A filter on the application sees the events of all its widgets, so windows created later are
    // caught too; the QApplication must already exist.
    qApp->installEventFilter(watch_);
}

// Destroying the watcher also takes its filter off the application.
Openings::~Openings() { delete watch_; }

bool Openings::enter(const QWidget* window, QPoint global) const
{
    const auto& frames = static_cast<OpenedAt*>(watch_)->frames;
    const auto it = frames.find(window);
    if (it == frames.end() || !it->second.contains(global) || !window->windowHandle()) return false;
    // The local point is measured from the stored frame, not the present one: for a window opened
    // at (100, 100), a pointer at (130, 120) enters at (30, 20) even if the window has moved
    // since.
    QWindowSystemInterface::handleEnterEvent<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle(), QPointF(global - it->second.topLeft()), QPointF(global));
    QCoreApplication::processEvents();
    return true;
}

QPoint Mouse::on(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }
QPoint Mouse::on(const QWidget* widget, QPoint at) { return widget->mapToGlobal(at); }

void Mouse::press(QPoint global, int after) { send(QEvent::MouseButtonPress, global, after); }
void Mouse::release(QPoint global, int after) { send(QEvent::MouseButtonRelease, global, after); }

void Mouse::click(QPoint global, int after)
{
    press(global, after);
    release(global);
}

void Mouse::doubleClick(QPoint global, int apart)
{
    click(global);
    // The first click's release already took 10 ms, so with `apart` at 150 the second press comes
    // 140 ms after it, 150 ms after the first press.
    click(global, apart - 10);
}

void Mouse::clickQueued(QPoint global, int after)
{
    send(QEvent::MouseButtonPress, global, after, true);
    send(QEvent::MouseButtonRelease, global, 10, true);
}

void Mouse::clickCloseBox(const QWidget* window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
    QCoreApplication::processEvents();
}

void Mouse::clickCloseBoxQueued(const QWidget* window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window->windowHandle());
}

void whenBoxShows(QObject* context, std::function<void(QMessageBox&)> inBox)
{
    auto* watch = new QTimer(context);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, inBox = std::move(inBox)] {
        // The pointer clears itself if `inBox` destroys the box, which the check after the call
        // relies on.
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        watch->deleteLater();
        // Stopped before `inBox` runs, because an event loop entered there would let the timer
        // fire again and call it a second time.
        watch->stop();
        inBox(*box);
        if (box && box->isVisible()) box->reject();
    });
    // Polls every 5 ms; the box's own event loop keeps the timer running while the code that
    // opened the box is blocked.
    watch->start(5);
}

} // namespace testing_support
