/*
 * Edits the byte offsets of one DeviceNet slave at a time. The chosen slave's input and output
 * bytes are copied from the model into two grids, and copied back before another slave is shown or
 * OK saves. Slave_Before_Select is the zero-based index of the slave the grids hold, or -1 for
 * none, and decides whether there is anything to copy back. A show loads the model, fills the
 * slave list and selects its first row.
 */
#include "editors/ui/devicenet/tfdefoffset.h"

#include "editors/ui/editor_grid.h"
#include "platform/form_behaviour.h"
#include "platform/ui.h"
#include "widgets/drop_down_cell.h"
#include "widgets/window_style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace editors::devicenet {

namespace {
// The offset column's drop-down: "None" and the offsets the PROFINET data holds, made when a cell is
// edited so that showing the window does not build them. The rest is the editor grids' own: a cell
// left without choosing keeps its text, an offset the list no longer holds too.
class OffsetDelegate : public GridDelegate {
public:
    // The maximum is held by reference, so a delegate made before the model is loaded still offers
    // the range that applies when a cell is opened. The number must outlive any editing.
    OffsetDelegate(const int& max, QObject* parent) : GridDelegate(parent), max_(max) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new widgets::DropDownCell(parent);
        box->addItems(DefOffset::offsetItems(max_));
        return box;
    }
    bool dropsDown(const QModelIndex&) const override { return true; }

private:
    const int& max_;
};

ClickGrid<QTableWidget>* grid(QWidget* parent, const char* name, int columns)
{
    auto* g = new ClickGrid<QTableWidget>(0, columns, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->verticalHeader()->hide();
    return g;
}

// Fixed cells can be neither selected nor edited, ReadOnly cells can be selected, and Editable
// cells keep the default flags of an item.
enum class Cell { Fixed, ReadOnly, Editable };

// A cell's item is made once and then only given its text: a text it holds already changes nothing.
void setCell(QTableWidget* g, int row, int column, const QString& text, Cell kind)
{
    // The kind counts only when the item is made, so a given cell has to be passed the same kind
    // on later calls.
    if (QTableWidgetItem* item = g->item(row, column)) {
        item->setText(text);
        return;
    }
    auto* item = new QTableWidgetItem(text);
    if (kind == Cell::Fixed) item->setFlags(Qt::NoItemFlags);
    if (kind == Cell::ReadOnly) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    g->setItem(row, column, item);
}

// Gives the grid `rows` rows and fills their cells, its views told once of them all rather than of
// each cell on its own.
template <class Fill>
void fillGrid(QTableWidget* g, int rows, Fill fill)
{
    // The row count changes before the signals are blocked, because the view must hear of added
    // and removed rows. Items in removed rows are deleted with them.
    g->setRowCount(rows);
    QAbstractItemModel* model = g->model();
    {
        const QSignalBlocker quiet(model);
        for (int r = 0; r < rows; ++r) fill(r);
    }
    // One signal covers the whole grid: 5 rows of 3 columns are reported as (0, 0) to (4, 2). With
    // no rows there is no last cell to name, so nothing is sent.
    if (rows > 0) emit model->dataChanged(model->index(0, 0), model->index(rows - 1, g->columnCount() - 1));
}

// A cell that was never given an item reads as an empty text.
QString cell(const QTableWidget* g, int row, int column)
{
    const QTableWidgetItem* item = g->item(row, column);
    return item ? item->text() : QString();
}

// Both lists run in parallel, one entry per byte, so mnemonics must be at least as long as
// offsets.
void showBytes(QTableWidget* g, const QStringList& offsets, const QStringList& mnemonics)
{
    fillGrid(g, int(offsets.size()), [&](int j) {
        setCell(g, j, 0, QString::number(j), Cell::Fixed);
        setCell(g, j, 1, offsets[j], Cell::Editable);
        setCell(g, j, 2, mnemonics[j], Cell::Editable);
    });
}

void keepBytes(const QTableWidget* g, QStringList& offsets, QStringList& mnemonics)
{
    // The loop stops at the shorter of grid and list, so it never writes past the end of the
    // offsets; the lists themselves keep their length.
    for (int j = 0; j < g->rowCount() && j < offsets.size(); ++j) {
        offsets[j] = cell(g, j, 1);
        mnemonics[j] = cell(g, j, 2);
    }
}
} // namespace

TFDefOffset::TFDefOffset(state::AppState& state, QWidget* parent) : QDialog(parent), state_(state), model_(state)
{
    setObjectName(QStringLiteral("FDefOffset"));
    FormCreate();
}

void TFDefOffset::FormCreate()
{
    widgets::styleWindow(this);
    auto* main = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    L_SW_Code = new QLabel(state_.SW_Code, this);
    L_SW_Desc = new QLabel(this);
    title->addWidget(L_SW_Code);
    title->addWidget(L_SW_Desc);
    main->addLayout(title);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(splitter);
    auto* topLayout = new QVBoxLayout(top);
    Label1 = new QLabel(top);
    auto* slaves = grid(top, "ACG_DN_Slaves", 4);
    // The grid reports rows from 0 and the handler counts from 1, so a click on the first slave
    // arrives as 0 and is passed on as 1.
    slaves->onClick = [this](int row, int) { ACG_DN_SlavesClick(row + 1); };
    ACG_DN_Slaves = slaves;
    ACG_DN_Slaves->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ACG_DN_Slaves->setSelectionBehavior(QAbstractItemView::SelectRows);
    topLayout->addWidget(Label1);
    topLayout->addWidget(ACG_DN_Slaves);
    auto* bottom = new QWidget(splitter);
    auto* bottomLayout = new QVBoxLayout(bottom);
    Label2 = new QLabel(bottom);
    Label3 = new QLabel(bottom);
    PageControl1 = new QTabWidget(bottom);
    // Column 0 of the byte grids, the byte's index, is fixed.
    ACG_ByteIN = grid(PageControl1, "ACG_ByteIN", 3);
    ACG_ByteOUT = grid(PageControl1, "ACG_ByteOUT", 3);
    // A view does not own its delegate, so the grid is made its parent. Only column 1, the offset,
    // gets the drop-down.
    ACG_ByteIN->setItemDelegateForColumn(1, new OffsetDelegate(model_.MAX_BYTE_IN, ACG_ByteIN));
    ACG_ByteOUT->setItemDelegateForColumn(1, new OffsetDelegate(model_.MAX_BYTE_OUT, ACG_ByteOUT));
    PageControl1->addTab(ACG_ByteIN, QString());
    PageControl1->addTab(ACG_ByteOUT, QString());
    bottomLayout->addWidget(Label2);
    bottomLayout->addWidget(Label3);
    bottomLayout->addWidget(PageControl1);
    main->addWidget(splitter);
    auto* buttons = new QHBoxLayout;
    Btn_OK = new QPushButton(this);
    Btn_Cancel = new QPushButton(this);
    buttons->addStretch();
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    main->addLayout(buttons);
    connect(Btn_OK, &QPushButton::clicked, this, [this] { platform::guarded(state_.ui, [this] { bitbtn1Click(); }); });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    platform::setCancelButton(Btn_Cancel);
    resize(482, 610);
    PageControl1->setCurrentIndex(0);
    Set_Lang();
}

void TFDefOffset::Set_Lang()
{
    const state::LangStrings& t = state_.Lang_Strings;
    setWindowTitle(t[562]);
    L_SW_Desc->setText(t[563]);
    Btn_OK->setText(t[564]);
    Btn_Cancel->setText(t[565]);
    Label1->setText(t[566]);
    Label2->setText(t[567]);
    Label3->setText(t[568] + QStringLiteral(" \"None\" ") + t[569]);
    PageControl1->setTabText(0, t[570]);
    PageControl1->setTabText(1, t[571]);
    ACG_DN_Slaves->setHorizontalHeaderLabels({t[572], t[573], t[574], t[575]});
    ACG_ByteIN->setHorizontalHeaderLabels({t[576], t[577], t[578]});
    ACG_ByteOUT->setHorizontalHeaderLabels({t[579], t[580], t[581]});
}

void TFDefOffset::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::guarded(state_.ui, [this] { FormShow(); });
}

void TFDefOffset::FormShow()
{
    const bool whole = model_.load();
    if (model_.unsettled()) platform::rejectWhenShown(this);
    // Reset before a slave is selected. Otherwise the first selection would copy the grids of the
    // previous show over the data just loaded.
    Slave_Before_Select = -1;
    const auto& slaves = model_.List_Slaves_DN;
    fillGrid(ACG_DN_Slaves, int(slaves.size()), [&](int i) {
        const TSlave_DN& s = slaves[size_t(i)];
        int c = 0;
        for (const QString& text : {s.ID_Text, s.NB_IN, s.NB_OUT, s.Mnemonic}) setCell(ACG_DN_Slaves, i, c++, text, Cell::ReadOnly);
    });
    // A load that stopped ends the show: no slave is selected.
    if (!whole || slaves.empty())
        Update_Slave_DN();
    else
        ACG_DN_SlavesClick(1);
}

void TFDefOffset::ACG_DN_SlavesClick(int row)
{
    // A row outside the list is dropped before anything is stored or changed, so the current slave
    // stays shown.
    if (row < 1 || row > int(model_.List_Slaves_DN.size())) return;
    // The edits are stored while the index still names the slave they belong to; after it moves
    // they would land in the new one.
    if (Slave_Before_Select != -1) Save_Data_ByteIN_ByteOUT();
    // The column stays: Tab walks the row's cells on to the next row.
    ACG_DN_Slaves->setCurrentCell(row - 1, std::max(ACG_DN_Slaves->currentColumn(), 0));
    // Update_Slave_DN takes the slave from this index, so it is set first.
    Slave_Before_Select = row - 1;
    Update_Slave_DN();
}

void TFDefOffset::Update_Slave_DN()
{
    // With no slave selected both byte grids are emptied, leaving no bytes of an earlier slave on
    // view.
    if (Slave_Before_Select < 0) {
        ACG_ByteIN->setRowCount(0);
        ACG_ByteOUT->setRowCount(0);
        return;
    }
    const TSlave_DN& s = model_.List_Slaves_DN[size_t(Slave_Before_Select)];
    showBytes(ACG_ByteIN, s.SL_ByteIN, s.SL_ByteIN_M);
    showBytes(ACG_ByteOUT, s.SL_ByteOUT, s.SL_ByteOUT_M);
}

void TFDefOffset::Save_Data_ByteIN_ByteOUT()
{
    // Callers test for -1 first: converted to size_t it would become a huge index.
    TSlave_DN& s = model_.List_Slaves_DN[size_t(Slave_Before_Select)];
    keepBytes(ACG_ByteIN, s.SL_ByteIN, s.SL_ByteIN_M);
    keepBytes(ACG_ByteOUT, s.SL_ByteOUT, s.SL_ByteOUT_M);
}

void TFDefOffset::bitbtn1Click()
{
    // Edits of the shown slave exist only in the grids until this copy, so it must precede the
    // save. A save that returns false keeps the window open.
    if (Slave_Before_Select != -1) Save_Data_ByteIN_ByteOUT();
    if (model_.save()) accept();
}

} // namespace editors::devicenet
