/*
 * Builds the catalogue of grid windows that tests drive, and finds one by name. Each entry holds a
 * closure that makes a fresh project, opens the window, hands its grid to the caller's function,
 * then collects the error boxes, whether OK closed the window and, only after OK, the texts shown
 * beside the texts read back. Most entries come from one template that reads the saved XML; the
 * others open a second window or ask the window for its values. Project and window live on the
 * closure's stack, so the grid pointer is valid only while the caller's function runs.
 */
#include "tests/editors/grid_windows.h"

#include "editors/mbus/snmp_access.h"
#include "editors/table_file.h"
#include "editors/ui/can/tfcan_frames.h"
#include "editors/ui/canopen/canopen_windows.h"
#include "editors/ui/devicenet/tfdefoffset.h"
#include "editors/ui/devicenet/tfdnet.h"
#include "editors/ui/dmx/tfdmxdefval.h"
#include "editors/ui/mbus/tf_meter_bus.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/modbus/tf_tcp_set_access.h"
#include "editors/ui/pgn/tf_pgn_frames.h"
#include "editors/ui/snmp/tf_snmp_trap_access.h"
#include "mbus/scan_form.h"
#include "mbus/ui/scan_dialogs.h"
#include "tables/table_file.h"
#include "tests/support/window_keys.h"

#include <pugixml.hpp>

#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace editors_testing {

using namespace editors;
using testing_support::showActive;

// Takes the edit role, so the texts are those a cell's editor works on, which may differ from the
// displayed ones. The grid must already have a model, as the pointer is dereferenced unchecked.
Texts textsOf(const QTableView& grid)
{
    const QAbstractItemModel& m = *grid.model();
    Texts texts(size_t(m.rowCount()));
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c) texts[size_t(r)] << m.index(r, c).data(Qt::EditRole).toString();
    return texts;
}

namespace {

// Rows 1 .. `rows` of a table as saved: the columns its file keeps for the product, the others empty.
Texts savedRows(const TableModel& m, int rows)
{
    Texts texts(static_cast<size_t>(rows));
    // Column 0 and columns absent from the file still add an empty string, so cell positions match
    // those of `fileRows` and the two results can be compared directly. With four columns and
    // column 2 not kept, a row reads "", a, "", c.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m.columns(); ++c)
            texts[size_t(r)] << (c > 0 && m.inFile(c) ? m.index(r, c).data(Qt::EditRole).toString() : QString());
    return texts;
}

// The rows of the table's group in its saved file, each attribute where `savedRows` has its column.
Texts fileRows(const QString& path, const TableModel& m)
{
    pugi::xml_document doc;
    // A file that can't be loaded gives no rows, which differs from any non-empty set of shown
    // rows instead of ending the run.
    if (!doc.load_file(path.toLocal8Bit().constData())) return {};
    Texts texts;
    for (pugi::xml_node row : tables::holder(tables::root(doc), m.group()).children()) {
        QStringList cells;
        // pugixml returns an empty string for a missing attribute, so a cell left out of the file
        // and one saved empty read the same here.
        for (int c = 0; c < m.columns(); ++c)
            cells << (c > 0 && m.inFile(c) ? QString::fromUtf8(row.attribute(m.attribute(c).name).value()) : QString());
        texts.push_back(cells);
    }
    return texts;
}

// Both conditions count: a new QDialog has the result Rejected, and a window still on screen has
// not been left, whatever its result says.
bool closedWithOk(const QDialog& w) { return w.result() == QDialog::Accepted && !w.isVisible(); }

// A grid window of the table editor pattern: table `table` of its file, on its tab sheet.
template <class Window>
GridWindow dialog(std::string name, int product, int table, std::function<void(Project&)> files = {})
{
    // The closure captures by value because it is stored in the list and runs long after this
    // function's arguments are gone.
    return {std::move(name), [=](const std::function<void(GridUnderTest&)>& drive) {
                Project p(product);
                // Extra files go in before the window is constructed, so they are there whenever
                // it reads them.
                if (files) files(p);
                Window w(p.state);
                Outcome out;
                if (!showActive(w)) {
                    ADD_FAILURE() << "the window did not open";
                    return out;
                }
                // Windows without a tab sheet have a null `PageControl1`. Where there is one, the
                // table number doubles as the page index, so the pages must stand in table order.
                if (w.PageControl1) w.PageControl1->setCurrentIndex(table);
                GridUnderTest t{w.grid(table), w.Btn_OK, &w, [&]() -> std::optional<std::pair<int, int>> {
                                    const auto failure = w.editor().check();
                                    // Running the check can record messages in the scripted UI;
                                    // clearing them keeps a mere query out of `out.errors`. It
                                    // also drops whatever was recorded before the query.
                                    p.ui.clear();
                                    if (!failure) return std::nullopt;
                                    // A failure in the window's other table has no row in this
                                    // grid, so it is reported as -1, -1.
                                    if (failure->table != table) return std::pair{-1, -1};
                                    // The check counts rows from 1 and the grid's model from 0:
                                    // row 1 becomes 0, and a row of 0 becomes -1. The column is
                                    // the same in both.
                                    return std::pair{failure->row - 1, failure->column};
                                }};
                drive(t);
                out.errors = p.ui.errors();
                out.accepted = closedWithOk(w);
                if (out.accepted) {
                    // Closing only hid the window, so its editor and model still hold the texts
                    // that were on screen at OK.
                    const TableModel& m = w.editor().table(table);
                    out.saved = Saved{savedRows(m, savedRowsFor(m, p.state.ProductIndex)), fileRows(w.editor().path(), m)};
                }
                return out;
            }};
}

// Both users call this before their window is constructed. The first number fills the IN element
// and the second the OUT element.
void parGen(Project& p, int in, int out)
{
    p.write(p.state.files.FileName_ParGen, QStringLiteral("<Par_Gen><PROFINET_NB_IN>%1</PROFINET_NB_IN><PROFINET_NB_OUT>%2</PROFINET_NB_OUT></Par_Gen>")
                                               .arg(in)
                                               .arg(out)
                                               .toLatin1());
}

// The M-Bus editor's "SNMP Access" dialog over a network of four published node states.
GridWindow mbusSnmpAccess()
{
    return {"M-Bus SNMP access", [](const std::function<void(GridUnderTest&)>& drive) {
                Project p(21);
                QByteArray net = "<M-Bus_Network>";
                // Gives nodes m1 to m4, with primary IDs 1 to 4 and the same community name.
                for (int n = 1; n <= 4; ++n)
                    net += "<Nodo Descrizione=\"m" + QByteArray::number(n) + "\" ID_Primary=\"" + QByteArray::number(n) +
                           "\" Node_State=\"1\" NS_Community_Name=\"public\" NS_OnTimer=\"0\" NS_IP_Add=\"10.0.0." +
                           QByteArray::number(n) + "\"/>";
                p.write(p.state.files.FileName_M_Bus, net + "</M-Bus_Network>");
                Outcome out;
                Texts shown;
                editors::mbus::TFMeter_Bus w(p.state);
                if (!showActive(w)) {
                    ADD_FAILURE() << "the window did not open";
                    return out;
                }
                // The window hands its dialog to this hook, so the test drives it here, inside
                // `Btn_SNMPClick`. The cast relies on that click opening no other kind of dialog.
                w.runDialog = [&](QDialog& d) {
                    auto& dialog = static_cast<editors::mbus::TFSNMP_Trap_Access_MBus&>(d);
                    if (!showActive(dialog)) ADD_FAILURE() << "the dialog did not open";
                    GridUnderTest t{dialog.ACG_SNMP_Read, dialog.Btn_OK, &dialog, [&]() -> std::optional<std::pair<int, int>> {
                                        // A true result means the data are refused. It names no
                                        // cell, so each refusal is reported as -1, -1.
                                        if (!editors::mbus::Controllo_dati(dialog.grid(), p.state.Lang_Strings)) return std::nullopt;
                                        return std::pair{-1, -1};
                                    }};
                    drive(t);
                    // Must be read before `hide()` below, which would make even a dialog left open
                    // look closed.
                    out.accepted = closedWithOk(dialog);
                    // Copied while the hook still has the dialog, since the comparison is made
                    // after it has returned.
                    shown = textsOf(*dialog.ACG_SNMP_Read);
                    dialog.hide();
                    return out.accepted;
                };
                w.Btn_SNMPClick();
                // Two steps are needed: OK in the dialog, then this click on the window itself.
                // The visibility test below turns the outcome into not accepted if the window
                // stays open.
                if (out.accepted) w.LbButton2Click();
                out.errors = p.ui.errors();
                if (out.accepted && !w.isVisible()) {
                    Texts read;
                    editors::mbus::TFMeter_Bus fresh(p.state);
                    fresh.FormShow();
                    // The second window's dialog is only read and then answered with false, as if
                    // cancelled.
                    fresh.runDialog = [&](QDialog& d) {
                        read = textsOf(*static_cast<editors::mbus::TFSNMP_Trap_Access_MBus&>(d).ACG_SNMP_Read);
                        return false;
                    };
                    fresh.Btn_SNMPClick();
                    out.saved = Saved{shown, read};
                } else {
                    out.accepted = false;
                }
                return out;
            }};
}

// Selects one of the three grids of the same window; only `Out` needs another page than the one
// the window opens with.
enum class OffsetGrid { Slaves, In, Out };

// The DeviceNet offsets of three slaves of eight bytes each way.
GridWindow deviceNetOffsets(std::string name, OffsetGrid which)
{
    return {std::move(name), [=](const std::function<void(GridUnderTest&)>& drive) {
                Project p(1);
                // Three slaves of 8 bytes take 24 each way, well within the 100 given here.
                parGen(p, 100, 100);
                p.write(p.state.files.FileName_DNETM_Net,
                        R"(<DNET_Net><row ID="3" NB_IN="8" NB_OUT="8" Mnemonic="a"/><row ID="12" NB_IN="8" NB_OUT="8" Mnemonic="b"/>)"
                        R"(<row ID="20" NB_IN="8" NB_OUT="8" Mnemonic="c"/></DNET_Net>)");
                devicenet::TFDefOffset w(p.state);
                Outcome out;
                if (!showActive(w)) {
                    ADD_FAILURE() << "the window did not open";
                    return out;
                }
                if (which == OffsetGrid::Out) w.PageControl1->setCurrentIndex(1);
                // Takes the window as a parameter so that the same choice applies to the driven
                // window and to the one opened anew.
                const auto gridOf = [which](devicenet::TFDefOffset& d) {
                    return which == OffsetGrid::Slaves ? d.ACG_DN_Slaves : which == OffsetGrid::In ? d.ACG_ByteIN : d.ACG_ByteOUT;
                };
                // `refused` stays empty here. A caller must test it first, because calling an
                // empty std::function throws.
                GridUnderTest t{gridOf(w), w.Btn_OK, &w, {}};
                drive(t);
                out.errors = p.ui.errors();
                out.accepted = closedWithOk(w);
                if (out.accepted) {
                    // The window opened anew shows the first slave, as this one did unless its slave moved.
                    const int shown = w.ACG_DN_Slaves->currentRow();
                    devicenet::TFDefOffset fresh(p.state);
                    fresh.FormShow();
                    // `currentRow()` counts from 0 while the handler is passed a row counted from
                    // 1, so the first slave, row 0, is passed as 1.
                    fresh.ACG_DN_SlavesClick(shown + 1);
                    out.saved = Saved{textsOf(*gridOf(w)), textsOf(*gridOf(fresh))};
                }
                return out;
            }};
}

// The scan window's start addresses of six meters found.
GridWindow scanStartAddresses()
{
    return {"scan start addresses", [](const std::function<void(GridUnderTest&)>& drive) {
                Project p(21);
                ::mbus::TFModbusStartAdd_SD w(p.state);
                w.sga->setRowCount(6);
                for (int r = 0; r < 6; ++r) {
                    // `arg` replaces both `%1` marks, so row 0 reads "1 - 10000001" and row 5 "6 -
                    // 10000006". The table takes ownership of the items.
                    w.sga->setItem(r, 0, new QTableWidgetItem(QStringLiteral("%1 - 1000000%1").arg(r + 1)));
                    w.sga->setItem(r, 1, new QTableWidgetItem(QStringLiteral("1")));
                }
                Outcome out;
                if (!showActive(w)) {
                    ADD_FAILURE() << "the window did not open";
                    return out;
                }
                GridUnderTest t{w.sga, w.Btn_OK, &w, [&]() -> std::optional<std::pair<int, int>> {
                                    const auto bad = ::mbus::startAddressError(w.startAddresses());
                                    if (!bad) return std::nullopt;
                                    // The address is in column 1, the only one checked, and the
                                    // reported row is brought from a count from 1 to the model's
                                    // from 0.
                                    return std::pair{bad->row - 1, 1};
                                }};
                drive(t);
                out.errors = p.ui.errors();
                out.accepted = closedWithOk(w);
                if (out.accepted) {
                    // What the scan takes from it.
                    Texts shown, taken;
                    const QStringList addresses = w.startAddresses();
                    for (int r = 0; r < w.sga->rowCount(); ++r) {
                        shown.push_back({w.sga->item(r, 1)->text()});
                        // `value(r)` gives an empty string past the end, so a list that is too
                        // short shows up as a difference and not as an invalid access.
                        taken.push_back({addresses.value(r)});
                    }
                    out.saved = Saved{shown, taken};
                }
                return out;
            }};
}

} // namespace

// Built on the first call and kept until the program ends, so references to the list and its
// entries stay valid. A window with two tables has one entry for each, as every run opens a single
// grid.
const std::vector<GridWindow>& gridWindows()
{
    using namespace editors::canopen;
    static const std::vector<GridWindow> all = {
        dialog<modbus::TFSetAccess>("Modbus polls, read", 3004, 0),
        dialog<modbus::TFSetAccess>("Modbus polls, write", 3004, 1),
        dialog<modbus::TFModbus_TCP_Master_Set_Access>("Modbus TCP polls, read", 11, 0),
        dialog<modbus::TFModbus_TCP_Master_Set_Access>("Modbus TCP polls, write", 11, 1),
        dialog<can::TFCAN_Rec_Frames>("CAN receive frames", 0, 0),
        dialog<can::TFCAN_Send_Frame>("CAN send frames", 0, 0),
        dialog<TFSet_SDO_Server_Access>("SDO server, read", 8, 0),
        dialog<TFSet_SDO_Server_Access>("SDO server, write", 8, 1),
        dialog<TFSet_SDO_Client_Access>("SDO client, read", 8, 0),
        dialog<TFSet_SDO_Client_Access>("SDO client, write", 8, 1),
        dialog<TFSet_PDO_Access>("PDO, receive", 8, 0),
        dialog<TFSet_PDO_Access>("PDO, transmit", 8, 1),
        dialog<TFReStart_Devices>("CANopen restart", 8, 0),
        dialog<TFNodeGuard>("CANopen node guarding", 8, 0),
        dialog<devicenet::TFDNet>("DeviceNet slaves", 1, 0),
        dialog<dmx::TFDMXDefVal>("DMX default values", 22, 0, [](Project& p) { parGen(p, 16, 16); }),
        dialog<pgn::TFReceiveJ1939>("J1939 receive", 6, 0),
        dialog<pgn::TFTransmitJ1939>("J1939 send", 6, 0),
        dialog<pgn::TFReceiveNMEA>("NMEA 2000 receive", 7, 0),
        dialog<pgn::TFTransmitNMEA>("NMEA 2000 send", 7, 0),
        dialog<snmp::TFSNMP_Trap_Access>("SNMP objects, read", 30, 0),
        dialog<snmp::TFSNMP_Trap_Access>("SNMP objects, write", 30, 1),
        mbusSnmpAccess(),
        deviceNetOffsets("DeviceNet offsets, slaves", OffsetGrid::Slaves),
        deviceNetOffsets("DeviceNet offsets, in", OffsetGrid::In),
        deviceNetOffsets("DeviceNet offsets, out", OffsetGrid::Out),
        scanStartAddresses(),
    };
    return all;
}

// The match is exact and the first hit wins, so names must stay unique. An unknown name throws,
// which makes a misspelt one fail at once.
const GridWindow& gridWindow(const std::string& name)
{
    for (const GridWindow& w : gridWindows())
        if (w.name == name) return w;
    throw std::invalid_argument("no grid window " + name);
}

} // namespace editors_testing
