// The windows that open centred on the screen, each made as its program makes it and opened from a
// window that stands off the screen's centre; moved and shown again, the dialogs are centred again,
// the settings window, centred on its first show only, stays where it was left.
#include "advance/ui/tf_advance_functions.h"
#include "compiler/ui/boot_tcp.h"
#include "descriptions/ui/profinet_file_name.h"
#include "mbus/ui/scan_dialogs.h"
#include "settings/ui/tfpargen.h"
#include "shell/ui/about_box.h"
#include "shell/ui/main_window.h"
#include "shell/ui/soft_options.h"
#include "tests/support/temp_project.h"

#include <QDialog>
#include <QScreen>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Shows each window, measures its distance from the middle of the screen, then moves it away and
// shows it a second time. The third column says what that second showing must do.
TEST(WindowPlacement, DialogsOpenCentredOnTheScreenNotOnTheirParent)
{
    testing_support::TempProject project(4);
    state::AppState& state = project.state;
    enum class Again { Centred, WhereLeft, NotShownAgain };
    const struct {
        const char* name;
        // Functions rather than finished windows, so each window is built inside the loop, once
        // the owner is already on the screen, and only one exists at a time.
        std::function<QWidget*(QWidget*)> make;
        Again again;
    } cases[] = {
        {"About", [&](QWidget* p) { return new shell::TFAbout(state, p); }, Again::Centred},
        {"Options", [&](QWidget* p) { return new shell::TFSoftOptions(state, [] {}, p); }, Again::Centred},
        {"Advanced functions", [&](QWidget* p) { return new advance::TFAdvanceFunctions(state, {0, 0}, p); },
         Again::Centred},
        {"GSDML file name", [&](QWidget* p) { return new descriptions::TFProfinetFileName(state, p); }, Again::Centred},
        {"Start register", [&](QWidget* p) { return new mbus::TFScanModbusStart(state, p); }, Again::Centred},
        {"Start addresses", [&](QWidget* p) { return new mbus::TFModbusStartAdd_SD(state, p); }, Again::Centred},
        {"Update", [&](QWidget* p) { return new compiler::TFBootTCP(state, p); }, Again::Centred},
        {"Communication settings", [&](QWidget* p) { return new settings::TFParGen(state, p); }, Again::WhereLeft},
        {"Main window", [&](QWidget*) { return new shell::TFMekanoreFirmWare(4, project.dir.path(), project.ui); },
         Again::NotShownAgain},
    };
    QWidget owner;
    // Near the screen's corner, so a window centred on its parent would land far from the screen's
    // centre and fail.
    owner.setGeometry(10, 10, 200, 100);
    owner.show();
    for (const auto& c : cases) {
        // Deleted at the end of each round, before the owner. A child that is deleted leaves its
        // parent's list, so the owner does not delete it again.
        const std::unique_ptr<QWidget> window(c.make(&owner));
        window->show();
        const QScreen* screen = window->screen();
        ASSERT_TRUE(screen);
        const QRect area = screen->availableGeometry();
        // The horizontal and vertical differences are added and may come to 4 pixels, for instance
        // 2 + 2, which leaves room for rounding when sizes are halved.
        EXPECT_LE((window->frameGeometry().center() - area.center()).manhattanLength(), 4) << c.name;
        window->hide();
        if (c.again == Again::NotShownAgain) continue;
        // A spot close to the top left corner, well away from the centre, so the two outcomes
        // cannot be mistaken for each other.
        const QPoint left = area.topLeft() + QPoint(20, 30);
        window->move(left);
        window->show();
        if (c.again == Again::Centred) {
            EXPECT_LE((window->frameGeometry().center() - area.center()).manhattanLength(), 4) << c.name;
        } else {
            // move() places the corner of the frame, not of the contents, so the frame's corner is
            // what must match.
            EXPECT_EQ(window->frameGeometry().topLeft(), left) << c.name;
        }
        window->hide();
    }
    EXPECT_TRUE(project.ui.errors().isEmpty()) << project.ui.errors().join('\n').toStdString();
}

} // namespace
