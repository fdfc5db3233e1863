// The scan window's wireless view: the meters the listener hears in a grid, the records of the one
// clicked in a tree, a meter's key by a double-click, and the save of what is ticked. The window
// works on its own copies of the meters, which the listener sends after every telegram.
#include "mbus/scan_form.h"
#include "mbus/ui/scan_dialogs.h"
#include "mbus/ui/tf_scan_decode.h"
#include "state/app_state.h"
#include "widgets/fixed_cells.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mbus {

namespace {
// Heights in pixels. The table height only weighs the splitter's first split.
constexpr int kTitleStrip = 28, kTableHeight = 200, kHeaderHeight = 22;
// Kept under Qt::UserRole in the last column's cell, where UpdateListWirelessSlave also picks the
// icon by them.
constexpr int kCriptedImage = 0, kPlainImage = 1;

// QColor::fromRgb ignores the top byte, so the colour is opaque: 0x00FF0000 gives plain red.
QColor colourOf(uint32_t rgb) { return QColor::fromRgb(QRgb(rgb)); }
} // namespace

// Builds the view hidden. The widths and the blank row come last because both need the grid to
// exist.
void TFScanDecode::createWireless()
{
    P_View_Wireless = new QWidget(this);
    P_View_Wireless->setAutoFillBackground(true);
    P_View_Wireless->hide();
    auto* v = new QVBoxLayout(P_View_Wireless);
    v->setContentsMargins(0, 0, 0, 0);
    P_W_Title = new QWidget;
    P_W_Title->setFixedHeight(kTitleStrip);
    v->addWidget(P_W_Title);
    Splitter1 = new QSplitter(Qt::Vertical);
    v->addWidget(Splitter1, 1);
    P_W_Table = new QWidget;
    auto* t = new QVBoxLayout(P_W_Table);
    t->setContentsMargins(0, 0, 0, 0);
    // Column 0, the row number, is fixed.
    ASG_Wireless = new widgets::FixedCellView<QTableWidget>(0, kWirelessColumns);
    ASG_Wireless->setSelectionBehavior(QAbstractItemView::SelectRows);
    ASG_Wireless->setSelectionMode(QAbstractItemView::SingleSelection);
    ASG_Wireless->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ASG_Wireless->verticalHeader()->hide();
    ASG_Wireless->horizontalHeader()->setFixedHeight(kHeaderHeight);
    QStringList headers;
    for (const WirelessColumn& c : kWirelessGrid) headers << QString::fromLatin1(c.header);
    ASG_Wireless->setHorizontalHeaderLabels(headers);
    t->addWidget(ASG_Wireless);
    P_W_Tree = new QWidget;
    auto* tr = new QVBoxLayout(P_W_Tree);
    tr->setContentsMargins(0, 0, 0, 0);
    VST_Wireless = new QTreeWidget;
    VST_Wireless->setColumnCount(1);
    VST_Wireless->setHeaderHidden(true);
    tr->addWidget(VST_Wireless);
    Splitter1->addWidget(P_W_Table);
    Splitter1->addWidget(P_W_Tree);
    // QSplitter shares out its real height in proportion when the sizes do not add up to it: 200
    // to 1000 gives the grid about a sixth.
    Splitter1->setSizes({kTableHeight, 1000});
    // Qt numbers the data rows from 0, while the handlers count the header as row 0. The first
    // meter's row therefore arrives as 1 and becomes list index 0 again in the handler.
    connect(ASG_Wireless, &QTableWidget::cellClicked, this, [this](int r, int c) { ASG_WirelessClickCell(r + 1, c); });
    connect(ASG_Wireless, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int c) { platform::guarded(state_.ui, [&] { ASG_WirelessDblClickCell(r + 1, c); }); });
    // Header clicks go in as row 0, which both handlers turn away.
    connect(ASG_Wireless->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { ASG_WirelessClickCell(0, c); });
    connect(ASG_Wireless->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int c) { ASG_WirelessDblClickCell(0, c); });
    // itemChanged also fires for changes made by code, hence the fillingTree_ test in the handler.
    connect(VST_Wireless, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { VST_WirelessChecked(item); });
    Colomns_Width_Init();
    Cancel_Grid_Wireless();
}

void TFScanDecode::Colomns_Width_Init()
{
    for (int c = 0; c < kWirelessColumns; ++c) ASG_Wireless->setColumnWidth(c, kWirelessGrid[c].width);
}

// Leaves one blank row, not an empty grid. It belongs to no meter, and the meter with index 0
// later takes it over without the grid growing.
void TFScanDecode::Cancel_Grid_Wireless()
{
    ASG_Wireless->setRowCount(1);
    for (int c = 0; c < kWirelessColumns; ++c) {
        auto* cell = new QTableWidgetItem;
        if (c == 0) cell->setFlags(Qt::NoItemFlags);
        if (c > 0) cell->setBackground(Qt::white);
        ASG_Wireless->setItem(0, c, cell);
    }
}

void TFScanDecode::Cancel_Device_List_Wireless()
{
    Slave_List_wMBus.clear();
    Cancel_Grid_Wireless();
    // Forget the meter before emptying the tree, so that no tick can be written to an index of the
    // old list.
    treeMeter_ = -1;
    VST_Wireless->clear();
}

// Both refusals come before anything is cleared, so a start that is turned down leaves the meters
// and the tree as they were.
void TFScanDecode::StarScanWireless()
{
    const state::LangStrings& l = state_.Lang_Strings;
    if (scanRunning()) return state_.ui.error(l[1226]);
    const auto port = portOf(E_Port->text());
    if (!port) return state_.ui.error(l[kPortMessage]);
    Cancel_Device_List_Wireless();
    WirelessSettings s;
    s.peer = platform::Endpoint::udp(gatewayAddress(), *port);
    s.mode = wirelessModeCode(CB_wMBus_Mode->currentIndex());
    // The channel is the position in the box itself, whereas the mode is translated by
    // wirelessModeCode. Reordering the channel entries would change what is sent.
    s.channel = CB_wMBus_Radio_Channel->currentIndex();
    s.remote = CB_Opt_Enable_Remote_Scan->isChecked();
    s.timeScalePercent = links_.timeScalePercent;
    Cancel_Grid_Wireless();
    wirelessScan_ = true;
    wirelessPort_ = *port;
    wirelessEnd_.reset();
    startHost(wirelessLink(*port), wirelessEngine(s));
    Form_Style(4);
}

// row.index is both the place in the list and the grid row. The grid only grows here: index 4 with
// one row present makes five rows. The tree is not touched and shows the meter as it was when
// clicked.
void TFScanDecode::UpdateListWirelessSlave(const WirelessRow& row)
{
    Slave_List_wMBus.apply(row);
    // Taken after apply, which may add the meter or move the list's storage.
    const TSlave_wMBus& m = Slave_List_wMBus.meters()[size_t(row.index)];
    if (ASG_Wireless->rowCount() < row.index + 1) ASG_Wireless->setRowCount(row.index + 1);
    const auto texts = wirelessRowTexts(row.index, m);
    const QColor colour = colourOf(wirelessRowColour(m.Cripted));
    for (int c = 0; c < kWirelessColumns; ++c) {
        auto* cell = new QTableWidgetItem(texts[size_t(c)]);
        if (c == 0) cell->setFlags(Qt::NoItemFlags);
        if (c > 0) cell->setBackground(colour);
        if (c == kWirelessColumns - 1) {
            const int image = m.Cripted ? kCriptedImage : kPlainImage;
            cell->setIcon(style()->standardIcon(image == kCriptedImage ? QStyle::SP_MessageBoxCritical : QStyle::SP_DialogApplyButton));
            cell->setData(Qt::UserRole, image);
            cell->setTextAlignment(Qt::AlignCenter);
        }
        // The table owns the item and deletes the one it replaces, so every update can make new
        // cells.
        ASG_Wireless->setItem(row.index, c, cell);
    }
}

void TFScanDecode::ASG_WirelessClickCell(int ARow, int)
{
    if (ARow < 1 || !Slave_List_wMBus.at(ARow - 1)) return;
    // Show_Slave_in_Tree_Wireless only adds a node, so the previous meter's must go first.
    VST_Wireless->clear();
    Show_Slave_in_Tree_Wireless(ARow - 1);
}

void TFScanDecode::Show_Slave_in_Tree_Wireless(int Index)
{
    const TSlave_wMBus* m = Slave_List_wMBus.at(Index);
    if (!m) return;
    // Building the tree is no tick of the user's.
    fillingTree_ = true;
    treeMeter_ = Index;
    auto* node = new QTreeWidgetItem(VST_Wireless, {meterNodeText(*m)});
    // With auto-tristate a tick on the meter is passed down to its records, and the meter's box
    // follows theirs. Each changed record then reaches VST_WirelessChecked by itself.
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    for (const TVariable_MBus& v : m->List_Var)
        addRecordItem(node, v.Real_Wireless_Var ? recordCaption(v) : kIdleFiller, v, v.Enable);
    // Without records the meter's own box shows its tick; with them, whether all, some or none are ticked.
    if (m->List_Var.empty()) node->setCheckState(0, m->Enable ? Qt::Checked : Qt::Unchecked);
    fillingTree_ = false;
}

// Writes a tick back to the window's copy of the meter: the top node sets the meter's Enable, a
// direct child sets that of one record, and deeper items are ignored.
void TFScanDecode::VST_WirelessChecked(QTreeWidgetItem* Node)
{
    TSlave_wMBus* m = Slave_List_wMBus.at(treeMeter_);
    if (fillingTree_ || !m || !Node) return;
    const Qt::CheckState state = Node->checkState(0);
    // A partly ticked meter keeps the Enable it had. The records carry their own ticks.
    if (state == Qt::PartiallyChecked) return;
    if (!Node->parent()) {
        m->Enable = state == Qt::Checked;
        return;
    }
    // The child's position serves as the record's index, so the tree must hold one child per
    // record, in the order of List_Var.
    const int k = Node->parent()->indexOfChild(Node);
    if (!Node->parent()->parent() && k >= 0 && size_t(k) < m->List_Var.size())
        m->List_Var[size_t(k)].Enable = state == Qt::Checked;
}

void TFScanDecode::ASG_WirelessDblClickCell(int ARow, int)
{
    const TSlave_wMBus* m = ARow >= 1 ? Slave_List_wMBus.at(ARow - 1) : nullptr;
    if (!m || !m->Cripted) return;
    // The key dialog opens at the mouse, moved back inside the window where it would pass its edge.
    const QPoint screen = QCursor::pos(), client = mapFromGlobal(screen);
    // In a window 800 wide, a click at x = 700 with a dialog 300 wide gives dx = 200, so the
    // dialog opens at 500. Where it fits, dx is 0.
    const int dx = std::max(0, client.x() + FInsertKeyWireless->width() - width());
    const int dy = std::max(0, client.y() + FInsertKeyWireless->height() - height());
    FInsertKeyWireless->move(screen - QPoint(dx, dy));
    if (!execDialog(*FInsertKeyWireless)) return;
    const crypto::Key key = FInsertKeyWireless->takeKey();
    // Tested after the dialog, since the host may have gone while it was open; the key is then
    // dropped.
    if (!host_) return;
    const int index = ARow - 1;
    // Index and key are captured by value because the call may run after this function has
    // returned. The cast is unchecked and needs host_ to be running the engine that
    // StarScanWireless starts.
    host_->post([index, key](platform::Engine& e) { static_cast<WirelessEngine&>(e).Insert_Wireless_Key(index, key); });
}

void TFScanDecode::SaveXMLWireless(bool Append, int Start_Modbus, int Start_Modbus_node)
{
    // The wireless save writes its own line settings; the window gives only what both saves share.
    const TSaveConfXML in = saveConf(Append, Start_Modbus, Start_Modbus_node);
    // The ticks travel as the Enable flags inside the meters. The message appears only when the
    // save reports success.
    if (Save_XML_Conf_Wireless(Slave_List_wMBus.meters(), in, CB_Opt_Check_BCD_to_Int->isChecked()))
        state_.ui.information(state_.Lang_Strings[1230]);
}

} // namespace mbus
