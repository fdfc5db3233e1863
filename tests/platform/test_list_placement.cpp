// A drop-down list opens with its current item under the pointer, however long it is, so that a second
// click there leaves the value as it was; the rest of the list scrolls and the keys work as before.
#include "platform/list_placement.h"
#include "tests/support/mouse.h"
#include "tests/support/screen.h"
#include "tests/support/wait.h"
#include "tests/support/window_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using testing_support::Mouse;

struct Window : QDialog {
    Window(int top, int items, int current)
    {
        resize(300, 140);
        move(100, top);
        box = new QComboBox(this);
        box->setGeometry(20, 60, 120, box->sizeHint().height());
        box->addItem(QStringLiteral("None"));
        for (int i = 1; i < items; ++i) box->addItem(QString::number(i));
        box->setCurrentIndex(current);
    }
    QWidget* list() const { return box->view()->window(); }
    // The item under the middle of the box, where the click that opened the list was.
    int itemUnderPointer() const
    {
        const QAbstractItemView* view = box->view();
        return view->indexAt(view->viewport()->mapFromGlobal(Mouse::on(box))).row();
    }
    QComboBox* box;
};

// The opening click's release is the platform's until its double-click interval has passed.
void waitPastTheInterval(const QElapsedTimer& opened)
{
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    testing_support::waitFor([&] { return opened.elapsed() > interval + 50; });
}

// The list as it lies under the pointer: the item there, where the list's items are seen (not an arrow
// at its end or its frame); -1 where no item is.
int itemUnderPointer(const Window& w, QPoint at)
{
    const QAbstractItemView* view = w.box->view();
    if (QApplication::widgetAt(at) != view->viewport()) return -1;
    return view->indexAt(view->viewport()->mapFromGlobal(at)).row();
}

// Opens the list by a click at the middle of the box (the window system's enter of the list as it
// opened under the pointer given), then clicks there again past the double-click interval: the item
// chosen.
struct Opened {
    int underPointer;  // as it opened
    bool onScreen;     // the list on the screen
    int underPointerLater;
    int chosen;
};

Opened openAndClickAgain(Window& w)
{
    Opened o{-1, false, -1, -1};
    QObject::connect(w.box, &QComboBox::activated, &w, [&](int i) { o.chosen = i; });
    testing_support::Openings openings;
    Mouse mouse;
    const QPoint at = Mouse::on(w.box);
    mouse.click(at);
    QElapsedTimer opened;
    opened.start();
    if (!w.list()->isVisible()) return o;
    openings.enter(w.list(), at);
    o.underPointer = itemUnderPointer(w, at);
    o.onScreen = w.screen()->availableGeometry().contains(w.list()->frameGeometry());
    waitPastTheInterval(opened);
    o.underPointerLater = itemUnderPointer(w, at);
    mouse.click(at);
    return o;
}

TEST(ListPlacement, ALongListOpensWithItsCurrentItemUnderThePointer)
{
    const struct {
        QSize screen;  // empty: the platform's own
        int pointer;   // the box's middle, from the screen's top; -1 from the window's top
        int top, items, current;
        bool onScreen;  // the list lies on the screen (at the very edge it runs past it)
    } cases[] = {
        {{}, -1, 20, 251, 0, true},
        {{}, -1, 20, 251, 120, true},
        {{}, -1, 20, 251, 250, true},
        {{}, -1, 600, 251, 0, true},
        {{}, -1, 600, 251, 1, true},
        {{}, -1, 300, 251, 27, true},
        {{}, -1, 620, 13, 1, true},  // short, but near the screen's foot: Qt moves it up, off the pointer
        // A 1024x600 screen, a long list opened near its foot: Qt's list had its arrow there, entered.
        {{1024, 600}, 570, 0, 401, 201, true},
        {{1024, 600}, 580, 0, 401, 201, true},
        {{1024, 600}, 585, 0, 401, 201, true},
        {{1024, 600}, 588, 0, 401, 201, true},
        // At the very foot and top: the arrow or the frame would lie under the pointer.
        {{1024, 600}, 593, 0, 401, 201, false},
        {{1024, 600}, 599, 0, 401, 0, false},
        {{1024, 600}, 8, 0, 401, 201, false},
        {{1024, 600}, 12, 0, 401, 400, false},
        {{1024, 600}, 30, 0, 401, 201, true},
        // A small screen.
        {{320, 240}, 120, 0, 251, 120, true},
        {{320, 240}, 225, 0, 251, 3, true},
        {{320, 240}, 236, 0, 251, 250, false},
        {{320, 240}, 14, 0, 251, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.height()) + " " + std::to_string(c.pointer) + " " + std::to_string(c.top) + " " +
                     std::to_string(c.current));
        std::optional<testing_support::ScreenSize> screen;
        if (!c.screen.isEmpty()) {
            screen.emplace(c.screen);
            ASSERT_TRUE(screen->set());
        }
        Window w(c.top, c.items, c.current);
        ASSERT_TRUE(testing_support::showActive(w));
        if (c.pointer >= 0) {
            // The platform may put the window a little off where it is moved to: moved again by that.
            for (int tries = 0; tries < 3 && Mouse::on(w.box).y() != c.pointer; ++tries) {
                w.move(w.pos() + QPoint(0, c.pointer - Mouse::on(w.box).y()));
                QApplication::processEvents();
            }
            ASSERT_EQ(Mouse::on(w.box).y(), c.pointer);
        }
        const Opened o = openAndClickAgain(w);
        EXPECT_EQ(o.underPointer, c.current);
        if (c.onScreen) EXPECT_TRUE(o.onScreen);
        EXPECT_EQ(o.underPointerLater, c.current);
        EXPECT_FALSE(w.list()->isVisible());
        EXPECT_EQ(o.chosen, c.current);
        EXPECT_EQ(w.box->currentIndex(), c.current);
    }
}

// A list that fits where Qt puts it stays there, whole; the keys move through it as before.
TEST(ListPlacement, AListThatFitsStaysAsQtPlacedIt)
{
    Window w(300, 6, 2);
    ASSERT_TRUE(testing_support::showActive(w));
    Mouse mouse;
    mouse.click(Mouse::on(w.box));
    ASSERT_TRUE(w.list()->isVisible());
    EXPECT_EQ(w.itemUnderPointer(), 2);
    EXPECT_EQ(w.box->view()->verticalScrollBar()->maximum(), 0);
    const QRect placed = w.list()->geometry();
    platform::placeList(w.box);
    EXPECT_EQ(w.list()->geometry(), placed);
    testing_support::press(Qt::Key_Down);
    testing_support::press(Qt::Key_Return);
    EXPECT_FALSE(w.list()->isVisible());
    EXPECT_EQ(w.box->currentIndex(), 3);
}

} // namespace
