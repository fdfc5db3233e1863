/*
 * Shows an M-Bus network as a tree of nodes and their variables, with a page of controls for each,
 * and lets the user edit it. editor_ holds the network; the tree mirrors it by position, so an
 * item's index under its parent is its index in the network. A selection goes through TWClick to
 * editor_.select, and Aggiorna_Label then fills the pages. The add buttons go the other way: a
 * page is gathered into an entry, editor_ takes or refuses it, and the tree is patched to match.
 * Two child dialogs ask for a pasted node's address and edit the SNMP table.
 */
#include "editors/ui/mbus/tf_meter_bus.h"

#include "common/text.h"
#include "editors/mbus/meter_bus_lists.h"
#include "editors/mbus/snmp_access.h"
#include "editors/ui/editor_grid.h"
#include "platform/form_behaviour.h"
#include "products/products.h"
#include "widgets/window_style.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <variant>
#include <vector>

namespace editors::mbus {

namespace {
// Both ends are included, so numbers(0, 10) gives eleven items; a start above the end gives an
// empty list.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString::number(i);
    return out;
}

// Made without a parent: the layout it is added to hands it to the window, which then owns it.
QComboBox* combo(const QStringList& items)
{
    auto* c = new QComboBox;
    c->addItems(items);
    return c;
}

// Blocks until the dialog is closed. It is the starting value of runDialog, through which both
// child dialogs are opened.
bool runModal(QDialog& d) { return d.exec() == QDialog::Accepted; }

namespace mb = tables::mbus;

// The control that shows a field; a number typed into a line edit goes to the entry's text, which the
// editor checks.
template <class Entry>
struct Control {
    // Matched by its text with the name of a schema field, so it has to be spelled as the schema
    // has it.
    const char* field;
    QWidget* widget;
    // Null when the control's value goes straight into the row; otherwise the member of the entry
    // that receives the raw text.
    QString Entry::* typed = nullptr;
};

// A check box is checked by true or 1, a list shows the item of the number, a line edit the number or text.
void put(QWidget* w, bool v) { static_cast<QCheckBox*>(w)->setChecked(v); }
// The kind of widget decides how the number shows. A check box is ticked for exactly 1, so 2
// leaves it unticked; a list takes the number as an item position counted from 0. Whatever is
// neither is cast to a line edit unchecked.
void put(QWidget* w, int v)
{
    if (auto* box = qobject_cast<QCheckBox*>(w))
        box->setChecked(v == 1);
    else if (auto* list = qobject_cast<QComboBox*>(w))
        list->setCurrentIndex(v);
    else
        static_cast<QLineEdit*>(w)->setText(QString::number(v));
}
// The overloads are picked by the type of the schema member, so a uint32_t member has to be paired
// with a line edit.
void put(QWidget* w, uint32_t v) { static_cast<QLineEdit*>(w)->setText(QString::number(v)); }
void put(QWidget* w, const QString& v) { static_cast<QLineEdit*>(w)->setText(v); }

void take(const QWidget* w, bool& v) { v = static_cast<const QCheckBox*>(w)->isChecked(); }
// There is no line edit case here: an int shown in a line edit needs its typed member set, or the
// widget would be cast to a list it is not.
void take(const QWidget* w, int& v)
{
    if (auto* box = qobject_cast<const QCheckBox*>(w))
        v = box->isChecked() ? 1 : 0;
    else
        v = static_cast<const QComboBox*>(w)->currentIndex();
}
// std::visit has to compile for each type a member can have, so this overload must exist even
// though it leaves the value alone.
void take(const QWidget*, uint32_t&) {}  // a number only typed
void take(const QWidget* w, QString& v) { v = static_cast<const QLineEdit*>(w)->text(); }

// Compares the text of the names, not their addresses. The result points into the given vector and
// is valid only as long as that lives; null means the field has no control, and both callers skip
// it.
template <class Entry>
const Control<Entry>* controlOf(const std::vector<Control<Entry>>& controls, const char* field)
{
    for (const Control<Entry>& c : controls)
        if (std::string_view(c.field) == field) return &c;
    return nullptr;
}

// The fields of the schema's list that have a control, shown in it.
template <class Row, size_t N, class Entry>
void showFields(const Row& row, const mb::Field<Row> (&fields)[N], const std::vector<Control<Entry>>& controls)
{
    // The visited value is a pointer to a member of the row; its type selects the put overload at
    // compile time.
    for (const mb::Field<Row>& f : fields)
        if (const Control<Entry>* c = controlOf(controls, f.name)) std::visit([&](auto p) { put(c->widget, row.*p); }, f.member);
}

// The same fields read back from their controls.
template <class Row, size_t N, class Entry>
void takeFields(Entry& entry, Row& row, const mb::Field<Row> (&fields)[N], const std::vector<Control<Entry>>& controls)
{
    // Fields without a control are left as the caller's row has them.
    for (const mb::Field<Row>& f : fields) {
        const Control<Entry>* c = controlOf(controls, f.name);
        if (!c) continue;
        // Typed numbers stay text here, and the row's own member is not written. With "12" in
        // E_Tariff the entry's tariff becomes "12", while the variable's number is still the one
        // the entry started with.
        if (c->typed)
            entry.*c->typed = static_cast<const QLineEdit*>(c->widget)->text();
        else
            std::visit([&](auto p) { take(c->widget, row.*p); }, f.member);
    }
}

// The node's type is the pair of radio buttons beside these.
std::vector<Control<NodeEntry>> nodeControls(const TFMeter_Bus& f)
{
    // The list is built anew at each call from the window's pointers, so the controls must exist
    // by then. The two addresses name an entry member because they are numbers typed as text; the
    // description is text in the row too and needs none.
    return {{mb::Enable_Node, f.CB_Enable_Node},
            {mb::ID_Primary, f.E_New_Node_ID_Pri, &NodeEntry::idPrimary},
            {mb::ID_Secondary, f.E_New_Node_ID_Sec, &NodeEntry::idSecondary},
            {mb::Descrizione, f.E_New_Node_Desc},
            {mb::Send_SND_NKE, f.CB_SND_NKE},
            {mb::Reset_App, f.CB_Reset_App},
            {mb::Node_State, f.CB_Node_State},
            {mb::Ident_Num, f.CB_Ident_Num},
            {mb::BCDtoINT_IN, f.CB_BCDtoINT_IN},
            {mb::Swap_IN, f.CB_Swap_IN},
            {mb::Var_List_Type, f.CB_Var_Type},
            {mb::Cut_After, f.CB_Cut_After}};
}

// One list serves both showing and reading back, so a field added here works in both directions.
// Storage number, tariff, length and position are the typed numbers among them.
std::vector<Control<VariableEntry>> variableControls(const TFMeter_Bus& f)
{
    return {{mb::Enable, f.CB_Var_En},
            {mb::Desc, f.E_New_Var_Desc},
            {mb::Type, f.CB_Var_ToD},
            {mb::Fun_Field, f.CB_Var_FF},
            {mb::Dim, f.CB_Var_Dim},
            {mb::Unit, f.CB_Var_Unit},
            {mb::Scale, f.CB_Scale},
            {mb::StoNumber, f.E_Sto_Num, &VariableEntry::storageNumber},
            {mb::Tariff, f.E_Tariff, &VariableEntry::tariff},
            {mb::VIFE, f.CB_VIFE},
            {mb::BCDtoINT, f.CB_BCDtoINT},
            {mb::SWAP, f.CB_SWAP},
            {mb::VIF_ASCII, f.E_VIF_ASCII},
            {mb::Length, f.E_Length, &VariableEntry::length},
            {mb::TP_Mod_Regs, f.CB_TP_MR},
            {mb::ForceInteger32, f.CB_ForceInt32},
            {mb::Position, f.E_Position, &VariableEntry::position},
            {mb::Post_Operation, f.CB_PostOpe},
            {mb::Conv_Float, f.CB_Float}};
}

// A combo box whose widened list opens leftwards, its right edge on the box's, so it stays inside
// the window the box sits at the right of.
class RightAlignedCombo : public QComboBox {
public:
    void showPopup() override
    {
        // The base call comes first, because the list's window has its size and place only once it
        // is shown.
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        // With the box's right edge at 720 on the screen and a list 300 wide, the list is moved to
        // 420 and ends at 720 as well. A list no wider than the box stays where Qt put it.
        if (popup->width() > width()) popup->move(mapToGlobal(QPoint(width(), 0)).x() - popup->width(), popup->y());
    }
};

QComboBox* rightAlignedCombo(const QStringList& items)
{
    auto* c = new RightAlignedCombo;
    c->addItems(items);
    return c;
}

// The software code, then the window's subtitle beside it.
QHBoxLayout* titleRow(QWidget* window, const QString& code, QLabel*& desc)
{
    // The row is handed back so the caller can add more to it, as the network window does with its
    // byte count. The subtitle stays empty until Set_Lang fills it, and takes the spare width.
    auto* row = new QHBoxLayout;
    row->addWidget(widgets::codeTitle(window, code, 24));
    desc = new QLabel;
    row->addWidget(desc, 1);
    return row;
}

// put and take exchange an item's position with the field, so the order of the items is part of
// the stored data: "Maximum Value" is 2. The same holds for the two lists below.
const QStringList kFunctions = {QStringLiteral("Instantaneous Value"), QStringLiteral("Minimun Value"),
                                QStringLiteral("Maximum Value"), QStringLiteral("Value During Error State")};
// Not sorted by size: "24" is position 4, after "64" at 3. Sorting the items would give stored
// numbers another meaning, and CB_Var_DimChange tests for a position in this list.
const QStringList kDimensions = {QStringLiteral("8"), QStringLiteral("16"), QStringLiteral("32"), QStringLiteral("64"),
                                 QStringLiteral("24"), QStringLiteral("48"), QStringLiteral("32 Real"),
                                 QStringLiteral("Variable Length")};
// Positions 1 to 6 divide by ten to that power and 7 to 12 multiply by ten to the position less 6:
// 3 is " : 1000", 8 is " * 100".
const QStringList kPostOperations = {QStringLiteral("None"), QStringLiteral(" : 10"), QStringLiteral(" : 100"),
                                     QStringLiteral(" : 1000"), QStringLiteral(" : 10000"), QStringLiteral(" : 100000"),
                                     QStringLiteral(" : 1000000"), QStringLiteral(" * 10"), QStringLiteral(" * 100"),
                                     QStringLiteral(" * 1000"), QStringLiteral(" * 10000"), QStringLiteral(" * 100000"),
                                     QStringLiteral(" * 1000000")};
} // namespace

// Measures the items as they are now, in the box's present font, so it has to run after the list
// is filled and again if items or font change. An empty list counts as width 0 plus the margins.
void Select_Width_ComboBox(QComboBox* box, int extra)
{
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    int width = widest + kItemMargin + extra;
    // Only a list with more items than fit at once gets a scroll bar, which would otherwise cover
    // the end of the widest text.
    if (box->count() > box->maxVisibleItems()) width += box->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The list is never narrower than the box itself, so only the wider need counts.
    box->view()->setMinimumWidth(width);
}

// ---- New node address ------------------------------------------------------------------------

TFNewIDNode::TFNewIDNode(state::AppState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("FNewIDNode"));
    widgets::styleWindow(this);
    auto* v = new QVBoxLayout(this);
    v->addLayout(titleRow(this, state.SW_Code, L_SW_Desc));
    Label1 = new QLabel;
    v->addWidget(Label1);
    auto* form = new QFormLayout;
    RB_ID_Primary = new QRadioButton;
    RB_ID_Secondary = new QRadioButton;
    // The two radio buttons end up under the same parent, which makes them exclusive: checking one
    // unchecks the other.
    RB_ID_Primary->setChecked(true);
    E_New_Node_ID_Pri = new QLineEdit(QStringLiteral("1"));
    E_New_Node_ID_Sec = new QLineEdit(QStringLiteral("1"));
    form->addRow(RB_ID_Primary, E_New_Node_ID_Pri);
    form->addRow(RB_ID_Secondary, E_New_Node_ID_Sec);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Btn_OK = new QPushButton;
    Btn_Cancel = new QPushButton;
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    v->addLayout(buttons);
    // OK goes through the address check instead of straight to accept, so a refused address leaves
    // the dialog open.
    connect(Btn_OK, &QPushButton::clicked, this, [this] { LbButton2Click(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    platform::setCancelButton(Btn_Cancel);
    setFixedSize(265, 195);
    // Comes last because it writes to the labels and buttons made above.
    Set_Lang();
}

// The line edits are not in the list, so addresses already typed survive a change of language.
void TFNewIDNode::Set_Lang()
{
    widgets::setTexts(this, state_.Lang_Strings, 800,
                    {{L_SW_Desc, 801}, {Btn_OK, 802}, {Btn_Cancel, 803}, {Label1, 804}, {RB_ID_Primary, 805},
                     {RB_ID_Secondary, 806}});
}

// Both texts are passed along with the choice between them. Without a checker set, OK does
// nothing.
void TFNewIDNode::LbButton2Click()
{
    if (editor_ && editor_->newNodeIdOk(E_New_Node_ID_Pri->text(), E_New_Node_ID_Sec->text(), RB_ID_Secondary->isChecked()))
        accept();
}

// ---- SNMP entries -------------------------------------------------------------------------------

TFSNMP_Trap_Access_MBus::TFSNMP_Trap_Access_MBus(state::AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), model_(snmpGroup(), snmpTableSpec(), state.Lang_Strings, state.ProductIndex)
{
    setObjectName(QStringLiteral("FSNMP_Trap_Access_MBus"));
    widgets::styleWindow(this);
    auto* v = new QVBoxLayout(this);
    v->addLayout(titleRow(this, state.SW_Code, L_SW_Desc));
    ACG_SNMP_Read = new EditorGrid(model_, this);
    // The grid calls these handlers for Enter and for a double click on a header; they add the
    // user's options to the shared grid functions.
    ACG_SNMP_Read->onKeyPress = [this](int& Key) { ACG_SNMP_ReadKeyPress(Key); };
    ACG_SNMP_Read->onDblClickCell = [this](int ARow, int ACol) { ACG_SNMP_ReadDblClickCell(ARow, ACol); };
    v->addWidget(ACG_SNMP_Read);
    auto* buttons = new QHBoxLayout;
    Btn_OK = new QPushButton;
    Btn_Cancel = new QPushButton;
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    v->addLayout(buttons);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    platform::setCancelButton(Btn_Cancel);
    // Hidden, not removed: the columns stay in the model, so code that goes by column number still
    // finds them there.
    for (int c : {kColNodeIndex, kColVarIndex, kColOnChange}) model_.setHidden(c, true);
    setFixedSize(1256, 337);
    Set_Lang();
}

void TFSNMP_Trap_Access_MBus::Set_Lang()
{
    const state::LangStrings& l = state_.Lang_Strings;
    widgets::setTexts(this, l, 1900, {{L_SW_Desc, 1901}, {Btn_OK, 1902}, {Btn_Cancel, 1903}});
    Btn_OK->setToolTip(l[1904]);
    Btn_Cancel->setToolTip(l[1905]);
    // Headers and their hints are read from the message table when drawn.
    model_.headersChanged();
}

void TFSNMP_Trap_Access_MBus::Btn_OKClick()
{
    // Text still being typed in a cell is not in the model yet; without this the check would see
    // the old value and the typed one could be lost on closing.
    ACG_SNMP_Read->commitEdit();
    // On an error the dialog stays open with the edits as they are. Nothing reaches the network
    // here; Btn_SNMPClick copies the values after the dialog was accepted.
    if (const auto error = Controllo_dati(model_, state_.Lang_Strings)) {
        state_.ui.error(*error);
        return;
    }
    accept();
}

// When the option is on, Key comes back as 0 and the grid swallows the Enter; otherwise the Enter
// goes on to the grid's own handling.
void TFSNMP_Trap_Access_MBus::ACG_SNMP_ReadKeyPress(int& Key)
{
    Grid_Enter_Next_Cell(*ACG_SNMP_Read, Key, state_.Opt_Jump_Field_Tables);
}

void TFSNMP_Trap_Access_MBus::ACG_SNMP_ReadDblClickCell(int ARow, int ACol)
{
    Grid_DblClick_AutoSize(*ACG_SNMP_Read, ARow, ACol, state_.Opt_Double_Click_Auto_Size);
}

// ---- The network window ---------------------------------------------------------------------------

TFMeter_Bus::TFMeter_Bus(state::AppState& state, QWidget* parent)
    : QDialog(parent), runDialog(runModal), state_(state), editor_(state)
{
    setObjectName(QStringLiteral("FMeter_Bus"));
    widgets::styleWindow(this);
    auto* main = new QVBoxLayout(this);
    QHBoxLayout* title = titleRow(this, state.SW_Code, L_SW_Desc);
    L_MBus_NumByte = new QLabel;
    title->addWidget(L_MBus_NumByte);
    main->addLayout(title);

    auto* body = new QHBoxLayout;
    TW = new QTreeWidget;
    TW->setHeaderHidden(true);
    // The context menu is the tree's own list of actions, in the order they are added further
    // down.
    TW->setContextMenuPolicy(Qt::ActionsContextMenu);
    body->addWidget(TW, 1);
    AdvPageControl1 = new QTabWidget;
    AdvPageControl1->setTabPosition(QTabWidget::West);
    body->addWidget(AdvPageControl1, 1);
    main->addLayout(body, 1);

    auto* nodes = new QWidget;
    auto* nf = new QFormLayout(nodes);
    CB_Enable_Node = new QCheckBox;
    CB_Enable_Node->setChecked(true);
    E_New_Node_Desc = new QLineEdit;
    RB_ID_Primary = new QRadioButton;
    RB_ID_Primary->setChecked(true);
    RB_ID_Secondary = new QRadioButton;
    E_New_Node_ID_Pri = new QLineEdit(QStringLiteral("1"));
    E_New_Node_ID_Sec = new QLineEdit(QStringLiteral("1"));
    CB_Node_State = new QCheckBox;
    CB_Ident_Num = new QCheckBox;
    CB_Swap_IN = combo({QStringLiteral("None"), QStringLiteral("Type 1")});
    CB_BCDtoINT_IN = new QCheckBox;
    CB_SND_NKE = new QCheckBox;
    CB_Reset_App = new QCheckBox;
    CB_Var_Type = combo({QStringLiteral("By Type"), QStringLiteral("By Position")});
    // Position 0 reads "1" and position 249 reads "250"; the field exchanges the position, not the
    // number shown.
    CB_Cut_After = combo(numbers(1, 250));
    btn_Add_Node = new QPushButton;
    nf->addRow(CB_Enable_Node);
    // The empty label is a placeholder that Set_Lang looks up through its field. Rows added
    // without a label hold controls that carry their own text.
    nf->addRow(new QLabel, E_New_Node_Desc);
    nf->addRow(RB_ID_Primary, E_New_Node_ID_Pri);
    nf->addRow(RB_ID_Secondary, E_New_Node_ID_Sec);
    nf->addRow(CB_Node_State);
    nf->addRow(CB_Ident_Num);
    nf->addRow(new QLabel, CB_Swap_IN);
    nf->addRow(CB_BCDtoINT_IN);
    nf->addRow(CB_SND_NKE);
    nf->addRow(CB_Reset_App);
    nf->addRow(new QLabel, CB_Var_Type);
    // The list and the word after it share one widget, so that the form treats them as a single
    // field.
    auto* cutAfter = new QWidget;
    auto* cutRow = new QHBoxLayout(cutAfter);
    cutRow->setContentsMargins(0, 0, 0, 0);
    L_Cut_After = new QLabel;
    L_Frames = new QLabel;
    cutRow->addWidget(CB_Cut_After);
    cutRow->addWidget(L_Frames);
    cutRow->addStretch();
    nf->addRow(L_Cut_After, cutAfter);
    nf->addRow(btn_Add_Node);
    AdvPageControl1->addTab(nodes, QString());

    auto* vars = new QWidget;
    varForm_ = new QFormLayout(vars);
    CB_Var_En = new QCheckBox;
    E_New_Var_Desc = new QLineEdit;
    CB_Var_ToD = rightAlignedCombo(typeOfDataItems());
    E_VIF_ASCII = new QLineEdit;
    CB_Var_FF = combo(kFunctions);
    CB_Var_Dim = combo(kDimensions);
    E_Length = new QLineEdit;
    CB_Var_Unit = combo(numbers(0, 10));
    CB_Scale = new QCheckBox;
    E_Sto_Num = new QLineEdit;
    E_Tariff = new QLineEdit;
    CB_VIFE = rightAlignedCombo(vifeItems());
    CB_BCDtoINT = new QCheckBox;
    CB_SWAP = new QCheckBox;
    CB_TP_MR = new QCheckBox;
    CB_ForceInt32 = new QCheckBox;
    // Carries its text itself; Set_Lang gives this row's label none.
    CB_Float = new QCheckBox(QStringLiteral("Convert in Float"));
    CB_PostOpe = combo(kPostOperations);
    E_Position = new QLineEdit;
    btn_Add_Var = new QPushButton;
    varForm_->addRow(CB_Var_En);
    varForm_->addRow(new QLabel, E_New_Var_Desc);
    // Each field gets a label of its own even though it is still empty: Set_Lang writes to the
    // label without testing that there is one.
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Var_ToD, E_VIF_ASCII, CB_Var_FF, CB_Var_Dim, E_Length, CB_Var_Unit,
                                                      CB_Scale, E_Sto_Num, E_Tariff, CB_VIFE, CB_BCDtoINT, CB_SWAP, CB_TP_MR,
                                                      CB_ForceInt32, CB_Float, CB_PostOpe, E_Position})
        varForm_->addRow(new QLabel, w);
    varForm_->addRow(btn_Add_Var);
    AdvPageControl1->addTab(vars, QString());

    auto* buttons = new QHBoxLayout;
    Btn_OK = new QPushButton;
    Btn_Cancel = new QPushButton;
    Btn_ImportNet = new QPushButton;
    Btn_Export_Map = new QPushButton;
    Btn_SNMP = new QPushButton(QStringLiteral("SNMP Access"));
    for (QPushButton* b : {Btn_OK, Btn_Cancel, Btn_ImportNet, Btn_Export_Map, Btn_SNMP}) buttons->addWidget(b);
    main->addLayout(buttons);

    // Wraps a handler so that it runs inside platform::guarded with the window's ui. The returned
    // lambda copies the handler pointer, because it outlives this constructor.
    const auto guard = [this](void (TFMeter_Bus::*handler)()) {
        return [this, handler] { platform::guarded(state_.ui, [&] { (this->*handler)(); }); };
    };
    connect(Btn_OK, &QPushButton::clicked, this, guard(&TFMeter_Bus::LbButton2Click));
    connect(Btn_Cancel, &QPushButton::clicked, this, guard(&TFMeter_Bus::LbButton4Click));
    platform::setCancelButton(Btn_Cancel);
    connect(Btn_ImportNet, &QPushButton::clicked, this, guard(&TFMeter_Bus::Btn_ImportNetClick));
    connect(Btn_Export_Map, &QPushButton::clicked, this, guard(&TFMeter_Bus::Btn_Export_MapClick));
    connect(Btn_SNMP, &QPushButton::clicked, this, guard(&TFMeter_Bus::Btn_SNMPClick));
    connect(btn_Add_Node, &QPushButton::clicked, this, guard(&TFMeter_Bus::btn_Add_NodeClick));
    connect(btn_Add_Var, &QPushButton::clicked, this, guard(&TFMeter_Bus::btn_Add_VarClick));
    // The signal comes for keyboard moves as well as for clicks, so the pages follow the selection
    // either way.
    connect(TW, &QTreeWidget::itemSelectionChanged, this, guard(&TFMeter_Bus::TWClick));
    // These signals also come when code changes the list, so filling the page from a variable
    // updates the dependent line edits too.
    connect(CB_Var_ToD, &QComboBox::currentIndexChanged, this, [this] { CB_Var_ToDChange(); });
    connect(CB_Var_Dim, &QComboBox::currentIndexChanged, this, [this] { CB_Var_DimChange(); });
    // The order matters: refresh and the copy handlers reach the paste actions by position, "Paste
    // Variable" as 2 and "Paste Node" as 4. An entry put in before them would shift both.
    const std::pair<const char*, void (TFMeter_Bus::*)()> menu[] = {
        {"Delete Items", &TFMeter_Bus::btn_Delete_ItemClick}, {"Copy Variable", &TFMeter_Bus::CopyVariable1Click},
        {"Paste Variable", &TFMeter_Bus::PasteVariable1Click}, {"Copy Node", &TFMeter_Bus::CopyNode1Click},
        {"Paste Node", &TFMeter_Bus::PasteNode1Click}};
    for (const auto& [text, handler] : menu) {
        auto* a = new QAction(QString::fromLatin1(text), TW);
        connect(a, &QAction::triggered, this, guard(handler));
        TW->addAction(a);
    }

    // Both lists are filled by now, which the measuring depends on.
    Select_Width_ComboBox(CB_Var_ToD, kToDExtra);
    Select_Width_ComboBox(CB_VIFE, kVifeExtra);

    // The child dialogs are made once and reused, so they keep their contents between openings;
    // the handlers that open them fill them afresh first.
    FNewIDNode = new TFNewIDNode(state, this);
    FNewIDNode->setChecker(&editor_);
    FSNMP_Trap_Access_MBus = new TFSNMP_Trap_Access_MBus(state, this);
    setFixedSize(780, 650);
    Set_Lang();
}

void TFMeter_Bus::Set_Lang()
{
    const state::LangStrings& l = state_.Lang_Strings;
    setWindowTitle(l[743]);
    L_SW_Desc->setText(l[744]);
    Btn_OK->setText(l[745]);
    Btn_Cancel->setText(l[746]);
    Btn_ImportNet->setText(l[747]);
    Btn_Export_Map->setText(l[906]);
    AdvPageControl1->setTabText(0, l[748]);
    AdvPageControl1->setTabText(1, l[749]);
    // The node page's form is not kept as a member, so it is fetched from tab 0; the node page has
    // to stay the first tab.
    auto* nf = static_cast<QFormLayout*>(AdvPageControl1->widget(0)->layout());
    // The field must have been added with a QLabel beside it, since neither the lookup nor the
    // cast is tested.
    const auto label = [](QFormLayout* form, QWidget* field, const QString& text) {
        static_cast<QLabel*>(form->labelForField(field))->setText(text);
    };
    CB_Enable_Node->setText(l[750]);
    label(nf, E_New_Node_Desc, l[751]);
    RB_ID_Primary->setText(l[752]);
    RB_ID_Secondary->setText(l[753]);
    CB_Node_State->setText(l[754]);
    CB_Ident_Num->setText(l[755]);
    label(nf, CB_Swap_IN, l[756]);
    CB_BCDtoINT_IN->setText(l[757]);
    CB_SND_NKE->setText(l[758]);
    CB_Reset_App->setText(l[759]);
    label(nf, CB_Var_Type, l[760]);
    L_Cut_After->setText(l[761]);
    L_Frames->setText(l[762]);
    CB_Var_En->setText(l[765]);
    label(varForm_, E_New_Var_Desc, l[766]);
    // The slots run on in step with the list: CB_Var_ToD takes 767, E_VIF_ASCII 768, and the
    // thirteenth, CB_TP_MR, 779. Changing the order here puts texts on the wrong rows.
    // CB_ForceInt32 is outside the run and has its own slot.
    int slot = 767;
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Var_ToD, E_VIF_ASCII, CB_Var_FF, CB_Var_Dim, E_Length, CB_Var_Unit,
                                                      CB_Scale, E_Sto_Num, E_Tariff, CB_VIFE, CB_BCDtoINT, CB_SWAP, CB_TP_MR})
        label(varForm_, w, l[slot++]);
    label(varForm_, CB_ForceInt32, l[971]);
    label(varForm_, CB_PostOpe, QStringLiteral("Post Operation"));
    label(varForm_, E_Position, l[780]);
    // The add buttons' texts must be renewed with the language, because their click handlers
    // compare them with the message table. With a node selected this also refills the pages from
    // the network, replacing input not yet applied.
    Aggiorna_Label();
}

void TFMeter_Bus::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window;
    // loading again then would throw away the edits.
    if (!event->spontaneous()) platform::guarded(state_.ui, [this] { FormShow(); });
}

void TFMeter_Bus::FormShow()
{
    // Reset by hand, because Aggiorna_Label leaves this list alone when no node is selected.
    CB_Cut_After->setCurrentIndex(0);
    // Comes before the rest: the map type, the tree and the row layout are all read from the
    // loaded state.
    editor_.load();
    if (editor_.unsettled()) platform::rejectWhenShown(this);
    // For products that are no SNMP agent the button's visibility is not touched here.
    if (products::isSnmpAgent(state_.ProductIndex)) Btn_SNMP->setVisible(editor_.mapType() == 0);
    refresh();
    // After refresh nothing is selected and Aggiorna_Label returns before arranging the rows, so
    // the By Type layout (0) is set here.
    Sposta_Oggetti_Var(0);
}

void TFMeter_Bus::buildTree()
{
    // Clearing the tree would otherwise signal a changed selection and run TWClick while the tree
    // has no root.
    const QSignalBlocker block(TW);
    TW->clear();
    // Made whole before it joins the tree: the tree then takes it as one insertion, not one per item.
    auto* root = new QTreeWidgetItem({QStringLiteral("M-Bus Network")});
    for (size_t i = 0; i < editor_.network().nodes.size(); ++i) root->addChild(nodeItemOf(i));
    TW->addTopLevelItem(root);
    root->setExpanded(true);
}

// The item comes back without a parent, and the caller has to put it into the tree. Its children
// are in the order of the node's variables, which TWClick relies on.
QTreeWidgetItem* TFMeter_Bus::nodeItemOf(size_t node) const
{
    auto* item = new QTreeWidgetItem({editor_.nodeText(node)});
    for (const Variable& v : editor_.network().nodes[node].vars) new QTreeWidgetItem(item, {MeterBus::varText(v)});
    return item;
}

// The new item goes to the end, so it only matches a node that is last in the network. The tree
// must have been built, as its root is used untested.
void TFMeter_Bus::appendNodeItem(size_t node) { TW->topLevelItem(0)->addChild(nodeItemOf(node)); }

QTreeWidgetItem* TFMeter_Bus::nodeItem(int node) const { return TW->topLevelItem(0)->child(node); }

// After an add, modify or paste: the tree's items follow the network in place, so the selection and
// the panels stay as they are.
void TFMeter_Bus::afterChange()
{
    // The user may have collapsed the root, which would hide a node just added.
    TW->topLevelItem(0)->setExpanded(true);
    L_MBus_NumByte->setText(editor_.byteLabel());
}

// Rebuilds the tree from the network, with nothing selected.
void TFMeter_Bus::refresh()
{
    buildTree();
    // The tree's signals were blocked during the rebuild, so the editor is told here that nothing
    // is selected. It must come before Aggiorna_Label, which would otherwise use an index from
    // before the rebuild.
    editor_.select(-1);
    Aggiorna_Label();
    L_MBus_NumByte->setText(editor_.byteLabel());
    TW->actions()[2]->setEnabled(editor_.canPasteVariable());
    TW->actions()[4]->setEnabled(editor_.canPasteNode());
}

void TFMeter_Bus::TWClick()
{
    QTreeWidgetItem* item = TW->currentItem();
    QTreeWidgetItem* root = TW->topLevelItem(0);
    // The depth of the item tells what it is: a child of the root is a node, a grandchild a
    // variable. The third variable of the second node gives node 1, var 2; the root or no item
    // leaves both at -1.
    int node = -1, var = -1;
    if (item && item->parent() == root) {
        node = root->indexOfChild(item);
    } else if (item && item->parent() && item->parent()->parent() == root) {
        node = root->indexOfChild(item->parent());
        var = item->parent()->indexOfChild(item);
    }
    editor_.select(node, var);
    Aggiorna_Label();
    // Brings up the page that belongs to the selection; with the root selected the page stays as
    // it is.
    if (editor_.varIndex() >= 0) AdvPageControl1->setCurrentIndex(1);
    else if (editor_.nodeIndex() >= 0) AdvPageControl1->setCurrentIndex(0);
}

// The starting values for a new variable, shown while a node but none of its variables is
// selected. Position starts at 1, the other numbers at 0.
void TFMeter_Bus::resetVariablePage()
{
    CB_Var_En->setChecked(true);
    E_New_Var_Desc->clear();
    E_VIF_ASCII->clear();
    for (QComboBox* c : {CB_Var_ToD, CB_Var_FF, CB_Var_Dim, CB_Var_Unit, CB_VIFE, CB_PostOpe}) c->setCurrentIndex(0);
    E_Sto_Num->setText(QStringLiteral("0"));
    E_Tariff->setText(QStringLiteral("0"));
    E_Length->setText(QStringLiteral("0"));
    E_Position->setText(QStringLiteral("1"));
    for (QCheckBox* c : {CB_Scale, CB_BCDtoINT, CB_SWAP, CB_TP_MR, CB_ForceInt32}) c->setChecked(false);
}

void TFMeter_Bus::showNode(const Node& n)
{
    showFields(n, mb::kNodeFields, nodeControls(*this));
    (n.idType != 0 ? RB_ID_Secondary : RB_ID_Primary)->setChecked(true);
}

void TFMeter_Bus::showVariable(const Variable& v) { showFields(v, mb::kVariableFields, variableControls(*this)); }

// Brings the buttons and pages in line with the editor's selection, so it has to run after each
// editor_.select.
void TFMeter_Bus::Aggiorna_Label()
{
    const state::LangStrings& l = state_.Lang_Strings;
    const int ni = editor_.nodeIndex(), vi = editor_.varIndex();
    // The text is also the button's state: btn_Add_NodeClick compares it to tell adding from
    // modifying. It modifies only when the node itself is selected; with one of its variables
    // selected it adds.
    btn_Add_Node->setText(ni >= 0 && vi < 0 ? l[764] : l[763]);
    btn_Add_Var->setText(vi >= 0 ? l[782] : l[781]);
    // Without a node only these boxes go back to their defaults; the description and addresses
    // typed so far stay for the next node.
    if (ni < 0) {
        for (QCheckBox* c : {CB_SND_NKE, CB_Reset_App, CB_Node_State, CB_Ident_Num, CB_BCDtoINT_IN}) c->setChecked(false);
        CB_Enable_Node->setChecked(true);
        return;
    }
    const Node& n = editor_.network().nodes[size_t(ni)];
    showNode(n);
    if (vi < 0)
        resetVariablePage();
    else
        showVariable(n.vars[size_t(vi)]);
    // The rows follow the type stored in the selected node, not the one currently picked in
    // CB_Var_Type, so a new pick shows once the node is modified and selected again.
    Sposta_Oggetti_Var(n.varListType);
    // The lists signal only a real change of position, so when the new variable has the same
    // position as before, the line edits would not be set without these calls.
    CB_Var_ToDChange();
    CB_Var_DimChange();
}

void TFMeter_Bus::Sposta_Oggetti_Var(int varType)
{
    const bool agent = products::isSnmpAgent(state_.ProductIndex);
    const bool map = editor_.mapType() != 0;
    const bool byType = varType == 0;
    // By Position with map type 0 leaves just dimension, length, post operation and position.
    // Hidden rows keep their values, and variableEntry still reads them.
    const std::pair<QWidget*, bool> rows[] = {
        {CB_Var_ToD, byType}, {E_VIF_ASCII, byType}, {CB_Var_FF, byType}, {CB_Var_Dim, true}, {E_Length, true},
        {CB_Var_Unit, byType}, {CB_Scale, byType ? !agent : map}, {E_Sto_Num, byType}, {E_Tariff, byType},
        {CB_VIFE, byType}, {CB_BCDtoINT, map}, {CB_SWAP, map}, {CB_TP_MR, map}, {CB_ForceInt32, map},
        {CB_PostOpe, true}, {E_Position, !byType}};
    for (const auto& [w, visible] : rows) varForm_->setRowVisible(w, visible);
    // By Position keeps the float box as the last By Type layout left it.
    if (byType) varForm_->setRowVisible(CB_Float, agent && editor_.mapType() == 1);
}

// Only enables or disables the line edit; text already in it stays and is still read into the
// entry.
void TFMeter_Bus::CB_Var_ToDChange() { E_VIF_ASCII->setEnabled(CB_Var_ToD->currentIndex() == tables::mbus::kVifInAscii); }
void TFMeter_Bus::CB_Var_DimChange() { E_Length->setEnabled(CB_Var_Dim->currentIndex() == tables::mbus::kVariableLength); }

// The entry starts out new, so whatever has no control on the page holds its initial value, not
// that of the selected node.
NodeEntry TFMeter_Bus::nodeEntry() const
{
    NodeEntry e;
    takeFields(e, e.node, mb::kNodeFields, nodeControls(*this));
    // Node types are written as 0 or 1 only, while showNode shows anything other than 0 as
    // secondary.
    e.node.idType = RB_ID_Primary->isChecked() ? 0 : 1;
    return e;
}

VariableEntry TFMeter_Bus::variableEntry() const
{
    VariableEntry e;
    takeFields(e, e.var, mb::kVariableFields, variableControls(*this));
    return e;
}

void TFMeter_Bus::btn_Add_NodeClick()
{
    // Adding or modifying is read from the text Aggiorna_Label gave the button, so both must use
    // the same slots.
    const bool add = btn_Add_Node->text() == state_.Lang_Strings[763];
    const int ni = editor_.nodeIndex();
    // A refused entry leaves the network, the tree and the typed input as they are.
    if (!editor_.addNode(nodeEntry(), add)) return;
    if (add)
        appendNodeItem(editor_.network().nodes.size() - 1);
    else
        nodeItem(ni)->setText(0, editor_.nodeText(size_t(ni)));
    afterChange();
}

void TFMeter_Bus::btn_Add_VarClick()
{
    const bool add = btn_Add_Var->text() == state_.Lang_Strings[781];
    const int ni = editor_.nodeIndex(), vi = editor_.varIndex();
    if (!editor_.addVariable(variableEntry(), add)) return;
    // Taken after the variable went in, because growing the list can move its elements. Indexing
    // by ni relies on addVariable having returned false when no node is selected.
    const auto& vars = editor_.network().nodes[size_t(ni)].vars;
    if (add)
        new QTreeWidgetItem(nodeItem(ni), {MeterBus::varText(vars.back())});
    else
        nodeItem(ni)->child(vi)->setText(0, MeterBus::varText(vars[size_t(vi)]));
    afterChange();
}

// Deleting shifts the indexes of the items that follow, so the tree is rebuilt instead of patched,
// and the selection is dropped.
void TFMeter_Bus::btn_Delete_ItemClick()
{
    // Answered No: the tree, its selection and the panels stay as they are.
    if (editor_.deleteItems()) refresh();
}

void TFMeter_Bus::CopyVariable1Click()
{
    editor_.copyVariable();
    TW->actions()[2]->setEnabled(editor_.canPasteVariable());
}

void TFMeter_Bus::PasteVariable1Click()
{
    const int ni = editor_.nodeIndex();
    // pasteVariable's outcome is read from the number of variables: going from 4 to 5 adds an item
    // for the last one, staying at 4 leaves the tree alone.
    const size_t before = ni >= 0 ? editor_.network().nodes[size_t(ni)].vars.size() : 0;
    editor_.pasteVariable();
    if (ni < 0 || editor_.network().nodes[size_t(ni)].vars.size() == before) return;
    new QTreeWidgetItem(nodeItem(ni), {MeterBus::varText(editor_.network().nodes[size_t(ni)].vars.back())});
    afterChange();
}

void TFMeter_Bus::CopyNode1Click()
{
    editor_.copyNode();
    TW->actions()[4]->setEnabled(editor_.canPasteNode());
}

void TFMeter_Bus::PasteNode1Click()
{
    const auto& copied = editor_.copiedNode();
    if (!copied) return;
    // The dialog is reused, so the copied node's addresses replace whatever was typed there last
    // time.
    FNewIDNode->E_New_Node_ID_Pri->setText(QString::number(copied->idPrimary));
    FNewIDNode->E_New_Node_ID_Sec->setText(QString::number(copied->idSecondary));
    (copied->idType != 0 ? FNewIDNode->RB_ID_Secondary : FNewIDNode->RB_ID_Primary)->setChecked(true);
    // Cancelling changes nothing, and the copied node remains for another paste.
    if (!runDialog(*FNewIDNode)) return;
    // The texts have passed the dialog's own check by now; 1 stands in for one that is no number.
    editor_.pasteNode(common::strToIntDef(FNewIDNode->E_New_Node_ID_Pri->text(), 1),
                      common::strToIntDef(FNewIDNode->E_New_Node_ID_Sec->text(), 1),
                      FNewIDNode->RB_ID_Secondary->isChecked());
    // Relies on pasteNode having put the new node at the end of the network.
    appendNodeItem(editor_.network().nodes.size() - 1);
    afterChange();
}

void TFMeter_Bus::Btn_ImportNetClick()
{
    editor_.importNetwork();
    // Runs whatever came of the import, so the selection is cleared each time.
    refresh();
}

void TFMeter_Bus::Btn_Export_MapClick() { editor_.exportMap(); }

void TFMeter_Bus::Btn_SNMPClick()
{
    // The table is filled from the network at each opening, so edits from a cancelled round are
    // gone. Only an accepted dialog copies its values back into the network.
    Populate_SNMP_Table(editor_.network(), FSNMP_Trap_Access_MBus->grid());
    // The grid starts again from its first row: row 1 on top, wherever it was left.
    FSNMP_Trap_Access_MBus->ACG_SNMP_Read->scrollToTop();
    if (runDialog(*FSNMP_Trap_Access_MBus)) Copy_SNMP_Values(FSNMP_Trap_Access_MBus->grid(), editor_.mutableNetwork());
}

void TFMeter_Bus::LbButton2Click()
{
    // The window stays open when ok() returns false.
    if (editor_.ok()) QDialog::accept();
}

void TFMeter_Bus::LbButton4Click()
{
    if (editor_.mayClose()) QDialog::reject();
}

// Closing by the window frame rejects the dialog at once; mayClose is asked only by the Cancel
// button's handler.
void TFMeter_Bus::closeEvent(QCloseEvent* event)
{
    QDialog::reject();
    event->accept();
}

} // namespace editors::mbus
