#pragma once
// The DMX channel defaults window: one grid, OK and Cancel only.
#include "editors/ui/editor_dialog.h"

namespace editors::dmx {

class TFDMXDefVal : public EditorDialog {
    Q_OBJECT
public:
    explicit TFDMXDefVal(state::AppState& state, QWidget* parent = nullptr);

    bool Controllo_dati() { return !tableEditor().check(); }
    TableEditor& editor() const { return tableEditor(); }

    EditorGrid* ACG_DMX_Def_Val = nullptr;

private:
    void FormCreate();
};

} // namespace editors::dmx
