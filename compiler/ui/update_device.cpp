/*
 * Compiles the project and, only when that succeeds, shows the update dialog modally; how the
 * dialog ends does not change the result.
 */
#include "compiler/ui/update_device.h"

#include "compiler/build.h"
#include "compiler/ui/boot_tcp.h"

namespace compiler {

bool Update_Device(state::AppState& state, TFBootTCP& dialog)
{
    if (!compileProject(state)) return false;
    dialog.exec();
    return true;
}

bool Update_Device(state::AppState& state, QWidget* parent)
{
    TFBootTCP dialog(state, parent);
    return Update_Device(state, dialog);
}

} // namespace compiler
