// A click acts once: the second press of a double click is not taken by what the first one brought
// under the pointer; a press the platform does not count as a double click's is taken as before.
#include "platform/widget_ui.h"
#include "tests/support/mouse.h"
#include "tests/support/window_keys.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using testing_support::Mouse;

enum class Change { None, Replaced, Relabelled, ShownAgain };

// One place of a window, taken by a button whose click changes what is there.
struct Window : QDialog {
    explicit Window(Change change)
    {
        resize(300, 120);
        first = new QPushButton(QStringLiteral("Start"), this);
        second = new QPushButton(QStringLiteral("Stop"), this);
        for (QPushButton* b : {first, second}) b->setGeometry(20, 40, 200, 30);
        second->hide();
        connect(first, &QPushButton::clicked, this, [this, change] {
            ++firstClicks;
            if (change == Change::Replaced) {
                first->hide();
                second->show();
            } else if (change == Change::Relabelled) {
                first->setText(QStringLiteral("Stop"));
            } else if (change == Change::ShownAgain) {
                first->hide();
                first->show();
            }
        });
        connect(second, &QPushButton::clicked, this, [this] { ++secondClicks; });
    }
    int clicks() const { return firstClicks + secondClicks; }

    QPushButton* first;
    QPushButton* second;
    int firstClicks = 0, secondClicks = 0;
};

TEST(ClickOnce, TheSecondPressOfADoubleClickGoesToNothingThatTookThePlace)
{
    const struct {
        Change change;
        int clicks;  // what a double click does
    } cases[] = {
        {Change::None, 2},  // a button that stays as it was takes both presses, as ever
        {Change::Replaced, 1},
        {Change::Relabelled, 1},
        {Change::ShownAgain, 1},
    };
    for (const auto& c : cases) {
        Window w(c.change);
        ASSERT_TRUE(testing_support::showActive(w));
        Mouse mouse;
        const QPoint at = Mouse::on(w.first);
        mouse.doubleClick(at);
        EXPECT_EQ(w.clicks(), c.clicks) << int(c.change);
        // A press after the interval is taken by whatever is there now.
        mouse.click(at);
        EXPECT_EQ(w.clicks(), c.clicks + 1) << int(c.change);
    }
}

// The platform counts two presses as a double click only close together: farther apart, the second
// is a click of its own however soon it comes.
TEST(ClickOnce, APressFartherThanADoubleClickIsTaken)
{
    Window w(Change::Replaced);
    ASSERT_TRUE(testing_support::showActive(w));
    Mouse mouse;
    mouse.click(Mouse::on(w.first, {20, 15}));
    mouse.click(Mouse::on(w.second, {180, 15}), 150);
    EXPECT_EQ(w.secondClicks, 1);
}

// A box that opens over the pointer (here its Yes, as a box centred on a small window may) takes no
// press within the interval of the one that asked it; the next one answers it.
TEST(ClickOnce, ABoxOpenedByAClickTakesNotItsSecondPress)
{
    for (const bool question : {true, false}) {
        QDialog w;
        w.resize(300, 120);
        auto* ask = new QPushButton(QStringLiteral("Ask"), &w);
        ask->setGeometry(20, 40, 200, 30);
        platform::WidgetUi ui;
        int answered = 0;
        bool yes = false;
        QObject::connect(ask, &QPushButton::clicked, &w, [&] {
            if (question) yes = ui.yesNo(QStringLiteral("Go on?"));
            else ui.information(QStringLiteral("Done"));
            ++answered;
        });
        ASSERT_TRUE(testing_support::showActive(w));
        Mouse mouse;
        const QPoint at = Mouse::on(ask);
        bool openAfterSecondPress = false;
        testing_support::whenBoxShows(&w, [&](QMessageBox& box) {
            QAbstractButton* answer = box.button(question ? QMessageBox::Yes : QMessageBox::Ok);
            box.move(box.pos() + at - Mouse::on(answer));
            mouse.click(at, 150);
            openAfterSecondPress = box.isVisible();
            if (openAfterSecondPress) mouse.click(at);
        });
        mouse.click(at);
        EXPECT_TRUE(openAfterSecondPress) << question;
        EXPECT_EQ(answered, 1) << question;
        EXPECT_EQ(yes, question);
    }
}

} // namespace
