#include "platform/list_placement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

// Whether the window is a drop-down list, its box's.
bool isList(const QWidget* window)
{
    const auto* box = qobject_cast<const QComboBox*>(window->parentWidget());
    return box && window->isWindow() && box->view()->window() == window;
}

// Qt lays the list out and scrolls it after showing it: the list is placed once that is done.
class ListPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Enter) return staleEnter(watched, *static_cast<QEnterEvent*>(event));
        if (event->type() != QEvent::Show) return false;
        auto* list = qobject_cast<QWidget*>(watched);
        if (!list || !list->isWindow() || !isList(list)) return false;
        auto* box = static_cast<QComboBox*>(list->parentWidget());
        QMetaObject::invokeMethod(box, [box] { placeList(box); }, Qt::QueuedConnection);
        return false;
    }

private:
    // The window system tells a list that opened under the pointer where the pointer entered it as it
    // lay when it opened; placed since, that point names a part of the list the pointer is not over (an
    // arrow at its end, which would then scroll the list while the pointer stays still). The enter's own
    // position is the pointer's, taken from the screen: a part not under it is not entered.
    static bool staleEnter(QObject* watched, const QEnterEvent& enter)
    {
        auto* part = qobject_cast<QWidget*>(watched);
        if (!part || part->isWindow() || !isList(part->window())) return false;
        return !part->rect().contains(enter.position().toPoint());
    }
};

} // namespace

void installListPlacement(QObject* owner)
{
    qApp->installEventFilter(new ListPlacement(owner));
}

namespace {

// The part of the list its items are seen in, on the screen.
QRect seenPart(const QAbstractItemView* view)
{
    const QWidget* port = view->viewport();
    return QRect(port->mapToGlobal(QPoint(0, 0)), port->size());
}

// Qt's arrows at a scrolled list's ends scroll it while the pointer is over them: one the pointer
// entered as the list opened, moved away by the placement with the pointer still, is never told it
// left, and would go on scrolling the list away from the item under the pointer.
void leaveAllBut(QWidget* list, const QAbstractItemView* view, QPoint pointer)
{
    for (QWidget* part : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part == view || (part->isVisible() && part->rect().contains(part->mapFromGlobal(pointer)))) continue;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(part, &leave);
    }
}

} // namespace

void placeList(QComboBox* box)
{
    QAbstractItemView* view = box->view();
    QWidget* list = view->window();
    // The platform's answers to a move come first (one may keep a window off the screen's edge), and
    // what a move hid or showed takes its place, before the list is measured.
    const auto settle = [list] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (list->layout()) list->layout()->activate();
    };
    settle();
    const QModelIndex current = view->currentIndex();
    const QScreen* screen = box->screen();
    if (list == box->window() || !list->isVisible() || !current.isValid() || !screen) return;
    const int rowHeight = view->visualRect(current).height();
    if (rowHeight <= 0) return;
    QRect room = screen->availableGeometry();
    const QPoint at = box->mapToGlobal(box->rect().center());
    const int pointer = at.y();
    const auto item = [&] {
        QRect r = view->visualRect(current);
        r.moveTopLeft(view->viewport()->mapToGlobal(r.topLeft()));
        return r;
    };
    const auto seen = [&] {
        const QRect part = seenPart(view);
        return part.top() <= pointer && pointer <= part.bottom();
    };
    const auto left = qScopeGuard([&] { leaveAllBut(list, view, at); });
    // The item under the pointer where the list's items are seen, not under an arrow or the frame.
    if (room.contains(list->geometry()) && item().top() <= pointer && pointer <= item().bottom() && seen()) return;

    QRect frame;
    const auto place = [&](const QRect& asked) {
        frame = asked & room;
        list->setGeometry(frame);
        settle();
        // A platform may keep a window off the screen's edge: the room begins where it put the list.
        const QRect given = list->windowHandle() ? list->windowHandle()->geometry() : list->geometry();
        if (given.top() <= frame.top()) return;
        room.setTop(given.top());
        frame = given & room;
        list->setGeometry(frame);
        settle();
    };
    place(list->geometry().translated(0, room.top() - list->y()));
    QScrollBar* bar = view->verticalScrollBar();
    const int unit = view->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : rowHeight;
    // Each pass scrolls whole rows, or moves the list's edge, by what the item lies off; the arrows
    // that appear at a list's scrolled ends move its rows, and the next pass takes that in.
    bool edge = false;  // the list runs past the screen's edge: the item may lie off the pointer's middle
    for (int pass = 0; pass < 12 && list->isVisible(); ++pass) {
        // How far the current item's middle lies above the pointer.
        const int off = pointer - item().center().y();
        if (edge && item().top() <= pointer && pointer <= item().bottom() && seen()) break;
        // The pointer at the screen's very edge, over the arrow or the frame at the list's end there:
        // that end runs past the screen's edge until the item is seen under the pointer. At the top
        // the rows move with the list's top, by whole rows, and are scrolled back as many.
        const QRect part = seenPart(view);
        if (pointer < part.top() && (frame.top() <= room.top() || off == 0)) {
            const int rows = (part.top() - pointer + rowHeight - 1) / rowHeight;
            room.setTop(std::min(room.top(), frame.top() - rows * rowHeight));
            place(frame.adjusted(0, -rows * rowHeight, 0, 0));
            bar->setValue(bar->value() - rows * unit);
            settle();
            edge = true;
            continue;
        }
        if (off == 0) {
            if (seen()) break;
            room.setBottom(std::max(room.bottom(), frame.bottom() + item().bottom() - part.bottom()));
            place(frame.adjusted(0, 0, 0, item().bottom() - part.bottom()));
            edge = true;
            continue;
        }
        if (off < 0 || off >= rowHeight) {
            // Rows toward the pointer, leaving the item at or above it.
            const int rows = off < 0 ? -((rowHeight - 1 - off) / rowHeight) : off / rowHeight;
            const int before = bar->value();
            bar->setValue(before - rows * unit);
            if (bar->value() != before) {
                settle();
                continue;
            }
            if (off < 0) {
                // The list's end is in view: the list ends higher, so that it scrolls further.
                place(frame.adjusted(0, 0, 0, std::max(off, rowHeight - frame.height())));
                continue;
            }
        }
        // Less than a row above the pointer, or the list's start in view: the list moves down, and
        // ends where the screen does.
        place(frame.translated(0, off));
    }
}

} // namespace platform
