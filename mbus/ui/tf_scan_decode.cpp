/*
 * Builds the scan window and takes it from scan settings to a saved file. One number, set by
 * Form_Style, picks the view: 1 is the entry form, 2 and 3 are a wired scan running and its
 * result, 4 and 5 the same for wireless. A start builds the settings and hands a link and an
 * engine to startHost; statuses then come back through status(), and endScan turns the outcome
 * into the next view. The wired result lives in Slave_List_MBus and its ticks in the tree, so the
 * two must stay in step until SaveXML reads them.
 */
#include "mbus/ui/tf_scan_decode.h"

#include "common/text.h"
#include "mbus/result_writer.h"
#include "mbus/scan_form.h"
#include "mbus/scan_host.h"
#include "mbus/ui/scan_dialogs.h"
#include "platform/form_behaviour.h"
#include "platform/host_address.h"
#include "platform/serial.h"
#include "state/app_state.h"
#include "tables/pargen_file.h"
#include "widgets/window_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace mbus {

namespace {

constexpr int kClientWidth = 640, kClientHeight = 523, kClientHeightWithMethod = 571;
constexpr int kTitleHeight = 60, kButtonHeight = 44;
constexpr int kButtonWidth = 145, kButtonGap = 8;

// The order counts: index 3 is the default 2400, and the chosen index itself, not the text, goes
// into the saved configuration. The parity index is also cast straight to Parity.
const QStringList kBauds = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"};
const QStringList kParities = {"NONE", "EVEN", "ODD"};
const QColor kFoundColour(0x00, 0x00, 0xFF), kNotFoundColour(0xFF, 0x00, 0x00);

QComboBox* combo(QWidget* parent, const QStringList& items, int current = 0)
{
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

QLineEdit* edit(QWidget* parent, const QString& text, int width)
{
    auto* e = new QLineEdit(text, parent);
    e->resize(width, 21);
    return e;
}

// A line of an address that did not answer: the address in a first column, the verdict beside it.
class ProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Other lines go to the base class. This branch paints the text itself and never calls the
    // base, so the item's own foreground plays no part in it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString line = index.data().toString();
        if (!notFoundLine(line)) return QStyledItemDelegate::paint(painter, option, index);
        const QRect r = option.rect;
        // The cut is the last tab at or before the "[". In a text of "12", a tab and "[x]" the
        // bracket is at 3 and the tab at 2, so the left part is "12" and the right part "[x]".
        const qsizetype cut = line.lastIndexOf(u'\t', line.indexOf(u'['));
        // The painter is shared by all rows of the list; without save and restore the red pen
        // would carry over to the rows drawn next.
        painter->save();
        painter->setPen(kNotFoundColour);
        painter->drawText(QRect(r.left(), r.top(), 70, r.height()), Qt::AlignVCenter, line.left(cut).trimmed());
        painter->drawText(QRect(r.left() + 70, r.top(), r.width() - 71, r.height()), Qt::AlignVCenter,
                          line.mid(cut).trimmed());
        painter->restore();
    }
};

} // namespace

TreeImages::TreeImages(QObject* parent)
    : QStyledItemDelegate(parent),
      images_{QIcon(QStringLiteral(":/scan/meter.png")), QIcon(QStringLiteral(":/scan/record.png")),
              QIcon(QStringLiteral(":/scan/detail.png"))}
{
}

// The level is the number of ancestors: a top node has 0, its child 1, a grandchild 2. It is
// capped at 2 because images_ holds three icons.
const QIcon& TreeImages::imageOf(const QModelIndex& node) const
{
    int level = 0;
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) ++level;
    return images_[std::min(level, 2)];
}

// The base call comes first because it fills the option from the model and would overwrite the
// icon. The tree items carry no icon of their own, so the decoration flag has to be set here for
// one to be drawn. actualSize may shrink the space to the icon but never enlarges it.
void TreeImages::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = imageOf(index);
    option->decorationSize = option->icon.actualSize(option->decorationSize);
}

// The order matters: every panel must exist before layoutPanels moves it, and Set_Lang must fill
// the combo boxes before Move_Object_Type_Form reads their indexes. Form_Style comes last, as it
// shows or hides widgets from all the create steps.
TFScanDecode::TFScanDecode(state::AppState& state, ScanLinks links, QWidget* parent)
    : QDialog(parent), state_(state), links_(links)
{
    qRegisterMetaType<mbus::ScanEvent>();
    qRegisterMetaType<mbus::ScanDone>();
    qRegisterMetaType<mbus::WirelessRow>();
    qRegisterMetaType<mbus::WirelessEnd>();
    setObjectName(QStringLiteral("FScanDecode"));
    widgets::styleWindow(this);
    execDialog = [](QDialog& d) { return d.exec() == QDialog::Accepted; };

    P_Title = new QWidget(this);
    P_Title->setGeometry(0, 0, kClientWidth, kTitleHeight);
    L_SW_Code = widgets::codeTitle(P_Title, {}, 20);
    L_SW_Desc = widgets::placeLabel(P_Title, "L_SW_Desc", 16, 38);
    QFont bold = L_SW_Desc->font();
    bold.setBold(true);
    L_SW_Desc->setFont(bold);
    createMain();
    createResults();
    createWireless();
    createButtons();
    // A view does not own its delegate, so each one gets its tree as parent and is deleted with
    // it. Both trees must have been created by now.
    for (QTreeWidget* tree : {VST, VST_Wireless}) tree->setItemDelegate(new TreeImages(tree));

    T_InScan = new QTimer(this);
    T_InScan->setInterval(1000);
    // Single shot: T_InScanTimer starts it again for as long as the scan runs, so a slow pass
    // cannot pile up ticks.
    T_InScan->setSingleShot(true);
    connect(T_InScan, &QTimer::timeout, this, [this] { T_InScanTimer(); });

    FInsertKeyWireless = new TFInsertKeyWireless(state, this);
    FScanModbusStart = new TFScanModbusStart(state, this);
    FModbusStartAdd_SD = new TFModbusStartAdd_SD(state, this);

    layoutPanels(kClientHeight);
    Set_Lang();
    Move_Object_Type_Form();
    Form_Style(1);
}

// Defined here, where ScanDone is a complete type; the unique_ptr that holds it needs that to
// delete it, and the header itself only forward-declares it.
TFScanDecode::~TFScanDecode() = default;

// Creates the settings controls with their sizes but without positions, which
// Move_Object_Type_Form gives them. The combo boxes left empty here are filled by Set_Lang, or by
// Update_List_of_COM_Port for the ports.
void TFScanDecode::createMain()
{
    P_Main = new QWidget(this);
    P_Main->setGeometry(0, kTitleHeight, kClientWidth, kClientHeight - kTitleHeight - kButtonHeight);
    QWidget* p = P_Main;
    L_ScanBy = new QLabel(p);
    CB_ScanBy = combo(p, {});
    L_ScanMethod = new QLabel(p);
    CB_ScanMethod = combo(p, {});
    L_HardwareType = new QLabel(p);
    CB_HardwareType = combo(p, {});
    L_IP = new QLabel(p);
    E_IP1 = edit(p, QStringLiteral("192"), 57);
    E_IP2 = edit(p, QStringLiteral("168"), 57);
    E_IP3 = edit(p, QStringLiteral("2"), 57);
    E_IP4 = edit(p, QStringLiteral("205"), 57);
    L_IP_Dot1 = new QLabel(QStringLiteral("."), p);
    L_IP_Dot2 = new QLabel(QStringLiteral("."), p);
    L_IP_Dot3 = new QLabel(QStringLiteral("."), p);
    L_ComPort = new QLabel(p);
    CB_ComPort = combo(p, {});
    Btn_COM_List = new QPushButton(QStringLiteral("..."), p);
    Btn_COM_List->setToolTip(QStringLiteral("Update COM Ports List"));
    Btn_COM_List->resize(25, 25);
    L_Port = new QLabel(p);
    E_Port = edit(p, QStringLiteral("502"), 57);
    L_MBus_ParGen = new QLabel(p);
    L_MBus_Baud = new QLabel(p);
    CB_MBus_Baud = combo(p, kBauds, 3);
    L_MBus_Parity = new QLabel(p);
    CB_MBus_Parity = combo(p, kParities, 1);
    L_wMBus_Mode = new QLabel(p);
    CB_wMBus_Mode = combo(p, wirelessModeItems());
    L_wMBus_Radio_Channel = new QLabel(p);
    CB_wMBus_Radio_Channel = combo(p, radioChannelItems());
    CB_wMBus_Radio_Channel->setMaxVisibleItems(int(radioChannelItems().size()));
    L_Option_Scan = new QLabel(p);
    CB_Opt_App_Reset = new QCheckBox(p);
    E_Opt_App_Reset_Byte = edit(p, {}, 57);
    CB_Opt_SND_NKE = new QCheckBox(p);
    L_Opt_Cut_After = new QLabel(p);
    E_Opt_Cut_After = edit(p, QStringLiteral("3"), 57);
    CB_Opt_Use_Fix_C_Field = new QCheckBox(p);
    CB_Opt_Use_Fix_C_Field_Value = combo(p, {QStringLiteral("0x5X"), QStringLiteral("0x7X")});
    CB_Opt_Check_BCD_to_Int = new QCheckBox(p);
    CB_Opt_Enable_Remote_Scan = new QCheckBox(p);
    for (QComboBox* c : {CB_ScanBy, CB_ScanMethod, CB_HardwareType, CB_ComPort, CB_MBus_Baud, CB_MBus_Parity,
                         CB_wMBus_Mode, CB_wMBus_Radio_Channel, CB_Opt_Use_Fix_C_Field_Value})
        c->resize(190, 21);
    // activated is emitted only for a choice made by the user. Code that sets an index, such as
    // Set_Lang or Form_Style, does not trigger a new layout and must ask for one if it needs it.
    for (QComboBox* c : {CB_HardwareType, CB_MBus_Baud, CB_MBus_Parity, CB_ScanBy, CB_ScanMethod})
        connect(c, &QComboBox::activated, this, [this] { CB_HardwareTypeChange(); });
    platform::moveOnDot({E_IP1, E_IP2, E_IP3, E_IP4});
    platform::moveOnDot({E_Opt_App_Reset_Byte});  // takes no "." either
    connect(Btn_COM_List, &QPushButton::clicked, this, [this] { Btn_COM_ListClick(); });
}

// The progress list and the result tree share one panel, and Form_Style shows one of them at a
// time. The panel is 523 - 60 - 44 = 419 high, so h is 355; the list runs from 52 and the tree
// from 32, and both end at 407.
void TFScanDecode::createResults()
{
    P_TreeView = new QWidget(this);
    P_TreeView->setGeometry(P_Main->geometry());
    P_TreeView->setAutoFillBackground(true);
    L_ScanProgress = widgets::placeLabel(P_TreeView, "L_ScanProgress", 16, 8);
    L_Num_Slave = widgets::placeLabel(P_TreeView, "L_Num_Slave", 200, 8);
    L_AvailableDevice = widgets::placeLabel(P_TreeView, "L_AvailableDevice", 16, 32);
    const int w = kClientWidth - 32, h = P_TreeView->height() - 64;
    LB_AvailableDevice = new QListWidget(P_TreeView);
    LB_AvailableDevice->setGeometry(16, 52, w, h);
    LB_AvailableDevice->setItemDelegate(new ProgressDelegate(LB_AvailableDevice));
    VST = new QTreeWidget(P_TreeView);
    VST->setGeometry(16, 32, w, h + 20);
    VST->setColumnCount(1);
    VST->setHeaderHidden(true);
    VST->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// The three panels get the same rectangle, so changing the view is only a matter of visibility and
// stacking. Its height is 419 for the plain window and 571 - 60 - 44 = 467 with the method row.
void TFScanDecode::layoutPanels(int clientHeight)
{
    const QRect body(0, kTitleHeight, kClientWidth, clientHeight - kTitleHeight - kButtonHeight);
    for (QWidget* panel : {P_Main, P_TreeView, P_View_Wireless}) panel->setGeometry(body);
    if (P_Button) P_Button->move(0, clientHeight - kButtonHeight);
    setFixedSize(kClientWidth, clientHeight);
}

void TFScanDecode::createButtons()
{
    P_Button = new QWidget(this);
    P_Button->setGeometry(0, kClientHeight - kButtonHeight, kClientWidth, kButtonHeight);
    // The two arrays run in parallel: entry i of names belongs to the member that entry i of
    // buttons points to. All the buttons start at left 16; Form_Style spreads out the visible
    // ones.
    QPushButton** buttons[] = {&Btn_StartScan, &Btn_StopScan, &Btn_AbortScan, &Btn_NewScan, &Btn_SaveConf, &Btn_SaveConfManual};
    const char* names[] = {"Btn_StartScan", "Btn_StopScan", "Btn_AbortScan", "Btn_NewScan", "Btn_SaveConf", "Btn_SaveConfManual"};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        QPushButton* b = widgets::placeButton(P_Button, names[i], 16, 8, kButtonWidth, 28);
        connect(b, &QPushButton::clicked, this, [this, b] { BtnClick(b); });
        *buttons[i] = b;
    }
}

void TFScanDecode::Set_Lang()
{
    const state::LangStrings& l = state_.Lang_Strings;
    widgets::setTexts(this, l, 1200,
                    {{L_SW_Code, 1201}, {L_SW_Desc, 1202}, {L_ScanBy, 1203}, {L_HardwareType, 1206}, {L_IP, 1209},
                     {L_ComPort, 1210}, {L_MBus_ParGen, 1211}, {L_MBus_Baud, 1212}, {L_MBus_Parity, 1213},
                     {L_Option_Scan, 1214}, {CB_Opt_App_Reset, 1215}, {CB_Opt_SND_NKE, 1216}, {L_Opt_Cut_After, 1217},
                     {L_ScanProgress, 1218}, {L_AvailableDevice, 1220}, {Btn_StartScan, 1221}, {Btn_StopScan, 1222},
                     {Btn_AbortScan, 1223}, {Btn_NewScan, 1224}, {Btn_SaveConf, 1225}, {Btn_SaveConfManual, 1239},
                     {L_ScanMethod, 1231}, {L_wMBus_Mode, 1234}, {L_wMBus_Radio_Channel, 1235}, {L_Port, 1236},
                     {CB_Opt_Use_Fix_C_Field, 1240}, {CB_Opt_Check_BCD_to_Int, 1241}, {CB_Opt_Enable_Remote_Scan, 1242}});
    // The title texts are passed through labelText after setTexts has put them in place, and the
    // labels are resized because they do not follow a new text by themselves.
    for (QLabel* label : {L_SW_Code, L_SW_Desc}) {
        label->setText(labelText(label->text()));
        label->adjustSize();
    }
    // Refilling puts the choice back to the first entry. The order of the entries carries meaning
    // elsewhere: index 1 is the secondary scan in CB_ScanBy, the serial port in CB_HardwareType
    // and wireless in CB_ScanMethod.
    const auto refill = [](QComboBox* c, std::initializer_list<QString> items) {
        c->clear();
        for (const QString& i : items) c->addItem(i);
        c->setCurrentIndex(0);
    };
    refill(CB_ScanBy, {l[1204], l[1205]});
    refill(CB_HardwareType, {l[1207], l[1208]});
    refill(CB_ScanMethod, {l[1232], l[1233]});
}

// The fields must be set before exec, because showing the window runs FormShow, which picks the
// address keys by XML_Code_Dev and the layout by Form_Type. The call returns when the window
// closes.
void TFScanDecode::showScan(int xmlCodeDev, const QString& fileNameMBus, int formType)
{
    XML_Code_Dev = xmlCodeDev;
    FileName_MBus = fileNameMBus;
    Form_Type = formType;
    exec();
}

void TFScanDecode::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

// Prepares the window each time it is shown: layout, port list, gateway address from the parameter
// file, then the entry view whatever view was left last time. The same window object serves many
// showings, so what is not set here keeps its earlier value.
void TFScanDecode::FormShow()
{
    // Neither the project's addresses nor its M_Bus.xml are read from a set it could not complete.
    products::ProjectRead read = state_.settled();
    if (!read) {
        // closed_ stays true on this path, as nothing has been set up for a scan.
        platform::rejectWhenShown(this);
        return;
    }
    const tables::ParGenFile parGen = tables::ParGenFile::load(state_.files.FileName_ParGen);
    read.done();
    // From here on T_InScanTimer may start its timer again while a scan runs.
    closed_ = false;
    Move_Object_Type_Form();
    Update_List_of_COM_Port();
    // A file that cannot be parsed is reported; the edits keep their texts.
    if (parGen.failed())
        state_.ui.error(QStringLiteral("%1: %2").arg(state_.files.FileName_ParGen, parGen.result.message));
    // Edit i takes the value of key i, so ipKeys must give the octets from left to right and no
    // more than four of them. A key absent from the file leaves its edit as it was.
    QLineEdit* edits[] = {E_IP1, E_IP2, E_IP3, E_IP4};
    const auto keys = ipKeys(XML_Code_Dev);
    for (size_t i = 0; i < keys.size(); ++i)
        if (const auto text = parGen.text(keys[i])) edits[i]->setText(*text);
    Form_Style(1);
}

// accept and reject both end in done, so the scan is wound up whichever way the window is closed.
void TFScanDecode::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// With the timer stopped, the end of an aborted scan arrives through the host's workerFinished
// signal alone. dropResult_ stays set until the next startHost, so endScan knows to keep nothing
// even if the window has been shown again meanwhile.
void TFScanDecode::FormClose()
{
    // The scan is aborted, not dropped: its end steps still take the gateway out of analyzer mode
    // and close the port, in the engine's thread; what it found is not kept.
    closed_ = true;
    T_InScan->stop();
    if (!scanRunning()) return;
    dropResult_ = true;
    host_->requestAbort();
}

void TFScanDecode::CB_HardwareTypeChange()
{
    Move_Object_Type_Form();
}

// The form type is tested as well because CB_ScanMethod keeps its index while its row is hidden; a
// leftover 1 must not turn another form type into a wireless one.
bool TFScanDecode::wirelessSelected() const
{
    return Form_Type == 1 && CB_ScanMethod->currentIndex() == 1;
}

// Shows the controls that fit the form type, method and hardware, then places them from a few
// computed row positions. It must run again whenever one of these inputs changes, since nothing
// else moves the rows. Hidden controls of the chosen tables are moved too, which does no harm.
void TFScanDecode::Move_Object_Type_Form()
{
    struct Place {
        QWidget* w;
        int left, top;
    };
    const auto show = [](std::initializer_list<QWidget*> widgets, bool visible) {
        for (QWidget* w : widgets) w->setVisible(visible);
    };
    const bool methodRow = Form_Type == 1, wireless = wirelessSelected();
    const bool serial = CB_HardwareType->currentIndex() == 1;
    layoutPanels(methodRow ? kClientHeightWithMethod : kClientHeight);
    // Y: the hardware row; N: the last row of the address; the line and option rows hang below N.
    const int y = !methodRow || wireless ? 43 : 75;
    // Only wireless over the network has a port to type; a wired scan takes its port from links_.
    // The extra row pushes all that follows down by 24.
    const bool portRow = wireless && !serial;
    const int n = portRow ? y + 48 : y + 24;
    const int line = n + 32;
    show({L_ScanMethod, CB_ScanMethod}, methodRow);
    show({L_ScanBy, CB_ScanBy}, !wireless);
    show({L_IP, E_IP1, E_IP2, E_IP3, E_IP4, L_IP_Dot1, L_IP_Dot2, L_IP_Dot3}, !serial);
    show({L_ComPort, CB_ComPort, Btn_COM_List}, serial);
    show({L_Port, E_Port}, portRow);
    show({L_wMBus_Mode, CB_wMBus_Mode, L_wMBus_Radio_Channel, CB_wMBus_Radio_Channel}, wireless);
    show({L_MBus_Baud, CB_MBus_Baud, L_MBus_Parity, CB_MBus_Parity, CB_Opt_App_Reset, E_Opt_App_Reset_Byte, CB_Opt_SND_NKE,
          L_Opt_Cut_After, E_Opt_Cut_After, CB_Opt_Use_Fix_C_Field, CB_Opt_Use_Fix_C_Field_Value},
         !wireless);
    // With a port row, codes 12 and 15 are held at port 10001, while 18 is given it but may be
    // edited. In the other cases the text is left alone and the edit enabled.
    if (portRow && (XML_Code_Dev == 12 || XML_Code_Dev == 15 || XML_Code_Dev == 18)) {
        E_Port->setText(QStringLiteral("10001"));
        E_Port->setEnabled(XML_Code_Dev == 18);
    } else {
        E_Port->setEnabled(true);
    }
    // Labels sit 3 below the top of their edits so that the texts line up. The address and the
    // serial port use the same row, as only one of the two is visible.
    const std::vector<Place> common = {
        {L_ScanMethod, 16, 11},
        {CB_ScanMethod, 176, 8},
        {L_ScanBy, 16, y - 32},
        {CB_ScanBy, 176, y - 35},
        {L_HardwareType, 16, y},
        {CB_HardwareType, 176, y - 3},
        {L_IP, 32, y + 24},
        {E_IP1, 176, y + 21},
        {E_IP2, 242, y + 21},
        {E_IP3, 308, y + 21},
        {E_IP4, 374, y + 21},
        {L_IP_Dot1, 237, y + 24},
        {L_IP_Dot2, 303, y + 24},
        {L_IP_Dot3, 369, y + 24},
        {L_ComPort, 32, y + 24},
        {CB_ComPort, 176, y + 21},
        {Btn_COM_List, 176 + CB_ComPort->width() + 6, y + 18},
        {L_Port, 32, y + 48},
        {E_Port, 176, y + 45},
        {L_MBus_ParGen, 16, line},
    };
    // L_Option_Scan and the last two check boxes appear in this table and in the wired one,
    // because both modes show them but at different heights. Only the table of the current mode is
    // applied.
    const std::vector<Place> wirelessRows = {
        {L_wMBus_Mode, 32, n + 64},
        {CB_wMBus_Mode, 176, n + 61},
        {L_wMBus_Radio_Channel, 32, n + 88},
        {CB_wMBus_Radio_Channel, 176, n + 85},
        {L_Option_Scan, 16, n + 120},
        {CB_Opt_Check_BCD_to_Int, 32, n + 144},
        {CB_Opt_Enable_Remote_Scan, 32, n + 168},
    };
    const std::vector<Place> wiredRows = {
        {L_MBus_Baud, 32, line + 24},
        {CB_MBus_Baud, 176, line + 21},
        {L_MBus_Parity, 32, line + 48},
        {CB_MBus_Parity, 176, line + 45},
        {L_Option_Scan, 16, line + 80},
        {CB_Opt_App_Reset, 32, line + 104},
        {E_Opt_App_Reset_Byte, 308, line + 101},
        {CB_Opt_SND_NKE, 32, line + 128},
        {L_Opt_Cut_After, 32, line + 152},
        {E_Opt_Cut_After, 176, line + 149},
        {CB_Opt_Use_Fix_C_Field, 32, line + 176},
        {CB_Opt_Use_Fix_C_Field_Value, 176, line + 173},
        {CB_Opt_Check_BCD_to_Int, 32, line + 200},
        {CB_Opt_Enable_Remote_Scan, 32, line + 224},
    };
    for (const auto* rows : {&common, wireless ? &wirelessRows : &wiredRows})
        for (const Place& p : *rows) p.w->move(p.left, p.top);
    // A check box does not grow with its text, so its size is taken again here after a change of
    // language.
    for (QCheckBox* c : {CB_Opt_App_Reset, CB_Opt_SND_NKE, CB_Opt_Use_Fix_C_Field, CB_Opt_Check_BCD_to_Int,
                         CB_Opt_Enable_Remote_Scan})
        c->adjustSize();
}

// Switches the whole window to one view and records it in formStyle_. It does not start, stop or
// clear anything; the callers do that around it.
void TFScanDecode::Form_Style(int Index)
{
    // The gateway is always reached over the network in this configuration.
    CB_HardwareType->setEnabled(false);
    CB_HardwareType->setCurrentIndex(0);
    formStyle_ = Index;
    // For views 2 and 3 the settings panel stays visible underneath, which is why the panel above
    // it has to be raised.
    const bool wired = Index <= 3, result = Index == 3 || Index == 5;
    P_Main->setVisible(Index <= 3);
    P_TreeView->setVisible(Index == 2 || Index == 3);
    P_View_Wireless->setVisible(Index >= 4);
    if (Index == 2 || Index == 3) P_TreeView->raise();
    if (Index >= 4) P_View_Wireless->raise();
    if (Index == 2 || Index == 3) {
        L_ScanProgress->setText(state_.Lang_Strings[Index == 2 ? 1218 : 1219]);
        L_ScanProgress->adjustSize();
        L_ScanProgress->show();
        L_Num_Slave->setVisible(result);
        L_AvailableDevice->setVisible(!result);
        LB_AvailableDevice->setVisible(!result);
        VST->setVisible(result);
    }
    // The second save button needs both a result and a code that allows it. The wired rule comes
    // from hidesNodeAddressSave; the wireless one excludes code 15 only.
    const bool noNodeSave = wired ? hidesNodeAddressSave(XML_Code_Dev) : XML_Code_Dev == 15;
    const std::pair<QPushButton*, bool> shown[] = {
        {Btn_StartScan, Index == 1},
        {Btn_StopScan, Index == 2 || Index == 4},
        {Btn_AbortScan, Index == 2 || Index == 4},
        {Btn_NewScan, result},
        {Btn_SaveConf, result},
        {Btn_SaveConfManual, result && !noNodeSave},
    };
    // Visible buttons are packed from the left in the order of the table, each 145 + 8 further on.
    // In a result view they stand at 16, 169 and 322; a hidden one leaves no gap.
    int left = 16;
    for (const auto& [b, visible] : shown) {
        b->setVisible(visible);
        if (!visible) continue;
        b->move(left, b->y());
        left += kButtonWidth + kButtonGap;
    }
}

// With no ports found the box stays empty and its current text is an empty string.
void TFScanDecode::Update_List_of_COM_Port()
{
    CB_ComPort->clear();
    CB_ComPort->addItems(platform::List_COM_Ports());
    if (CB_ComPort->count() > 0) CB_ComPort->setCurrentIndex(0);
}

// The one entry point of the six buttons: it finds the action by the sender and runs it through
// platform::guarded with the window's message interface. A sender not in the table does nothing.
void TFScanDecode::BtnClick(QObject* Sender)
{
    const std::pair<QObject*, std::function<void()>> actions[] = {
        {Btn_StartScan, [this] { Select_Scan(); }},
        {Btn_StopScan, [this] { StopScan(); }},
        {Btn_AbortScan, [this] { AbortScan(); }},
        {Btn_NewScan, [this] { NewScan(); }},
        {Btn_SaveConf, [this] { Select_SaveXML(0); }},
        {Btn_SaveConfManual, [this] { Select_SaveXML(1); }},
    };
    for (const auto& [button, action] : actions)
        if (button == Sender) return platform::guarded(state_.ui, action);
}

void TFScanDecode::Select_Scan()
{
    if (wirelessSelected()) StarScanWireless();
    else StartScan();
}

// A host can exist and yet have finished, while it waits for endScan to collect it. So there are
// three states: no host, a running one, and a finished one not yet collected; only the second
// counts here.
bool TFScanDecode::scanRunning() const
{
    return host_ && !host_->finished();
}

void TFScanDecode::StartScan()
{
    const state::LangStrings& l = state_.Lang_Strings;
    // This also holds off a new scan when the window was closed and opened again before the
    // aborted one had ended.
    if (scanRunning()) return state_.ui.error(l[1226]);
    Cancel_Device_List();
    // The text is checked before anything is started, because the value is dereferenced further
    // down; text that gives no byte ends the start with a message.
    const auto reset = resetByte(CB_Opt_App_Reset->isChecked(), E_Opt_App_Reset_Byte->text());
    if (!reset) return state_.ui.error(l[1243]);

    ScanSettings s;
    s.type = CB_ScanBy->currentIndex() == 1 ? ScanType::Secondary : ScanType::Primary;
    s.serial = CB_HardwareType->currentIndex() == 1;
    const QString ip = gatewayAddress();
    s.peer = s.serial ? platform::Endpoint::serial(CB_ComPort->currentText()) : platform::Endpoint::udp(ip, links_.gatewayPort);
    s.baudrate = uint32_t(common::strToIntDef(CB_MBus_Baud->currentText(), 2400));
    // An empty choice has index -1, which would be no valid Parity; it is raised to 0, the NONE
    // entry.
    s.parity = Parity(std::max(0, CB_MBus_Parity->currentIndex()));
    s.appReset = CB_Opt_App_Reset->isChecked();
    s.appResetByte = *reset;
    s.sndNke = CB_Opt_SND_NKE->isChecked();
    s.cutAfter = common::strToIntDef(E_Opt_Cut_After->text(), 3);
    // The box decides whether the field is fixed at all, and the combo box which value it takes:
    // index 1 is "0x7X", anything else counts as "0x5X".
    s.fixedC = !CB_Opt_Use_Fix_C_Field->isChecked() ? FixedC::None
               : CB_Opt_Use_Fix_C_Field_Value->currentIndex() == 1 ? FixedC::C7X
                                                                    : FixedC::C5X;
    s.remote = CB_Opt_Enable_Remote_Scan->isChecked();
    s.timeScalePercent = links_.timeScalePercent;
    s.timeoutScalePercent = links_.timeoutScalePercent;

    LB_AvailableDevice->clear();
    LB_AvailableDevice->show();
    // Each scan gets a fresh control shared by the link, the engine and this window, so a stop
    // request or line error of the last scan cannot reach the new one. done_ is emptied for the
    // same reason: endScan reads a null as a scan without a result.
    control_ = std::make_shared<ScanControl>();
    done_.reset();
    wirelessScan_ = false;
    startHost(scanLink(s, control_), scanEngine(s, control_));
    Form_Style(2);
}

QString TFScanDecode::gatewayAddress() const
{
    // Read in decimal as every address is; answers are told by the sender's address text, which has no
    // leading zeros: "002" is sent as "2".
    QStringList octets;
    for (const QLineEdit* e : {E_IP1, E_IP2, E_IP3, E_IP4}) octets << e->text();
    const QString typed = octets.join(u'.');
    // Octets that do not form an address go on exactly as typed, so a bad entry is not replaced by
    // some other address here.
    return platform::dottedIpv4(typed).value_or(typed);
}

// Takes any link and engine, so it holds only what does not depend on the kind of scan. The flags
// are cleared before the host exists, and the signals are connected before start so that no early
// status or open failure is missed.
void TFScanDecode::startHost(platform::LinkFactory link, platform::EngineFactory engine)
{
    openFailed_ = dropResult_ = false;
    host_ = std::make_unique<platform::EngineHost>(std::move(link), std::move(engine));
    connect(host_.get(), &platform::EngineHost::status, this, [this](const QVariant& v) { status(v); });
    connect(host_.get(), &platform::EngineHost::openFailed, this, [this] { openFailed_ = true; });
    // The end is looked for both here and by the timer. Whichever comes first collects the host;
    // the other then finds none and does nothing.
    connect(host_.get(), &platform::EngineHost::workerFinished, this, [this] { T_InScanTimer(); });
    host_->start();
    T_InScan->start();
}

// Sorts the host's values by their type. Progress is shown at once unless the result is to be
// dropped, while the closing values are only stored: endScan acts on them once the host has
// finished.
void TFScanDecode::status(const QVariant& s)
{
    if (s.canConvert<ScanEvent>()) {
        if (!dropResult_) Update_Slave_List(s.value<ScanEvent>());
    } else if (s.canConvert<ScanDone>()) {
        done_ = std::make_unique<ScanDone>(s.value<ScanDone>());
    } else if (s.canConvert<WirelessRow>()) {
        UpdateListWirelessSlave(s.value<WirelessRow>());
    } else if (s.canConvert<WirelessEnd>()) {
        wirelessEnd_ = s.value<WirelessEnd>();
    }
}

void TFScanDecode::Update_Slave_List(const ScanEvent& e)
{
    const state::LangStrings& l = state_.Lang_Strings;
    // Not every event yields a line; those without one change nothing in the list.
    const auto line = progressLine(e, l[1227], l[1228]);
    if (!line) return;
    auto* item = new QListWidgetItem(*line, LB_AvailableDevice);
    // The same test picks the two-column drawing in ProgressDelegate, so the colour and the layout
    // of a line cannot disagree.
    item->setForeground(notFoundLine(*line) ? kNotFoundColour : kFoundColour);
    LB_AvailableDevice->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// Reached from the timer and from the host's end signal. While the scan runs it only starts the
// timer again, and not even that once the window is closed.
void TFScanDecode::T_InScanTimer()
{
    T_InScan->stop();
    if (scanRunning()) {
        if (!closed_) T_InScan->start();
        return;
    }
    if (!host_) return;
    endScan();
}

// Needs a host that has finished. It lets go of the host first, so scanRunning is false for all
// that follows, then picks the next view: the result if there is one, otherwise the entry form.
void TFScanDecode::endScan()
{
    // The host is dropped outside its own signal.
    host_.release()->deleteLater();
    if (wirelessScan_) {
        // These messages are given before dropResult_ is looked at, so they appear for a closed
        // window too; the wired branch below checks it first and stays silent.
        if (openFailed_) state_.ui.error(bindFailureText(wirelessPort_));
        else if (wirelessEnd_ && wirelessEnd_->result == 2) state_.ui.error(state_.Lang_Strings[1229]);
        if (dropResult_) return;
        return Form_Style(openFailed_ || !wirelessEnd_ || wirelessEnd_->result == 2 ? 1 : 5);
    }
    // Moved out before any return, so a result that is dropped does not linger in done_.
    const std::unique_ptr<ScanDone> done = std::move(done_);
    // Closed during the scan: nothing to show or keep, whatever the window shows by now.
    if (dropResult_) return;
    if (openFailed_) {
        state_.ui.error(control_->serialError());
        return Form_Style(1);
    }
    // A line that failed while the scan ran: its error, then what the scan got.
    if (const QString lineError = control_->serialError(); !lineError.isEmpty()) state_.ui.error(lineError);
    // A host that ended without sending a ScanDone has nothing to show, so the settings come back.
    // A result of 2 does the same with a message; other results go on to the tree.
    if (!done) return Form_Style(1);
    if (done->result == 2) {
        state_.ui.error(state_.Lang_Strings[1229]);
        return Form_Style(1);
    }
    // A stopped or aborted scan keeps the slaves it has read.
    Slave_List_MBus = done->slaves;
    Form_Style(3);
    Show_Slave_in_Tree();
}

void TFScanDecode::StopScan()
{
    // The listener has no address to finish: it ends at its next step, as on an abort.
    if (!scanRunning()) return;
    // A wired stop only sets the flag in the shared control and leaves the engine to end in its
    // own way, whereas AbortScan goes through the host.
    if (wirelessScan_) host_->requestAbort();
    else control_->stop = true;
}

void TFScanDecode::AbortScan()
{
    if (scanRunning()) host_->requestAbort();
}

// Goes back to the entry form with the wired result emptied; the settings keep what was entered.
void TFScanDecode::NewScan()
{
    Cancel_Device_List();
    Form_Style(1);
}

// The list and the tree are emptied together because takeTreeChecks matches them by position.
void TFScanDecode::Cancel_Device_List()
{
    Slave_List_MBus.clear();
    VST->clear();
}

// Nodes are added in the order of Slave_List_MBus and records in the order of List_Var.
// takeTreeChecks relies on that order, so the tree must not be sorted or filtered.
void TFScanDecode::Show_Slave_in_Tree()
{
    VST->clear();
    L_Num_Slave->setText(QString::number(Slave_List_MBus.size()));
    L_Num_Slave->adjustSize();
    for (const TSlave_MBus& s : Slave_List_MBus) {
        auto* node = new QTreeWidgetItem(VST, {slaveCaption(s)});
        // Ticking a slave ticks its records; its box shows whether all, some or none are ticked.
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        // This matters for a slave without records: its box shows its own state, while with
        // records the box is worked out from theirs.
        node->setCheckState(0, Qt::Checked);
        for (const TVariable_MBus& v : s.List_Var) addRecordItem(node, recordCaption(v), v, true);
    }
}

void TFScanDecode::addRecordItem(QTreeWidgetItem* node, const QString& caption, const TVariable_MBus& v, bool ticked)
{
    auto* record = new QTreeWidgetItem(node, {caption});
    record->setFlags(record->flags() | Qt::ItemIsUserCheckable);
    record->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    // The details get no check state, so no box is drawn beside them.
    for (const QString& detail : recordDetails(v)) new QTreeWidgetItem(record, {detail});
}

// Copies the ticks back into the list before a save. With two of three records ticked the slave's
// box is partly checked, so its Enable is false while two records have theirs true. The double
// bounds stop at the shorter side if tree and list differ in length.
void TFScanDecode::takeTreeChecks()
{
    // Only a slave ticked whole is enabled; one with some records ticked keeps them, disabled.
    for (int i = 0; i < VST->topLevelItemCount() && i < int(Slave_List_MBus.size()); ++i) {
        const QTreeWidgetItem* node = VST->topLevelItem(i);
        TSlave_MBus& s = Slave_List_MBus[size_t(i)];
        s.Enable = node->checkState(0) == Qt::Checked;
        for (int j = 0; j < node->childCount() && j < int(s.List_Var.size()); ++j)
            s.List_Var[size_t(j)].Enable = node->child(j)->checkState(0) == Qt::Checked;
    }
}

// Collects the answers a save needs and then hands over to the wired or wireless save. Type 0
// comes from Btn_SaveConf and type 1 from Btn_SaveConfManual. Cancelling any of the questions
// returns before anything is written.
void TFScanDecode::Select_SaveXML(int Type_SaveXML)
{
    const state::LangStrings& l = state_.Lang_Strings;
    bool append = false;
    int startModbus = 1;
    // Without an existing file there is nothing to ask: append stays false and a new file is made.
    if (QFileInfo::exists(FileName_MBus)) {
        switch (state_.ui.yesNoCancel(l[1237])) {
        case platform::Answer::Yes: append = true; break;
        case platform::Answer::No: break;  // a new file
        default: return;
        }
    }
    // Type 1 asks for a start register per device, whether the file is new or extended. The grid
    // is filled just before the dialog opens.
    if (Type_SaveXML == 1 && asksStartRegisters(XML_Code_Dev)) {
        Carica_Dati_Modbus_Start_Add();
        if (!execDialog(*FModbusStartAdd_SD)) return;
    }
    // Type 0 asks for one start register, and only when appending; a new file keeps the default of
    // 1.
    if (Type_SaveXML == 0 && append && asksStartRegisters(XML_Code_Dev)) {
        if (!execDialog(*FScanModbusStart)) return;
        startModbus = FScanModbusStart->StartModAdd;
    }
    // The save type is passed on as Start_Modbus_node and ends up in StartModnode of the
    // configuration.
    if (wirelessSelected()) SaveXMLWireless(append, startModbus, Type_SaveXML);
    else SaveXML(append, startModbus, Type_SaveXML);
}

// Gives the dialog one row per device in list order, named by its address, with register 1 as the
// default. setItem replaces the old cells, so registers typed for an earlier save are not kept.
void TFScanDecode::Carica_Dati_Modbus_Start_Add()
{
    QStringList names;
    if (wirelessSelected()) {
        for (const TSlave_wMBus& m : Slave_List_wMBus.meters()) names << QString::number(m.ALA_Address);
    } else {
        for (const TSlave_MBus& s : Slave_List_MBus)
            names << QStringLiteral("%1 - %2").arg(s.Primary_Addresss).arg(s.Secondary_Addresss());
    }
    QTableWidget* grid = FModbusStartAdd_SD->sga;
    grid->setRowCount(int(names.size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(names[r]));
        grid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("1")));
    }
}

// What both saves take from the window; the line settings are the wired save's.
TSaveConfXML TFScanDecode::saveConf(bool Append, int Start_Modbus, int Start_Modbus_node) const
{
    TSaveConfXML in;
    in.Append = Append;
    in.XML_Code_Dev = XML_Code_Dev;
    in.Mod_Start = Start_Modbus;
    in.Node_ID_Type = CB_ScanBy->currentIndex();
    in.StartModnode = Start_Modbus_node;
    // A text that is not a number counts as register 1. The dialog object lives as long as the
    // window, so its values are read here even when this save did not open it.
    for (const QString& a : FModbusStartAdd_SD->startAddresses()) in.SMN_Array.push_back(common::strToIntDef(a, 1));
    in.En_NodeState = FModbusStartAdd_SD->CB_En_NodeState->isChecked();
    in.En_IdeNum = FModbusStartAdd_SD->CB_En_IndNum->isChecked();
    in.File_Name = FileName_MBus;
    return in;
}

void TFScanDecode::SaveXML(bool Append, int Start_Modbus, int Start_Modbus_node)
{
    // The ticks exist only in the tree until this call, so it has to come before the list is
    // handed to the save.
    takeTreeChecks();
    TSaveConfXML in = saveConf(Append, Start_Modbus, Start_Modbus_node);
    // The settings are read from the controls now, as indexes: 2400 is saved as 3 and EVEN as 1.
    in.Index_Baud = CB_MBus_Baud->currentIndex();
    in.Index_Par = CB_MBus_Parity->currentIndex();
    in.SND_NKE = CB_Opt_SND_NKE->isChecked() ? 1 : 0;
    in.Reset_App = CB_Opt_App_Reset->isChecked() ? 1 : 0;
    // The same fallback of 3 as in StartScan, so an unreadable text gives the same value in the
    // scan and in the file.
    in.Cut_After = common::strToIntDef(E_Opt_Cut_After->text(), 3);
    // The message is shown only when the save returns true.
    if (Save_XML_Conf_Wired(Slave_List_MBus, in, CB_Opt_Check_BCD_to_Int->isChecked()))
        state_.ui.information(state_.Lang_Strings[1230]);
}

} // namespace mbus
