// The dialogs that open centred on the screen, each made as its program makes it and opened from a
// window that stands off the screen's centre.
#include "advance/ui/tf_advance_functions.h"
#include "compiler/ui/boot_tcp.h"
#include "descriptions/ui/profinet_file_name.h"
#include "mbus/ui/scan_dialogs.h"
#include "settings/ui/tfpargen.h"
#include "shell/ui/about_box.h"
#include "shell/ui/soft_options.h"
#include "tests/support/temp_project.h"

#include <QDialog>
#include <QScreen>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, DialogsOpenCentredOnTheScreenNotOnTheirParent)
{
    testing_support::TempProject project(4);
    shell::AppState& state = project.state;
    const struct {
        const char* name;
        std::function<QDialog*(QWidget*)> make;
    } cases[] = {
        {"About", [&](QWidget* p) { return new shell::TFAbout(state, p); }},
        {"Options", [&](QWidget* p) { return new shell::TFSoftOptions(state, [] {}, p); }},
        {"Advanced functions", [&](QWidget* p) { return new shell::advance::TFAdvanceFunctions(state, {0, 0}, p); }},
        {"GSDML file name", [&](QWidget* p) { return new descriptions::TFProfinetFileName(state, p); }},
        {"Start register", [&](QWidget* p) { return new mbus::TFScanModbusStart(state, p); }},
        {"Start addresses", [&](QWidget* p) { return new mbus::TFModbusStartAdd_SD(state, p); }},
        {"Update", [&](QWidget* p) { return new compiler::TFBootTCP(state, p); }},
        {"Communication settings", [&](QWidget* p) { return new settings::TFParGen(state, p); }},
    };
    QWidget owner;
    owner.setGeometry(10, 10, 200, 100);
    owner.show();
    for (const auto& c : cases) {
        const std::unique_ptr<QDialog> dialog(c.make(&owner));
        dialog->show();
        const QScreen* screen = dialog->screen();
        ASSERT_TRUE(screen);
        EXPECT_LE((dialog->frameGeometry().center() - screen->availableGeometry().center()).manhattanLength(), 4)
            << c.name;
        dialog->hide();
    }
    EXPECT_TRUE(project.ui.errors().isEmpty()) << project.ui.errors().join('\n').toStdString();
}

} // namespace
