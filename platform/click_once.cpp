#include "platform/click_once.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// What a press went to: the window and the widget under the pointer, as Qt picks them (an open list
// or menu takes every press, a widget that grabbed the mouse takes it).
struct Press {
    QPointer<QWidget> window, target;
    QString text;  // the target's, when it is a button
    QPointF global;
    quint64 time = 0;
};

QWidget* widgetOf(const QWindow* window)
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    const auto it = std::find_if(tops.begin(), tops.end(), [window](const QWidget* w) { return w->windowHandle() == window; });
    return it != tops.end() ? *it : nullptr;
}

Press pressOf(const QWindow* window, const QMouseEvent& m)
{
    Press p;
    QWidget* popup = QApplication::activePopupWidget();
    p.window = popup ? popup : widgetOf(window);
    if (!p.window) return p;
    p.global = m.globalPosition();
    p.time = m.timestamp();
    QWidget* target = QWidget::mouseGrabber();
    if (!target) target = p.window->childAt(p.window->mapFromGlobal(p.global.toPoint()));
    p.target = target ? target : p.window.data();
    if (const auto* button = qobject_cast<const QAbstractButton*>(target)) p.text = button->text();
    return p;
}

// Sees the window system's presses as they reach a window, before Qt hands them to a widget: a press
// dropped there gives no focus, grabs nothing and presses nothing.
class ClickOnce : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (!watched->isWindowType() || !event->spontaneous()) return false;
            return dropped(static_cast<QWindow*>(watched), *static_cast<QMouseEvent*>(event));
        case QEvent::Show:
            if (auto* button = qobject_cast<QAbstractButton*>(watched); button && taken_) shownSince(button);
            break;
        default: break;
        }
        return false;
    }

private:
    bool dropped(const QWindow* window, const QMouseEvent& m)
    {
        if (m.button() != Qt::LeftButton) return false;
        // The double click and the release of a press dropped go with it.
        const bool dropping = std::exchange(dropping_, false);
        if (m.type() == QEvent::MouseButtonRelease) return dropping;
        Press now = pressOf(window, m);
        if ((dropping && m.type() == QEvent::MouseButtonDblClick) || (now.window && replaced(now))) {
            dropping_ = true;
            return true;
        }
        if (now.window && m.type() == QEvent::MouseButtonPress) {
            last_ = std::move(now);
            taken_ = true;
            shown_.clear();
        }
        return false;
    }

    // True when the press would be the second of a double click and lands on something that was not
    // under the pointer at the first.
    bool replaced(const Press& now) const
    {
        if (!taken_) return false;
        const QStyleHints* hints = QGuiApplication::styleHints();
        // The times of some platforms' events are 32-bit: the difference is taken in 32 bits.
        if (quint32(now.time) - quint32(last_.time) >= quint32(hints->mouseDoubleClickInterval())) return false;
        const QPointF apart = now.global - last_.global;
        const int distance = hints->mouseDoubleClickDistance();
        if (qAbs(apart.x()) > distance || qAbs(apart.y()) > distance) return false;
        if (now.window->windowType() == Qt::Popup) return false;
        // A box opened under the pointer, or the one pressed closed (its pointer is then null).
        if (now.window != last_.window) return true;
        const auto* button = qobject_cast<const QAbstractButton*>(now.target.data());
        if (!button) return false;
        return button != last_.target || button->text() != last_.text ||
               std::find(shown_.begin(), shown_.end(), button) != shown_.end();
    }

    void shownSince(QAbstractButton* button)
    {
        // A window opening shows all its buttons; those gone meanwhile are let go of.
        if (shown_.size() >= 256) std::erase_if(shown_, [](const QPointer<QAbstractButton>& b) { return !b; });
        shown_.emplace_back(button);
    }

    Press last_;            // the last press taken
    bool taken_ = false;
    bool dropping_ = false;  // from a press dropped to its release
    std::vector<QPointer<QAbstractButton>> shown_;  // buttons shown since the last press taken
};

} // namespace

void installClickOnce(QObject* owner)
{
    qApp->installEventFilter(new ClickOnce(owner));
}

} // namespace platform
