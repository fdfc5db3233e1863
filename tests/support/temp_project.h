#pragma once
// A project of one product in a temporary folder of its own, its boxes answered by a script.
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QTemporaryDir>

namespace testing_support {

struct TempProject {
    explicit TempProject(int product) : state(product, ui)
    {
        state.Project_Path = dir.path();
        state.Set_Files();
    }
    QTemporaryDir dir;
    ScriptedUi ui;
    state::AppState state;
};

} // namespace testing_support
