#include "editors/modbus/set_access_table.h"

#include "common/text.h"
#include "editors/columns.h"
#include "editors/modbus/poll_checks.h"
#include "settings/pargen_file.h"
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
    t.checks = {
        range(R_Slave_ID, 277, 1, 247),
        notEmpty(R_Type, 278),
        range(R_Address, 279, 0, 65535),
        rangeWithBound(R_NPoint, 280, 1, {.constant = 2000}, bitType(R_Type, readBitType, true)),
        rangeWithBound(R_NPoint, 280, 1, {.constant = 125}, bitType(R_Type, readBitType, false)),
        range(R_PollTime, 281, 1, 100000000),
        range(R_MaxError, 282, 0, 100000000),
        rangeWithBound(R_Position, 283, 0, {.constant = -1, .var = kNByteIn}),
        notEmpty(R_Bit, 284, bitType(R_Type, readBitType, true)),
        lastByteFits(285, R_Type, R_NPoint, R_Position, R_Bit, readBitType, kNByteIn),
        formatChosen(R_Format_SNMP, 909, hasSnmpFormat, kSelectTypeMap),
    };
    return t;
}

TableSpec writeTable()
{
    TableSpec t;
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
    t.checks = {
        range(W_Slave_ID, 286, 0, 247),
        notEmpty(W_Type, 287),
        range(W_Address, 288, 0, 65535),
        rangeWithBound(W_NPoint, 289, 1, {.constant = 1968}, bitType(W_Type, writeBitType, true)),
        rangeWithBound(W_NPoint, 289, 1, {.constant = 123}, bitType(W_Type, writeBitType, false)),
        range(W_PollTime, 290, 0, 100000000),
        range(W_MaxError, 291, 0, 100000000),
        rangeWithBound(W_Position, 292, 0, {.constant = -1, .var = kNByteOut}),
        notEmpty(W_Bit, 293, bitType(W_Type, writeBitType, true)),
        lastByteFits(294, W_Type, W_NPoint, W_Position, W_Bit, writeBitType, kNByteOut),
        formatChosen(W_Format_SNMP, 910, hasSnmpFormat, kSelectTypeMap),
    };
    return t;
}

struct BudgetRow {
    shell::ProductSet products;
    const char* readKey;   // ParGen.xml key of the read table's budget
    const char* writeKey;  // and of the write table's
    int def;
};
const BudgetRow kBudgetsFromParGen[] = {
    {shell::ProductSet::ofMaker(shell::Family::ModbusMaster, shell::EthernetSide::Profinet), "MODBUS_MASTER_NB_OUT",
     "MODBUS_MASTER_NB_IN", 512},
};
constexpr int kFixedBudget = 1024;

} // namespace

const FileSpec& setAccessFile()
{
    static const FileSpec desc{.schema = &sa::schema(), .tables = {readTable(), writeTable()}};
    return desc;
}

bool hasSnmpFormat(int productIndex)
{
    return sa::schema().groups[sa::kRead].attribute(sa::Format_SNMP).inFile(productIndex);
}

ByteBudgets byteBudgets(int productIndex, const QString& parGenPath)
{
    for (const BudgetRow& row : kBudgetsFromParGen) {
        if (!row.products.contains(productIndex)) continue;
        const auto parGen = settings::ParGenFile::load(parGenPath);
        return {parGen.integer(row.readKey, row.def), parGen.integer(row.writeKey, row.def)};
    }
    return {kFixedBudget, kFixedBudget};
}

int selectTypeMap(int productIndex, const QString& parGenPath)
{
    if (!hasSnmpFormat(productIndex)) return 0;
    if (shell::snmpMapType(productIndex) != shell::SnmpMapType::Chosen) return 1;
    const auto parGen = settings::ParGenFile::load(parGenPath);
    if (!parGen.exists() || parGen.failed()) return 1;
    return parGen.integer("SNMP_MapType", 0);
}

SetAccessEditor::SetAccessEditor(shell::AppState& state) : TableEditor(setAccessFile(), state)
{
    Hide_Columns();
}

void SetAccessEditor::Hide_Columns()
{
    const int map = selectTypeMap(env.productIndex, state().files.FileName_ParGen);
    env.vars[kSelectTypeMap] = map;
    const bool snmp = hasSnmpFormat(env.productIndex);
    const bool hideFormat = !snmp || map == 1;
    clientWidth_ = !snmp ? 1020 : hideFormat ? 992 : 1132;
    table(kReadTable).setHidden(R_Format_SNMP, hideFormat);
    table(kWriteTable).setHidden(W_Format_SNMP, hideFormat);
    table(kWriteTable).setHidden(W_Force_F16, false);
}

void SetAccessEditor::beforeLoad()
{
    if (hasSnmpFormat(env.productIndex)) Hide_Columns();
    const ByteBudgets b = byteBudgets(env.productIndex, state().files.FileName_ParGen);
    env.vars[kNByteIn] = b.NByte_IN;
    env.vars[kNByteOut] = b.NByte_OUT;
    // The lists are made anew only when a budget changed.
    if (table(kReadTable).items(R_Position).size() != std::min(b.NByte_IN, kMaxPositionItems))
        table(kReadTable).setItems(R_Position, positions(b.NByte_IN));
    if (table(kWriteTable).items(W_Position).size() != std::min(b.NByte_OUT, kMaxPositionItems))
        table(kWriteTable).setItems(W_Position, positions(b.NByte_OUT));
}

} // namespace editors::modbus
