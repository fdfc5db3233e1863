// Tab and Shift+Tab skip the controls a box cuts off, and reach them again once the box shows them.
#include "platform/form_behaviour.h"
#include "platform/visible_tab_chain.h"
#include "tests/support/window_keys.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <gtest/gtest.h>

using testing_support::press;
using testing_support::showActive;

namespace {

struct Form {
    Form()
    {
        first->setGeometry(0, 0, 100, 20);
        box->setGeometry(0, 30, 200, 40);
        inside->setGeometry(10, 10, 100, 20);
        below->setGeometry(10, 60, 100, 20);     // under the box's height
        partly->setGeometry(10, 35, 100, 20);    // its top still shows
        sheet->resize(180, 400);
        area->setGeometry(0, 80, 200, 50);
        area->setFocusPolicy(Qt::NoFocus);
        scrolled->setGeometry(0, 300, 100, 20);  // out of the view until the area scrolls to it
        area->setWidget(sheet);
        last->setGeometry(0, 140, 100, 20);
        window.resize(220, 170);
    }
    QDialog window;
    QLineEdit* first = new QLineEdit(&window);
    QGroupBox* box = new QGroupBox(&window);
    QLineEdit* inside = new QLineEdit(box);
    QLineEdit* below = new QLineEdit(box);
    QLineEdit* partly = new QLineEdit(box);
    QScrollArea* area = new QScrollArea(&window);
    QWidget* sheet = new QWidget(area);
    QLineEdit* scrolled = new QLineEdit(sheet);
    QLineEdit* last = new QLineEdit(&window);
};

std::vector<QWidget*> chain(int key, int steps)
{
    std::vector<QWidget*> reached;
    for (int i = 0; i < steps; ++i) {
        press(key, {}, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        reached.push_back(QApplication::focusWidget());
    }
    return reached;
}

TEST(VisibleTabChain, TabSkipsWhatABoxCutsOff)
{
    Form f;
    ASSERT_TRUE(showActive(f.window));
    f.first->setFocus();
    EXPECT_TRUE(platform::isCutOff(f.below));
    EXPECT_FALSE(platform::isCutOff(f.partly));
    EXPECT_FALSE(platform::isCutOff(f.scrolled));

    const std::vector<QWidget*> forward = {f.inside, f.partly, f.scrolled, f.last, f.first};
    EXPECT_EQ(chain(Qt::Key_Tab, 5), forward);
    const std::vector<QWidget*> backward = {f.last, f.scrolled, f.partly, f.inside, f.first};
    EXPECT_EQ(chain(Qt::Key_Backtab, 5), backward);
    EXPECT_EQ(f.below->focusPolicy(), Qt::FocusPolicy(Qt::StrongFocus & ~Qt::TabFocus));  // only Tab was taken

    // The box grown shows the control again, and Tab reaches it with its focus policy whole.
    f.box->resize(200, 90);
    f.inside->setFocus();
    EXPECT_EQ(chain(Qt::Key_Tab, 1), std::vector<QWidget*>{f.below});
    EXPECT_EQ(f.below->focusPolicy(), Qt::StrongFocus);
}

TEST(VisibleTabChain, AWindowOpensOnItsFirstControlThatCanBeSeen)
{
    Form f;
    f.first->move(0, 200);  // below the window's height
    ASSERT_TRUE(showActive(f.window));
    EXPECT_EQ(QApplication::focusWidget(), f.inside);
}

} // namespace
