/*
 * Describes the read and write poll tables of the Modbus TCP master, where a poll is addressed by
 * IP address and port as well as by slave. Each table puts its own address and port checks in
 * front of the shared poll checks. As in the serial editor, Hide_Columns stores the map type and
 * beforeLoad renews it with the budgets, so that the checks and Position lists fit the current
 * settings before rows are loaded.
 */
#include "editors/modbus/tcp_set_access_table.h"

#include "editors/columns.h"
#include "editors/modbus/poll_checks.h"
#include "editors/modbus/set_access_table.h"
#include "products/converters.h"

#include <algorithm>
#include <iterator>

namespace editors::modbus {

namespace {
namespace tsa = tables::tcp_set_access;
using namespace editors::columns;

// Longer than the serial list by the two 8-byte formats, which stand in the middle, so the same
// index can mean different formats in the two lists.
QStringList snmpFormats()
{
    return {"Byte", "Int 1 byte", "Int 2 bytes", "Int 4 bytes", "Int 8 bytes", "Octet String",
            "Float to Int 1 byte", "Float to Int 2 bytes", "Float to Int 4 bytes", "Float to Int 8 bytes"};
}

CheckSpec validAddress(int column, int slot)
{
    // Check_IP_Address is true for a bad address, hence the negation: the row passes when the
    // address can be split.
    RowPredicate valid = [=](const RowRef& r, const CheckEnv&) { return !Check_IP_Address(r.text(column)); };
    return {.kind = CheckKind::Custom, .column = column, .slot = slot, .passes = valid};
}

TableSpec readTable()
{
    TableSpec t;
    // Must follow the column numbers used below (TR_IP_Address and so on). From the slave on, the
    // fields keep the spacing pollChecks counts on: four columns after Slave_ID, five after
    // MaxError.
    t.columns = {
        rowNumber(662),
        text(tsa::IP_Address, 663),
        text(tsa::Port, 664),
        text(tsa::Slave_ID, 665),
        list(tsa::Type, 666, {"Coil Status", "Input Status", "Holding Register", "Input Register"}),
        text(tsa::Address, 667),
        text(tsa::NPoint, 668),
        text(tsa::PollTime, 669),
        text(tsa::MaxError, 670),
        list(tsa::Position, 671),
        list(tsa::Bit, 672, startBits()),
        check(tsa::Swap, 911),
        check(tsa::Swap_Word, 953),
        list(tsa::Format_SNMP, 913, snmpFormats()),
        text(tsa::Mnemonic, 673),
    };
    t.keyColumn = TR_IP_Address;
    t.keyTrimmed = true;
    t.errorRowSlot = 687;
    t.deleteAskSlot = 710;
    t.checks = {validAddress(TR_IP_Address, 688), range(TR_Port, 689, 0, 65535)};
    // Appended after the address and port checks, so the checks stay in field order. The limits
    // per request are those of the serial read table, but the slave may be anything from 0 to 255.
    std::ranges::move(pollChecks(TR_Slave_ID, TR_MaxError, {690, 691, 692, 693, 694, 695, 696, 697, 698, 915},
                                 {.slaveLo = 0, .slaveHi = 255, .bitPoints = 2000, .regPoints = 125, .pollTimeLo = 1},
                                 readBitType, kNByteIn, hasTcpSnmpFormat, kSelectTypeMap),
                      std::back_inserter(t.checks));
    return t;
}

TableSpec writeTable()
{
    TableSpec t;
    // OnChange comes between PollTime and MaxError and Force_F16 after the format, so neither
    // breaks the offsets pollChecks uses.
    t.columns = {
        rowNumber(674),
        text(tsa::IP_Address, 675),
        text(tsa::Port, 676),
        text(tsa::Slave_ID, 677),
        list(tsa::Type, 678, {"Coil Status", "Holding Register"}),
        text(tsa::Address, 679),
        text(tsa::NPoint, 680),
        text(tsa::PollTime, 681),
        check(tsa::OnChange, 682),
        text(tsa::MaxError, 683),
        list(tsa::Position, 684),
        list(tsa::Bit, 685, startBits()),
        check(tsa::Swap, 912),
        check(tsa::Swap_Word, 954),
        list(tsa::Format_SNMP, 914, snmpFormats()),
        check(tsa::Force_F16, 1851),
        text(tsa::Mnemonic, 686),
    };
    t.keyColumn = TW_IP_Address;
    t.keyTrimmed = true;
    t.errorRowSlot = 687;
    t.deleteAskSlot = 710;
    t.checks = {validAddress(TW_IP_Address, 699), range(TW_Port, 700, 0, 65535)};
    // Same slave range as for reads, but the smaller write limits of 1968 bits and 123 registers,
    // and a poll time of 0 passes.
    std::ranges::move(pollChecks(TW_Slave_ID, TW_MaxError, {701, 702, 703, 704, 705, 706, 707, 708, 709, 916},
                                 {.slaveLo = 0, .slaveHi = 255, .bitPoints = 1968, .regPoints = 123, .pollTimeLo = 0},
                                 writeBitType, kNByteOut, hasTcpSnmpFormat, kSelectTypeMap),
                      std::back_inserter(t.checks));
    return t;
}

// The SNMP agent's budgets are fixed.
const BudgetRow kBudgetsFromParGen[] = {
    {products::ProductSet::ofMaker(products::Family::ModbusTcpMaster, products::EthernetSide::Profinet),
     tables::pargen::modbus_tcp_master::NB_OUT, tables::pargen::modbus_tcp_master::NB_IN},
};
} // namespace

const FileSpec& tcpSetAccessFile()
{
    // Built on first use and then shared by all editors, so nothing that depends on product or
    // project may go into it; such values belong in env.
    static const FileSpec desc{.schema = &tsa::schema(), .tables = {readTable(), writeTable()}};
    return desc;
}

bool Check_IP_Address(const QString& IP_Address)
{
    uint8_t b[4];
    // Passes on the result of Split_IP_Address: true means the text is not a usable address, the
    // reverse of what the name suggests.
    return products::Split_IP_Address(IP_Address, b[0], b[1], b[2], b[3]);
}

bool hasTcpSnmpFormat(int productIndex)
{
    // The schema decides, so a product gains or loses the format column, its check and the window
    // width together when its Format_SNMP attribute changes.
    return tsa::schema().groups[tsa::kRead].attribute(tsa::Format_SNMP).inFile(productIndex);
}

TcpSetAccessEditor::TcpSetAccessEditor(state::AppState& state) : PollEditor(tcpSetAccessFile(), state)
{
    Hide_Columns();
}

void TcpSetAccessEditor::Hide_Columns()
{
    const bool snmp = hasTcpSnmpFormat(env.productIndex);
    // Stored in env even when the column ends up hidden, because formatChosen reads it there.
    const int map = selectTypeMap(hasTcpSnmpFormat, env.productIndex, parGen());
    env.vars[kSelectTypeMap] = map;
    const bool hideFormat = !snmp || map == 1;
    // The width follows the same choice as the column: 980 with it hidden, 1120 with it shown, and
    // 1010 for products that have no format at all.
    clientWidth_ = !snmp ? 1010 : hideFormat ? 980 : 1120;
    table(kTcpReadTable).setHidden(TR_Format_SNMP, hideFormat);
    table(kTcpWriteTable).setHidden(TW_Format_SNMP, hideFormat);
}

void TcpSetAccessEditor::beforeLoad()
{
    // Repeats the constructor's work, since the map type can depend on ParGen.xml and may differ
    // from what it was when the editor was made.
    Hide_Columns();
    const ByteBudgets b = budgetsFrom(kBudgetsFromParGen, env.productIndex, parGen());
    // Products not in kBudgetsFromParGen get 1024 for both tables. The Position choices are set
    // here, before the loaded rows need them.
    setBudgets(b, TR_Position, TW_Position);
}

} // namespace editors::modbus
