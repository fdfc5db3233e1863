#include "platform/list_placement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

// Qt lays the list out and scrolls it after showing it: the list is placed once that is done.
class ListPlacement : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show) return false;
        auto* list = qobject_cast<QWidget*>(watched);
        if (!list || !list->isWindow()) return false;
        if (auto* box = qobject_cast<QComboBox*>(list->parentWidget()); box && box->view()->window() == list)
            QMetaObject::invokeMethod(box, [box] { placeList(box); }, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

void installListPlacement(QObject* owner)
{
    qApp->installEventFilter(new ListPlacement(owner));
}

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
    const int pointer = box->mapToGlobal(box->rect().center()).y();
    const auto item = [&] {
        QRect r = view->visualRect(current);
        r.moveTopLeft(view->viewport()->mapToGlobal(r.topLeft()));
        return r;
    };
    if (room.contains(list->geometry()) && item().top() <= pointer && pointer <= item().bottom()) return;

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
    for (int pass = 0; pass < 8 && list->isVisible(); ++pass) {
        // How far the current item's middle lies above the pointer.
        const int off = pointer - item().center().y();
        if (off == 0) break;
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
