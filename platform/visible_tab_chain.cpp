#include "platform/visible_tab_chain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

namespace platform {

namespace {

// Set on a control whose Tab focus was taken while it was cut off.
constexpr char kTabTaken[] = "platformTabTaken";

bool scrollsToFocus(const QWidget* parent)
{
    const auto* area = qobject_cast<const QScrollArea*>(parent->parentWidget());
    return area && area->viewport() == parent;
}

// Before Qt picks the next control, the controls of the window that are cut off lose their Tab
// focus and those no longer cut off get it back. The focus policy is all that changes, so no focus
// moves and no focus event is sent; Qt's own chain (and a grid's Tab within itself) does the rest.
void followSight(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A control with a focus proxy is never in the chain itself, and setting its policy would set
        // its proxy's.
        if (w->window() != window || w->focusProxy()) continue;
        const Qt::FocusPolicy policy = w->focusPolicy();
        const bool taken = w->property(kTabTaken).toBool();
        if (!taken && !(policy & Qt::TabFocus)) continue;
        const bool cut = isCutOff(w);
        if (cut && !taken) {
            w->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
            w->setProperty(kTabTaken, true);
        } else if (!cut && taken) {
            w->setFocusPolicy(Qt::FocusPolicy(policy | Qt::TabFocus));
            w->setProperty(kTabTaken, QVariant());
        }
    }
}

class VisibleTabChain : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto& key = *static_cast<const QKeyEvent*>(event);
            const bool tab = key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
            if (tab && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) followSight(widget->window());
            break;
        }
        // A window coming to the front without a focused control gives the focus to the first of its chain.
        case QEvent::WindowActivate:
            if (widget->isWindow()) followSight(widget);
            break;
        default: break;
        }
        return false;
    }
};

} // namespace

void installVisibleTabChain(QObject* owner)
{
    qApp->installEventFilter(new VisibleTabChain(owner));
}

bool isCutOff(const QWidget* control)
{
    if (control->isWindow()) return false;
    // The part of the control still seen, in the coordinates of the parent reached so far.
    QRect seen = control->geometry();
    for (const QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        // A scroll area's view brings the control into itself as it takes the focus.
        seen = scrollsToFocus(parent) ? parent->rect() : seen & parent->rect();
        if (seen.isEmpty()) return true;
        if (parent->isWindow()) break;
        seen.translate(parent->pos());
    }
    return false;
}

} // namespace platform
