// The whole Tab chain of the settings window, both ways, reaches only controls that can be seen:
// none hidden, none lying outside a box that cuts it off.
#include "settings/ui/tfpargen.h"

#include "tests/support/temp_project.h"
#include "tests/support/window_keys.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// Worked out apart from the form layer: the control's rectangle in its window, cut by each parent's.
bool seen(const QWidget* control)
{
    if (!control->isVisible()) return false;
    const QWidget* window = control->window();
    QRect r(control->mapTo(window, QPoint()), control->size());
    for (const QWidget* p = control->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint()), p->size());
    return !(r & window->rect()).isEmpty();
}

TEST(TFParGenTabs, TabReachesOnlyControlsThatCanBeSeen)
{
    const struct {
        int product;
        const char* cutOff;  // a control the layout leaves below its box, that Tab must pass by
    } cases[] = {
        {5, "CB_ModSlave_SwapBytes"}, {26, "CB_ModSlave_SwapBytes"}, {16, nullptr}, {0, nullptr},
        {10, nullptr},  {20, nullptr},  {3004, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        TempProject project(c.product);
        settings::TFParGen w(project.state);
        w.FormShow();
        ASSERT_TRUE(showActive(w));
        if (c.cutOff) {
            ASSERT_TRUE(w.control(c.cutOff)->isVisible());
            ASSERT_FALSE(seen(w.control(c.cutOff)));
        }
        QWidget* start = QApplication::focusWidget();
        ASSERT_TRUE(start && seen(start));
        for (const int key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            int reached = 0;
            for (QWidget* at = nullptr; at != start && reached < 300; ++reached) {
                press(key, {}, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                at = QApplication::focusWidget();
                ASSERT_TRUE(at);
                EXPECT_TRUE(seen(at)) << at->objectName().toStdString() << " after " << reached << " keys";
            }
            EXPECT_GT(reached, 5);
            EXPECT_LT(reached, 300) << "the chain never came back";
        }
        w.hide();
    }
}

} // namespace
