#pragma once
// The CAN frame tables: "Receive Frames" (CAN_Rec_Frames.xml) and "Send Frames" (CAN_Send_Frames.xml),
// one grid of 500 rows each.
#include "editors/can/can_frames_table.h"
#include "editors/grid_rows.h"
#include "editors/ui/editor_dialog.h"

namespace editors::can {

// What the two windows share: the pattern's handlers as one-line forwards.
class FramesDialog : public EditorDialog {
    Q_OBJECT
public:
    FramesDialog(state::AppState& state, const FileSpec& file, EditorLayout layout, int clientWidth,
                 const char* name, QWidget* parent);

    void FormShow() override;
    // OK: checks, saves and closes.
    void bitbtn1Click() { Btn_OKClick(); }
    bool controllo_dati() { return !tableEditor().check(); }
    // Row shifts without a question.
    void Insert_Row(int Num_Row) { tableEditor().insertRow(kFramesTable, Num_Row); }
    void Delete_Row(int Num_Row) { Grid_Delete_Row(Num_Row, tableEditor().table(kFramesTable)); }
    TableEditor& editor() const { return tableEditor(); }

    EditorGrid* sga = nullptr;

private:
    void FormCreate();
    int clientWidth_;
};

class TFCAN_Rec_Frames : public FramesDialog {
    Q_OBJECT
public:
    explicit TFCAN_Rec_Frames(state::AppState& state, QWidget* parent = nullptr);
};

class TFCAN_Send_Frame : public FramesDialog {
    Q_OBJECT
public:
    explicit TFCAN_Send_Frame(state::AppState& state, QWidget* parent = nullptr);
};

} // namespace editors::can
