#pragma once
// What both Modbus poll windows are: read and write polls on two tab sheets, sized by their shown columns.
#include "editors/modbus/poll_checks.h"
#include "editors/ui/editor_dialog.h"

namespace editors::modbus {

class PollDialog : public EditorDialog {
    Q_OBJECT
public:
    using EditorDialog::EditorDialog;

    void FormShow() override;
    // The Format SNMP columns and the window width for the product and its map type.
    void Hide_Columns();

private:
    PollEditor& pollEditor() const { return static_cast<PollEditor&>(tableEditor()); }
};

} // namespace editors::modbus
