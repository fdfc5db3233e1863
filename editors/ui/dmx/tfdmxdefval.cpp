#include "editors/ui/dmx/tfdmxdefval.h"

#include "editors/dmx/dmx_default_values_table.h"

#include <QPushButton>

namespace editors::dmx {

namespace {
const EditorLayout kLayout{.captionSlot = 941, .descSlot = 942, .okSlot = 943, .cancelSlot = 944};
} // namespace

TFDMXDefVal::TFDMXDefVal(state::AppState& state, QWidget* parent)
    : EditorDialog(state, std::make_unique<TableEditor>(dmxDefaultValuesFile(), state), kLayout, parent)
{
    setObjectName(QStringLiteral("FDMXDefVal"));
    ACG_DMX_Def_Val = grid(0);
    // One row per channel: there is nothing to insert or delete.
    delete Btn_DelRow;
    Btn_DelRow = nullptr;
    delete Btn_InsRow;
    Btn_InsRow = nullptr;
    FormCreate();
}

// The window takes its texts once, at creation; a later language change leaves it as it is.
void TFDMXDefVal::FormCreate()
{
    setClientSize(475, 337);
    Set_Lang();
}

} // namespace editors::dmx
