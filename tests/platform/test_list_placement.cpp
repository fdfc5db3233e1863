// A drop-down list opens with its current item under the pointer, however long it is, so that a second
// click there leaves the value as it was; the rest of the list scrolls and the keys work as before.
#include "platform/list_placement.h"
#include "tests/support/mouse.h"
#include "tests/support/wait.h"
#include "tests/support/window_keys.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <gtest/gtest.h>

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

TEST(ListPlacement, ALongListOpensWithItsCurrentItemUnderThePointer)
{
    const struct {
        int top, items, current;
    } cases[] = {
        {20, 251, 0},  {20, 251, 120}, {20, 251, 250}, {600, 251, 0}, {600, 251, 1},
        {300, 251, 27},
        {620, 13, 1},  // short, but near the screen's foot: Qt moves it up, off the pointer
    };
    for (const auto& c : cases) {
        Window w(c.top, c.items, c.current);
        ASSERT_TRUE(testing_support::showActive(w));
        int chosen = -1;
        QObject::connect(w.box, &QComboBox::activated, &w, [&](int i) { chosen = i; });
        Mouse mouse;
        const QPoint at = Mouse::on(w.box);
        mouse.click(at);
        QElapsedTimer opened;
        opened.start();
        ASSERT_TRUE(w.list()->isVisible());
        const QRect screen = w.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(w.list()->frameGeometry())) << c.top << " " << c.current;
        EXPECT_EQ(w.itemUnderPointer(), c.current) << c.top << " " << c.current;
        waitPastTheInterval(opened);
        mouse.click(at);
        EXPECT_FALSE(w.list()->isVisible()) << c.top << " " << c.current;
        EXPECT_EQ(chosen, c.current) << c.top << " " << c.current;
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
