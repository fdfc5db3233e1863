#include "tests/support/mouse.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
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

int advance(int after)
{
    QTest::lastMouseTimestamp += std::max(1, after);
    return QTest::lastMouseTimestamp;
}

void send(QEvent::Type type, QPoint global, int after, bool queued = false)
{
    QWindow* window = windowAt(global);
    if (!window) return;
    const int time = advance(after);
    const QPointF local = window->mapFromGlobal(QPointF(global));
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    if (queued) {
        QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, ulong(time), local, QPointF(global), buttons, Qt::LeftButton, type);
        return;
    }
    qt_handleMouseEvent(window, local, QPointF(global), buttons, Qt::LeftButton, type, Qt::NoModifier, time);
    QCoreApplication::processEvents();
}

} // namespace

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
    click(global, apart - 10);
}

void Mouse::clickQueued(QPoint global, int after)
{
    send(QEvent::MouseButtonPress, global, after, true);
    send(QEvent::MouseButtonRelease, global, 10, true);
}

void whenBoxShows(QObject* context, std::function<void(QMessageBox&)> inBox)
{
    auto* watch = new QTimer(context);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, inBox = std::move(inBox)] {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        watch->deleteLater();
        watch->stop();
        inBox(*box);
        if (box && box->isVisible()) box->reject();
    });
    watch->start(5);
}

} // namespace testing_support
