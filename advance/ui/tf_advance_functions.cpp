/*
 * Runs a dialog that talks to the converter over UDP without waiting: a button sends one datagram,
 * and the answer arrives later through the receive callback. Each showing reads the address and
 * poll descriptions from the project, opens a socket and fills the grids; closing the dialog
 * closes the sockets. send() records in Last_CMD which read is pending and in device_ where it
 * went, and IdUDPS1UDPRead uses both to decide whether a datagram is taken and what it updates.
 * The grids hold the poll states as text, which the write and copy buttons read back.
 */
#include "advance/ui/tf_advance_functions.h"

#include "common/text.h"
#include "platform/form_behaviour.h"
#include "platform/host_address.h"
#include "state/app_state.h"
#include "widgets/fixed_cells.h"
#include "widgets/window_style.h"

#include <QComboBox>
#include <cerrno>
#include <exception>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace advance {

namespace {
// These positions must agree with the column widths in createTabs and the header order in
// Set_Lang.
enum AcgColumn { ACG_N, ACG_Read, ACG_Write, ACG_Description };
enum Acg2Column { ACG2_N, ACG2_Errors, ACG2_Description };
// Status words of the grids: fixed, not message-table texts.
const QString kEnable = QStringLiteral("Enable");
// The cell text is the state itself: Btn_Write_StatusClick and Btn_CopyClick compare cells with
// these two constants.
const QString kDisable = QStringLiteral("Disable");
// Tells send() to leave Last_CMD alone, so a write does not stop a late answer to the preceding
// read from being taken. It differs from -1, which stands for no command since the window was
// shown.
constexpr int kNoCommandChange = -2;

// The reasons the reports name, in the words the socket library of earlier versions used.
QString bindErrorText(int error)
{
    switch (error) {
    case EADDRINUSE: return QStringLiteral("The bound address is already in use");
    case EACCES: return QStringLiteral("The address is protected");
    case EADDRNOTAVAIL: return QStringLiteral("The address is not available");
    case EINVAL: return QStringLiteral("Operation on socket is not supported");
    default: return QStringLiteral("Unknown error");
    }
}

// Codes without a case of their own share the general text, so the report after a failed send is
// never blank.
QString sendErrorText(int error)
{
    switch (error) {
    case EMSGSIZE: return QStringLiteral("Datagram was too large to send");
    case ECONNRESET: return QStringLiteral("Remote host closed");
    case ENETUNREACH: return QStringLiteral("Network unreachable");
    case EHOSTUNREACH: return QStringLiteral("Host unreachable");
    default: return QStringLiteral("Unable to send a message");
    }
}

QLineEdit* edit(QWidget* parent, const char* name, int left, int top, int width, const QString& text = {})
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(left, top, width, 22);
    return e;
}

// The box starts empty; Set_Lang adds its two entries, because their texts depend on the language.
QComboBox* combo(QWidget* parent, const char* name, int left, int top)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(left, top, 120, 22);
    return c;
}
} // namespace

// No port is opened here. That waits for FormShow, so a dialog that has been built but not shown
// does not occupy the local port.
TFAdvanceFunctions::TFAdvanceFunctions(state::AppState& state, Ports ports, QWidget* parent)
    : QDialog(parent), IdUDPS1({ports.local}, platform::UdpTransport::SendFrom::FirstLocalPort), state_(state), ports_(ports)
{
    setObjectName(QStringLiteral("FAdvanceFunctions"));
    widgets::styleWindow(this);
    L_SW_Code = widgets::codeTitle(this, state_.SW_Code, 24);
    L_SW_Desc = widgets::placeLabel(this, "L_SW_Desc", 16, 46);
    L_IP_Address = widgets::placeLabel(this, "L_IP_Address", 16, 80);
    E_IP_Address = edit(this, "E_IP_Address", 110, 77, 140);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 108, 619, 312);
    createTabs();
    Btn_Exit = widgets::placeButton(this, "Btn_Exit", 537, 429, 90, 28);
    connect(Btn_Exit, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(635, 465);
    // Must follow createTabs, since it writes to the grids, boxes and buttons made there.
    Set_Lang();
}

QTableView* TFAdvanceFunctions::addGrid(QWidget* tab, TextGrid* grid, std::initializer_list<int> widths)
{
    auto* view = new widgets::FixedCellView<QTableView>(tab);
    // The model has to be set before the widths: without one the view has no columns to resize.
    // The view does not take ownership; the grid is a child of the dialog.
    view->setModel(grid);
    view->setGeometry(8, 44, 597, 232);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    int c = 0;
    for (int w : widths) view->setColumnWidth(c++, w);
    return view;
}

void TFAdvanceFunctions::createTabs()
{
    // The pages are added in the order of the title slots in Set_Lang, where page i takes slot 817
    // + i.
    QWidget* b0 = widgets::addTabPage(PageControl1, "TS_B0B1");
    Btn_Read_Status = widgets::placeButton(b0, "Btn_Read_Status", 8, 8, 120, 28);
    Btn_Write_Status = widgets::placeButton(b0, "Btn_Write_Status", 136, 8, 120, 28);
    Btn_Copy = widgets::placeButton(b0, "Btn_Copy", 264, 8, 120, 28);
    // Both grids have kPolls rows, the same limit the reply readers apply, so each poll they
    // return has a row.
    ACG = new TextGrid(kPolls, 4, this);
    addGrid(b0, ACG, {40, 85, 85, 390});

    QWidget* b2 = widgets::addTabPage(PageControl1, "TS_B2");
    Btn_Read_Errors = widgets::placeButton(b2, "Btn_Read_Errors", 8, 8, 120, 28);
    ACG2 = new TextGrid(kPolls, 3, this);
    addGrid(b2, ACG2, {40, 85, 475});

    QWidget* b3 = widgets::addTabPage(PageControl1, "TS_B3B4");
    L_RS_TransparentMode = widgets::placeLabel(b3, "L_RS_TransparentMode", 12, 16);
    Btn_Read_Status_Transparent_Mode = widgets::placeButton(b3, "Btn_Read_Status_Transparent_Mode", 12, 40, 120, 28);
    L_Status_TransparenMode = widgets::placeLabel(b3, "L_Status_TransparenMode", 148, 46);
    L_Status_TransparenMode->setText(QStringLiteral("--"));
    L_WS_TransparentMode = widgets::placeLabel(b3, "L_WS_TransparentMode", 12, 96);
    CB_WS_TransparentMode = combo(b3, "CB_WS_TransparentMode", 12, 120);
    Btn_Write_Status_Transparent_Mode = widgets::placeButton(b3, "Btn_Write_Status_Transparent_Mode", 148, 117, 120, 28);

    QWidget* b5 = widgets::addTabPage(PageControl1, "TS_B5B6");
    L_Title_B5 = widgets::placeLabel(b5, "L_Title_B5", 12, 12);
    L_B5_IDDlave = widgets::placeLabel(b5, "L_B5_IDDlave", 12, 40);
    E_B5_IDSlave = edit(b5, "E_B5_IDSlave", 110, 37, 60, QStringLiteral("1"));
    CB_B5_EnableDisable = combo(b5, "CB_B5_EnableDisable", 180, 37);
    Btn_B5_Write = widgets::placeButton(b5, "Btn_B5_Write", 310, 34, 120, 28);
    L_Title_B6 = widgets::placeLabel(b5, "L_Title_B6", 12, 100);
    L_B6_NumPoll = widgets::placeLabel(b5, "L_B6_NumPoll", 12, 128);
    E_B6_NumPoll = edit(b5, "E_B6_NumPoll", 110, 125, 60, QStringLiteral("1"));
    CB_B6_EnableDisable = combo(b5, "CB_B6_EnableDisable", 180, 125);
    Btn_B6_Write = widgets::placeButton(b5, "Btn_B6_Write", 310, 122, 120, 28);

    const std::pair<QPushButton*, void (TFAdvanceFunctions::*)()> handlers[] = {
        {Btn_Read_Status, &TFAdvanceFunctions::Btn_Read_StatusClick},
        {Btn_Write_Status, &TFAdvanceFunctions::Btn_Write_StatusClick},
        {Btn_Copy, &TFAdvanceFunctions::Btn_CopyClick},
        {Btn_Read_Errors, &TFAdvanceFunctions::Btn_Read_ErrorsClick},
        {Btn_Read_Status_Transparent_Mode, &TFAdvanceFunctions::Btn_Read_Status_Transparent_ModeClick},
        {Btn_Write_Status_Transparent_Mode, &TFAdvanceFunctions::Btn_Write_Status_Transparent_ModeClick},
        {Btn_B5_Write, &TFAdvanceFunctions::Btn_B5_WriteClick},
        {Btn_B6_Write, &TFAdvanceFunctions::Btn_B6_WriteClick},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, [this, h = handler] { platform::guarded(state_.ui, [&] { (this->*h)(); }); });
}

void TFAdvanceFunctions::Set_Lang()
{
    const state::LangStrings& t = state_.Lang_Strings;
    widgets::setTexts(this, t, 814,
             {{L_SW_Desc, 815}, {L_IP_Address, 816}, {Btn_Read_Status, 821}, {Btn_Write_Status, 822}, {Btn_Copy, 823},
              {Btn_Read_Errors, 828}, {L_RS_TransparentMode, 832}, {Btn_Read_Status_Transparent_Mode, 833},
              {L_WS_TransparentMode, 834}, {Btn_Write_Status_Transparent_Mode, 835}, {L_Title_B5, 838},
              {L_B5_IDDlave, 839}, {Btn_B5_Write, 842}, {L_Title_B6, 843}, {L_B6_NumPoll, 844}, {Btn_B6_Write, 847},
              {Btn_Exit, 848}});
    // Slots 817 to 820, one for each page.
    for (int i = 0; i < 4; ++i) PageControl1->setTabText(i, t[817 + i]);
    ACG->setHeaders({t[824], t[825], t[826], t[827]});
    ACG2->setHeaders({t[829], t[830], t[831]});
    const std::pair<QComboBox*, int> combos[] = {{CB_WS_TransparentMode, 836}, {CB_B5_EnableDisable, 840}, {CB_B6_EnableDisable, 845}};
    // Each box takes two neighbouring slots, 840 and 841 for CB_B5_EnableDisable. The click
    // handlers go by index and not by text, so the entry order carries meaning. Refilling puts the
    // selection back to the first entry, also when the language changes while the program runs.
    for (const auto& [c, first] : combos) {
        c->clear();
        c->addItems({t[first], t[first + 1]});
        c->setCurrentIndex(0);
    }
}

void TFAdvanceFunctions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Placed before a box about the port can open over it.
    platform::centreOnScreen(this);
    platform::guarded(state_.ui, [this] { FormShow(); });
}

// Accepting, rejecting and closing a QDialog all end up here, so this one place releases the
// sockets.
void TFAdvanceFunctions::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFAdvanceFunctions::FormShow()
{
    // Answers to a command from an earlier showing are ignored from here on, as no reader matches
    // -1.
    Last_CMD = -1;
    // The device's address and the polls are not read from a set it could not complete.
    products::ProjectRead read = state_.settled();
    if (!read) {
        platform::rejectWhenShown(this);
        return;
    }
    // Read while the project is held; a file that stops the read is reported where the window fills the polls.
    const QString address = deviceAddress(state_.files.FileName_ParGen);
    QStringList descriptions;
    // A failure is kept rather than thrown at once, so that the project is released, the socket
    // opened and the old texts cleared first.
    std::exception_ptr unread;
    try {
        descriptions = pollDescriptions(state_);
    } catch (...) {
        unread = std::current_exception();
    }
    // Released before the error box below can open, so the project is not held while the user
    // reads it.
    read.done();
    // Bound on every local address, shared with other programs; datagrams arrive in this thread.
    const auto received = [this](const platform::Endpoint& from, const QByteArray& data) {
        IdUDPS1UDPRead(data, from.address, from.port);
        emit datagramHandled();
    };
    // bound_ also steers link() and localPort(). On failure the same callback is given to the
    // second socket, so answers are handled alike whichever one is in use.
    bound_ = IdUDPS1.open(received);
    if (!bound_) {
        state_.ui.error(QStringLiteral("Error! The local UDP port %1 cannot be opened: %2")
                            .arg(ports_.local).arg(bindErrorText(IdUDPS1.lastError())));
        unbound.open(received);
    }
    E_IP_Address->setText(address);
    pollCount = 0;
    // All rows are cleared, not just those of the current project, because the previous showing
    // may have had more polls. The columns filled from replies are left as they are.
    for (int r = 1; r <= kPolls; ++r) {
        ACG->setCell(r, ACG_Write, kEnable);
        ACG->setCell(r, ACG_Description, QString());
        ACG2->setCell(r, ACG2_Description, QString());
    }
    // Thrown only now, with the descriptions blank and pollCount at 0; the call in showEvent runs
    // this inside platform::guarded.
    if (unread) std::rethrow_exception(unread);
    // Descriptions beyond the grid are dropped: 1100 of them give a pollCount of 1024.
    pollCount = int(std::min<qsizetype>(descriptions.size(), kPolls));
    for (int r = 1; r <= pollCount; ++r) {
        ACG->setCell(r, ACG_Description, descriptions[r - 1]);
        ACG2->setCell(r, ACG2_Description, descriptions[r - 1]);
    }
}

void TFAdvanceFunctions::FormClose()
{
    IdUDPS1.close();
    unbound.close();
}

void TFAdvanceFunctions::send(const QByteArray& datagram, int command)
{
    // The address goes to the resolver as typed; a name is looked up, and what names no host is the
    // send's failure.
    if (command != kNoCommandChange) Last_CMD = command;
    const QString typed = E_IP_Address->text();
    QString reason;
    const std::optional<QString> address = platform::resolveIpv4(typed, &reason);
    if (!address) {
        state_.ui.error(QStringLiteral("Error! Cannot send to %1: %2").arg(typed, reason));
        return;
    }
    // Stored before sending, so the answer can be matched to its sender. The resolved address is
    // kept, while the messages show what the user typed.
    device_ = *address;
    link().send(platform::Endpoint::udp(device_, ports_.device), datagram);
    // Covers only the handing over of the datagram. A device that does not answer causes no error
    // here, and nothing times out.
    if (link().lastError() != 0)
        state_.ui.error(QStringLiteral("Error! Cannot send to %1: %2").arg(typed, sendErrorText(link().lastError())));
}

void TFAdvanceFunctions::Btn_Read_StatusClick()
{
    send(QByteArray(1, char(ReadStatus)), 0);
}

void TFAdvanceFunctions::Btn_Write_StatusClick()
{
    // All 1024 polls are sent, whatever pollCount says. Any cell text other than Disable counts as
    // enabled.
    std::vector<bool> disabled(kPolls, false);
    for (int r = 1; r <= kPolls; ++r) disabled[size_t(r - 1)] = ACG->cell(r, ACG_Write) == kDisable;
    send(writeStatusRequest(disabled), kNoCommandChange);
}

void TFAdvanceFunctions::Btn_CopyClick()
{
    for (int r = 1; r <= kPolls; ++r) {
        const QString& read = ACG->cell(r, ACG_Read);
        // Read cells are empty until a status reply has filled them; such rows keep their Write
        // value.
        if (read == kEnable || read == kDisable) ACG->setCell(r, ACG_Write, read);
    }
}

void TFAdvanceFunctions::Btn_Read_ErrorsClick()
{
    send(QByteArray(1, char(ReadErrors)), 2);
}

void TFAdvanceFunctions::Btn_Read_Status_Transparent_ModeClick()
{
    // Blanks the previous mode, so if no answer comes the label does not pass off an old value as
    // current.
    L_Status_TransparenMode->setText(QStringLiteral("--"));
    send(QByteArray(1, char(ReadTransparent)), 4);
}

void TFAdvanceFunctions::Btn_Write_Status_Transparent_ModeClick()
{
    QByteArray r(2, '\0');
    r[0] = char(WriteTransparent);
    // The index is inverted: the first entry sends 1 and the second sends 0.
    r[1] = char(CB_WS_TransparentMode->currentIndex() == 0 ? 1 : 0);
    send(r, kNoCommandChange);
}

void TFAdvanceFunctions::Btn_B5_WriteClick()
{
    // Text that is not a number becomes -1, which fails the range check below and so gets the same
    // message as a number out of range. 1 to 247 are the Modbus addresses of single slaves.
    const int slave = common::parseInt(E_B5_IDSlave->text()).value_or(-1);
    if (slave < 1 || slave > 247) return state_.ui.error(state_.Lang_Strings[853]);
    send(enableRequest(SlavePolls, slave, CB_B5_EnableDisable->currentIndex() == 1), 5);
}

void TFAdvanceFunctions::Btn_B6_WriteClick()
{
    // Any poll number of one byte is sent, with or without polls in the project: the device knows its own.
    const int poll = common::parseInt(E_B6_NumPoll->text()).value_or(-1);
    // Here 0 is accepted, so -1 still marks unreadable text. The upper limit keeps enableRequest
    // from cutting the number: 256 would address poll 0.
    if (poll < 0 || poll > 255) return state_.ui.error(state_.Lang_Strings[854]);
    send(enableRequest(OnePoll, poll, CB_B6_EnableDisable->currentIndex() == 1), 6);
}

void TFAdvanceFunctions::IdUDPS1UDPRead(const QByteArray& datagram, const QString& from, quint16 fromPort)
{
    // Only the device the last command went to, from its application port.
    if (device_.isEmpty() || !platform::sameHost(from, device_) || fromPort != ports_.device) return;
    // Two conditions must hold: the last read was for the status, and the datagram starts with
    // that reply's command byte. A late error reply arriving after a status request is therefore
    // dropped. A short reply updates only the first rows.
    if (Last_CMD == 0)
        if (const auto polls = disabledPolls(datagram))
            for (size_t p = 0; p < polls->size(); ++p) ACG->setCell(int(p + 1), ACG_Read, (*polls)[p] ? kDisable : kEnable);
    if (Last_CMD == 2)
        if (const auto counters = errorCounters(datagram))
            for (size_t p = 0; p < counters->size(); ++p) ACG2->setCell(int(p + 1), ACG2_Errors, QString::number((*counters)[p]));
    if (Last_CMD == 4)
        if (const auto mode = transparentMode(datagram)) {
            // Only the value 1 selects slot 852; every other byte shows slot 851.
            L_Status_TransparenMode->setText(state_.Lang_Strings[*mode == 1 ? 852 : 851]);
            // The label sits in no layout, so it has to be resized by hand or a text longer than
            // the dashes could be cut off.
            L_Status_TransparenMode->adjustSize();
        }
}

} // namespace advance
