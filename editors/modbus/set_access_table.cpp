/*
 * Describes the read and write poll tables of the serial Modbus master and fits them to the
 * product at hand. The table descriptions are built once and shared; what varies goes into the
 * editor's env, its Position lists and its hidden columns. Hide_Columns sets the map type that the
 * format check reads, and beforeLoad renews this and the byte budgets before the file is read.
 */
#include "editors/modbus/set_access_table.h"

#include "common/text.h"
#include "editors/columns.h"
#include "editors/modbus/poll_checks.h"
#include "tables/set_access.h"

namespace editors::modbus {

namespace {
namespace sa = tables::set_access;
using namespace editors::columns;

QStringList snmpFormats()
{
    return {"Byte", "Int 1 byte", "Int 2 bytes", "Int 4 bytes", "Octet String", "Float to Int 1 byte",
            "Float to Int 2 bytes", "Float to Int 4 bytes"};
}

ColumnSpec format(int slot) { return list(sa::Format_SNMP, slot, snmpFormats()); }

TableSpec readTable()
{
    TableSpec t;
    // The order must match ReadColumn, because the checks, the key and the hiding address columns
    // by those numbers. Position has no choices here; setBudgets fills them in once the budget is
    // known.
    t.columns = {
        rowNumber(255),
        enable(sa::Enable, 1849),
        text(sa::Slave_ID, 256),
        list(sa::Type, 257, {"Coil Status", "Input Status", "Holding Register", "Input Register"}),
        text(sa::Address, 258),
        text(sa::NPoint, 259),
        text(sa::PollTime, 260),
        text(sa::MaxError, 261),
        list(sa::Position, 262),
        list(sa::Bit, 263, startBits()),
        check(sa::Swap, 812),
        check(sa::Swap_Word, 951),
        format(907),
        text(sa::Mnemonic, 264),
    };
    t.keyColumn = R_Slave_ID;
    t.keyTrimmed = true;
    t.enableColumn = R_Enable;
    t.errorRowSlot = 276;
    t.deleteAskSlot = 295;
    // The message numbers follow the field order of PollSlots, with the format's message last.
    // 2000 bits and 125 registers are the most one Modbus read request can ask for.
    t.checks = pollChecks(R_Slave_ID, R_MaxError, {277, 278, 279, 280, 281, 282, 283, 284, 285, 909},
                          {.slaveLo = 1, .slaveHi = 247, .bitPoints = 2000, .regPoints = 125, .pollTimeLo = 1},
                          readBitType, kNByteIn, hasSnmpFormat, kSelectTypeMap);
    return t;
}

TableSpec writeTable()
{
    TableSpec t;
    // Must match WriteColumn. OnChange sits before MaxError, so the columns from there on are one
    // further along than in the read table.
    t.columns = {
        rowNumber(265),
        enable(sa::Enable, 1850),
        text(sa::Slave_ID, 266),
        list(sa::Type, 267, {"Coil Status", "Holding Register"}),
        text(sa::Address, 268),
        text(sa::NPoint, 269),
        text(sa::PollTime, 270),
        check(sa::OnChange, 271),
        text(sa::MaxError, 272),
        list(sa::Position, 273),
        list(sa::Bit, 274, startBits()),
        check(sa::Swap, 813),
        check(sa::Swap_Word, 952),
        format(908),
        check(sa::Force_F16, 1827),
        text(sa::Mnemonic, 275),
    };
    t.keyColumn = W_Slave_ID;
    t.keyTrimmed = true;
    t.enableColumn = W_Enable;
    t.errorRowSlot = 276;
    t.deleteAskSlot = 295;
    // Write requests carry less than reads, 1968 bits or 123 registers. Slave 0 is allowed here
    // but not for reads, since it is the Modbus broadcast address and gets no answer. A poll time
    // of 0 is accepted too.
    t.checks = pollChecks(W_Slave_ID, W_MaxError, {286, 287, 288, 289, 290, 291, 292, 293, 294, 910},
                          {.slaveLo = 0, .slaveHi = 247, .bitPoints = 1968, .regPoints = 123, .pollTimeLo = 0},
                          writeBitType, kNByteOut, hasSnmpFormat, kSelectTypeMap);
    return t;
}

// The read table is paired with NB_OUT and the write table with NB_IN, as data read from the
// slaves leaves the converter on its other side. Swapping them would check each table against the
// wrong budget.
const BudgetRow kBudgetsFromParGen[] = {
    {products::ProductSet::ofMaker(products::Family::ModbusMaster, products::EthernetSide::Profinet),
     tables::pargen::modbus_master::NB_OUT, tables::pargen::modbus_master::NB_IN},
};

} // namespace

const FileSpec& setAccessFile()
{
    // The read table must stay first: setBudgets addresses the two tables as 0 and 1.
    static const FileSpec desc{.schema = &sa::schema(), .tables = {readTable(), writeTable()}};
    return desc;
}

bool hasSnmpFormat(int productIndex)
{
    // Only the read group of the schema is asked, and the answer is used for the write table as
    // well.
    return sa::schema().groups[sa::kRead].attribute(sa::Format_SNMP).inFile(productIndex);
}

ByteBudgets byteBudgets(int productIndex, const tables::ParGenReading& parGen)
{
    return budgetsFrom(kBudgetsFromParGen, productIndex, parGen);
}

SetAccessEditor::SetAccessEditor(state::AppState& state) : PollEditor(setAccessFile(), state)
{
    // Gives the columns and the window width a valid state before any file is loaded.
    Hide_Columns();
}

void SetAccessEditor::Hide_Columns()
{
    const int map = selectTypeMap(hasSnmpFormat, env.productIndex, parGen());
    env.vars[kSelectTypeMap] = map;
    // Asked separately because a map of 0 alone does not tell a product without formats from one
    // whose format column must show.
    const bool snmp = hasSnmpFormat(env.productIndex);
    const bool hideFormat = !snmp || map == 1;
    // For products with a format, showing the column widens the window by 140, from 992 to 1132.
    clientWidth_ = !snmp ? 1020 : hideFormat ? 992 : 1132;
    table(kReadTable).setHidden(R_Format_SNMP, hideFormat);
    table(kWriteTable).setHidden(W_Format_SNMP, hideFormat);
    table(kWriteTable).setHidden(W_Force_F16, false);
}

void SetAccessEditor::beforeLoad()
{
    // Without a format the map is 0 whatever ParGen.xml says, so the constructor's result still
    // holds and only the other products need a new look.
    if (hasSnmpFormat(env.productIndex)) Hide_Columns();
    const ByteBudgets b = byteBudgets(env.productIndex, parGen());
    setBudgets(b, R_Position, W_Position);
}

} // namespace editors::modbus
