#pragma once
// The window every grid editor is: title panel, one grid per table (on tab sheets when there are
// several), button panel. It binds the buttons to the TableEditor; editors add their own layout.
#include "editors/ui/editor_grid.h"
#include "editors/table_editor.h"

#include <QDialog>
#include <memory>
#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;

namespace editors {

// Message slots of the window's texts; 0 leaves a text as it is (a button without slot is absent).
struct EditorLayout {
    int captionSlot = 0;
    int descSlot = 0;
    int okSlot = 0;
    int cancelSlot = 0;
    int delRowSlot = 0;
    int insRowSlot = 0;
    std::vector<int> tabSlots;  // one per table when the tables lie on tab sheets
    int copyRowSlot = 0;        // copy and paste buttons only with their slots
    int pasteRowSlot = 0;
    bool exportCsv = false;     // the "Export CSV" button
    // Hints of OK, Cancel, Delete Row, Insert Row, Copy Row and Paste Row in the slots from this one
    // on, in that order; 0: no button hints.
    int buttonHintsFrom = 0;
};

// The layout whose caption, description, OK, Cancel, Delete Row and Insert Row texts are six slots in
// a row from `first`, as most editor windows have them, followed by the texts of `tabs` tab sheets.
inline EditorLayout consecutiveSlots(int first, int tabs = 0)
{
    EditorLayout l;
    l.captionSlot = first;
    l.descSlot = first + 1;
    l.okSlot = first + 2;
    l.cancelSlot = first + 3;
    l.delRowSlot = first + 4;
    l.insRowSlot = first + 5;
    for (int t = 0; t < tabs; ++t) l.tabSlots.push_back(first + 6 + t);
    return l;
}

// The title panel every editor window has: the software code on the left, the description on the right.
struct TitlePanel {
    QWidget* panel;
    QLabel* code;
    QLabel* desc;
};
TitlePanel addTitlePanel(QWidget* window, QBoxLayout* layout, const QString& swCode);

class EditorDialog : public QDialog {
    Q_OBJECT
public:
    EditorDialog(state::AppState& state, std::unique_ptr<TableEditor> editor, EditorLayout layout,
                 QWidget* parent = nullptr);
    ~EditorDialog() override;

    // Prepares the grids and loads the file; runs each time the window is shown.
    virtual void FormShow();
    virtual void Set_Lang();

    void Btn_InsRowClick();
    void Btn_DelRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    void Btn_Export_CSVClick();
    // Checks and saves; closes with OK when the file was written.
    void Btn_OKClick();

    int activeTable() const;
    EditorGrid* grid(int t) const { return grids_[size_t(t)]; }

    QWidget* P_Title = nullptr;
    QLabel* L_SW_Code = nullptr;
    QLabel* L_SW_Desc = nullptr;
    QTabWidget* PageControl1 = nullptr;  // only with several tables
    QWidget* P_Button = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_DelRow = nullptr;
    QPushButton* Btn_InsRow = nullptr;
    QPushButton* Btn_CopyRow = nullptr;
    QPushButton* Btn_PasteRow = nullptr;
    QPushButton* Btn_Export_CSV = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // The client size an editor lays itself out to.
    void setClientSize(int width, int height) { resize(width, height); }
    QWidget* tabSheet(int t) const { return sheets_[size_t(t)]; }

    TableEditor& tableEditor() const { return *editor_; }

    state::AppState& state_;

private:
    // Runs a row operation of the editor on the selected row of the active table.
    void onSelectedRow(void (TableEditor::*operation)(int, int));

    std::unique_ptr<TableEditor> editor_;
    EditorLayout layout_;
    std::vector<EditorGrid*> grids_;
    std::vector<QWidget*> sheets_;
};

} // namespace editors
