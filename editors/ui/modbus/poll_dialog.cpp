/*
 * Fits the window to the editor's clientWidth(), read after Hide_Columns() and again after the
 * base FormShow(), at a fixed height.
 */
#include "editors/ui/modbus/poll_dialog.h"

namespace editors::modbus {

namespace {
constexpr int kClientHeight = 337;
} // namespace

void PollDialog::Hide_Columns()
{
    pollEditor().Hide_Columns();
    setClientSize(pollEditor().clientWidth(), kClientHeight);
}

void PollDialog::FormShow()
{
    EditorDialog::FormShow();
    setClientSize(pollEditor().clientWidth(), kClientHeight);
}

} // namespace editors::modbus
