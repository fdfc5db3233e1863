/*
 * Gives a TableEditor its window, with one grid per table. The grids sit on tab sheets when the
 * layout names tab texts, and otherwise directly in the window. Row buttons pass the active table
 * and its selected row to the editor, while OK commits open cells and closes the window if the
 * editor accepts. The constructor does not set the texts: a subclass calls Set_Lang once its own
 * widgets exist. A show has the editor bring up its tables before a cell is selected.
 */
#include "editors/ui/editor_dialog.h"

#include "platform/form_behaviour.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace editors {

namespace {
QPushButton* button(QWidget* panel, QHBoxLayout* row, const char* name)
{
    auto* b = new QPushButton(panel);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}
} // namespace

// The stretch puts the code at the left and the description at the right. The description stays
// empty until the caller sets its text; the window owns all three widgets.
TitlePanel addTitlePanel(QWidget* window, QBoxLayout* layout, const QString& swCode)
{
    auto* panel = new QWidget(window);
    auto* row = new QHBoxLayout(panel);
    auto* code = new QLabel(swCode, panel);
    auto* desc = new QLabel(panel);
    row->addWidget(code);
    row->addStretch();
    row->addWidget(desc);
    layout->addWidget(panel);
    return {panel, code, desc};
}

// The editor and layout arguments are moved into members, so the body must use editor_ and
// layout_, not the emptied parameters.
EditorDialog::EditorDialog(state::AppState& state, std::unique_ptr<TableEditor> editor, EditorLayout layout,
                           QWidget* parent)
    : QDialog(parent), state_(state), editor_(std::move(editor)), layout_(std::move(layout))
{
    setModal(true);
    auto* main = new QVBoxLayout(this);

    const TitlePanel title = addTitlePanel(this, main, state.SW_Code);
    P_Title = title.panel;
    L_SW_Code = title.code;
    L_SW_Desc = title.desc;

    const bool tabs = !layout_.tabSlots.empty();
    if (tabs) {
        PageControl1 = new QTabWidget(this);
        main->addWidget(PageControl1, 1);
    }
    for (int t = 0; t < editor_->tableCount(); ++t) {
        QWidget* sheet = tabs ? new QWidget(PageControl1) : nullptr;
        auto* grid = new EditorGrid(editor_->table(t), sheet ? sheet : this);
        if (sheet) {
            auto* l = new QVBoxLayout(sheet);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(grid);
            // The tab has no title until Set_Lang supplies it.
            PageControl1->addTab(sheet, QString());
        } else {
            main->addWidget(grid, 1);
        }
        // Both lists are indexed by table number. Without tabs a null sheet is stored, which keeps
        // them the same length.
        grids_.push_back(grid);
        sheets_.push_back(sheet);
    }

    P_Button = new QWidget(this);
    auto* buttons = new QHBoxLayout(P_Button);
    Btn_DelRow = button(P_Button, buttons, "Btn_DelRow");
    Btn_InsRow = button(P_Button, buttons, "Btn_InsRow");
    // Slot 0 means that the window has no such button. Its pointer is therefore tested before
    // later uses.
    if (layout_.copyRowSlot) Btn_CopyRow = button(P_Button, buttons, "Btn_CopyRow");
    if (layout_.pasteRowSlot) Btn_PasteRow = button(P_Button, buttons, "Btn_PasteRow");
    if (layout_.exportCsv) {
        Btn_Export_CSV = button(P_Button, buttons, "Btn_Export_CSV");
        // This text is fixed and does not come from the language strings, so Set_Lang leaves it
        // alone.
        Btn_Export_CSV->setText(QStringLiteral("Export CSV"));
    }
    buttons->addStretch();
    Btn_OK = button(P_Button, buttons, "Btn_OK");
    Btn_Cancel = button(P_Button, buttons, "Btn_Cancel");
    main->addWidget(P_Button);

    connect(Btn_OK, &QPushButton::clicked, this, &EditorDialog::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    platform::setCancelButton(Btn_Cancel);
    connect(Btn_DelRow, &QPushButton::clicked, this, &EditorDialog::Btn_DelRowClick);
    connect(Btn_InsRow, &QPushButton::clicked, this, &EditorDialog::Btn_InsRowClick);
    if (Btn_CopyRow) connect(Btn_CopyRow, &QPushButton::clicked, this, &EditorDialog::Btn_CopyRowClick);
    if (Btn_PasteRow) connect(Btn_PasteRow, &QPushButton::clicked, this, &EditorDialog::Btn_PasteRowClick);
    if (Btn_Export_CSV) connect(Btn_Export_CSV, &QPushButton::clicked, this, &EditorDialog::Btn_Export_CSVClick);
}

// Left to Qt, child widgets would be deleted only after the members, editor_ among them, were
// gone. Deleting a grid here also takes it off its parent, so it is not deleted twice.
EditorDialog::~EditorDialog()
{
    // The grids go before the models they show.
    for (EditorGrid* g : grids_) delete g;
}

void EditorDialog::Set_Lang()
{
    const state::LangStrings& lang = state_.Lang_Strings;
    // A slot of 0 leaves the widget's present text as it is.
    auto apply = [&](auto setter, int slot) {
        if (slot) setter(lang[slot]);
    };
    apply([this](const QString& s) { setWindowTitle(s); }, layout_.captionSlot);
    apply([this](const QString& s) { L_SW_Desc->setText(s); }, layout_.descSlot);
    apply([this](const QString& s) { Btn_OK->setText(s); }, layout_.okSlot);
    apply([this](const QString& s) { Btn_Cancel->setText(s); }, layout_.cancelSlot);
    apply([this](const QString& s) { Btn_DelRow->setText(s); }, layout_.delRowSlot);
    apply([this](const QString& s) { Btn_InsRow->setText(s); }, layout_.insRowSlot);
    // No test for slot 0 is needed, since the button exists only when its slot is set.
    if (Btn_CopyRow) Btn_CopyRow->setText(lang[layout_.copyRowSlot]);
    if (Btn_PasteRow) Btn_PasteRow->setText(lang[layout_.pasteRowSlot]);
    if (layout_.buttonHintsFrom) {
        int slot = layout_.buttonHintsFrom;
        for (QPushButton* b : {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow}) {
            if (b) b->setToolTip(lang[slot]);
            // The slot advances for an absent button too, which keeps the numbering fixed.
            // Starting from 100, OK takes 100 and Paste Row 105, whether or not Copy Row exists.
            ++slot;
        }
    }
    // Stops at the shorter of the slot list and the tabs.
    for (size_t t = 0; t < layout_.tabSlots.size() && PageControl1 && int(t) < PageControl1->count(); ++t)
        PageControl1->setTabText(int(t), lang[layout_.tabSlots[t]]);
    for (int t = 0; t < editor_->tableCount(); ++t) editor_->table(t).headersChanged();
}

void EditorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows sent by the window system, such as a restore from the taskbar, must not bring up the
    // tables anew during editing.
    if (!event->spontaneous()) FormShow();
}

void EditorDialog::FormShow()
{
    platform::guarded(state_.ui, [this] {
        if (PageControl1) PageControl1->setCurrentIndex(0);
        // The tables are brought up first, so that the cell selected next belongs to the current
        // contents.
        editor_->show();
        for (EditorGrid* g : grids_) g->selectCell(1, 1);
    });
    // A show that read nothing (a set of the project could not be completed) shows nothing.
    if (editor_->unsettled()) platform::rejectWhenShown(this);
}

// A tab widget reports -1 when it has no current page; that, like a window without tabs, counts as
// table 0.
int EditorDialog::activeTable() const { return PageControl1 ? std::max(PageControl1->currentIndex(), 0) : 0; }

// Table and row are read at the moment of the click. The operation is a member pointer taking
// both, which lets the four row buttons share this path and its guard.
void EditorDialog::onSelectedRow(void (TableEditor::*operation)(int, int))
{
    platform::guarded(state_.ui, [&] {
        const int t = activeTable();
        ((*editor_).*operation)(t, grid(t)->selectedRow());
    });
}

void EditorDialog::Btn_InsRowClick() { onSelectedRow(&TableEditor::insertRow); }
void EditorDialog::Btn_DelRowClick() { onSelectedRow(&TableEditor::deleteRow); }
void EditorDialog::Btn_CopyRowClick() { onSelectedRow(&TableEditor::copyRow); }
void EditorDialog::Btn_PasteRowClick() { onSelectedRow(&TableEditor::pasteRow); }

void EditorDialog::Btn_Export_CSVClick()
{
    platform::guarded(state_.ui, [this] { editor_->exportCsv(activeTable()); });
}

void EditorDialog::Btn_OKClick()
{
    platform::guarded(state_.ui, [this] {
        // Text in a cell still being edited has not reached its table, so it is committed before
        // the editor checks and saves. This covers the grids on hidden tabs as well.
        for (EditorGrid* g : grids_) g->commitEdit();
        // A failing check shows its box and leaves the tab and the selection as they are.
        if (editor_->ok()) accept();
    });
}

} // namespace editors
