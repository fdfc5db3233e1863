#include "editors/modbus/set_access_table.h"

#include "common/text.h"
#include "settings/pargen_file.h"

namespace editors::modbus {

namespace {
const std::vector<int> kSnmpFormatProducts = {18, 30, 1018};
// Of these, only this one takes its map type from the project.
constexpr int kMapTypeFromParGen = 18;

QString yes() { return QStringLiteral("Y"); }
QString no() { return QStringLiteral("N"); }

QStringList startBits() { return {"0", "1", "2", "3", "4", "5", "6", "7"}; }
QStringList snmpFormats()
{
    return {"Byte", "Int 1 byte", "Int 2 bytes", "Int 4 bytes", "Octet String", "Float to Int 1 byte",
            "Float to Int 2 bytes", "Float to Int 4 bytes"};
}

ColumnSpec rowNumber(int slot) { return {nullptr, slot, CellKind::RowNumber, {}, {}, {}, {}, {}}; }
ColumnSpec text(const char* a, int slot) { return {a, slot, CellKind::Text, {}, {}, std::nullopt, {}, {}}; }
ColumnSpec list(const char* a, int slot, QStringList items, std::optional<QString> absent = std::nullopt)
{
    return {a, slot, CellKind::List, std::move(items), {}, std::move(absent), {}, {}};
}
ColumnSpec check(const char* a, int slot, std::optional<QString> absent)
{
    return {a, slot, CellKind::Check, {}, {}, std::move(absent), {}, {}};
}
ColumnSpec enable(int slot) { return {"Enable", slot, CellKind::Check, {}, yes(), yes(), {}, {}}; }
ColumnSpec format(int slot)
{
    ColumnSpec c = list("Format_SNMP", slot, snmpFormats(), QStringLiteral("Byte"));
    c.onlyFor = kSnmpFormatProducts;
    return c;
}

bool readBitType(const QString& type)
{
    const QString k = common::choiceKey(type);
    return k == QLatin1String("COIL STATUS") || k == QLatin1String("INPUT STATUS");
}
bool writeBitType(const QString& type) { return common::choiceKey(type) == QLatin1String("COIL STATUS"); }

using TypeTest = bool (*)(const QString&);

RowPredicate bitType(int typeColumn, TypeTest test, bool want)
{
    return [=](const RowRef& r, const CheckEnv&) { return test(r.text(typeColumn)) == want; };
}

CheckSpec range(int column, int slot, int32_t lo, int32_t hi)
{
    return {CheckKind::Range, column, slot, {lo}, {hi}, false, {}, {}};
}
CheckSpec rangeWithBound(int column, int slot, int32_t lo, Bound hi, RowPredicate when = {})
{
    return {CheckKind::Range, column, slot, {lo}, hi, true, std::move(when), {}};
}
CheckSpec notEmpty(int column, int slot, RowPredicate when = {})
{
    return {CheckKind::NotEmpty, column, slot, {}, {}, false, std::move(when), {}};
}

// The last byte a poll uses must lie within the budget: registers take two bytes each, bits fill
// bytes from the start bit on.
CheckSpec lastByteFits(int slot, int typeColumn, int npColumn, int posColumn, int bitColumn, TypeTest test,
                       const char* budget)
{
    RowPredicate fits = [=](const RowRef& r, const CheckEnv& env) {
        const int64_t position = r.number(posColumn);
        const int64_t npoint = r.number(npColumn);
        const int64_t last = test(r.text(typeColumn))
                                 ? position + (npoint + common::strToIntDef(r.text(bitColumn), 0) - 1) / 8
                                 : position + 2 * npoint - 1;
        return last < env.var(budget);
    };
    return {CheckKind::Custom, posColumn, slot, {}, {}, false, {}, fits};
}

CheckSpec formatChosen(int column, int slot)
{
    RowPredicate when = [](const RowRef&, const CheckEnv& env) {
        return hasSnmpFormat(env.productIndex) && env.var(kSelectTypeMap) == 0;
    };
    return {CheckKind::NotBlank, column, slot, {}, {}, false, when, {}};
}

TableSpec readTable()
{
    TableSpec t;
    t.group = "Modbus_Read";
    t.columns = {
        rowNumber(255),
        enable(1849),
        text("Slave_ID", 256),
        list("Type", 257, {"Coil Status", "Input Status", "Holding Register", "Input Register"}),
        text("Address", 258),
        text("NPoint", 259),
        text("PollTime", 260),
        text("MaxError", 261),
        list("Position", 262, {}),
        list("Bit", 263, startBits()),
        check("Swap", 812, no()),
        check("Swap_Word", 951, no()),
        format(907),
        text("Mnemonic", 264),
    };
    t.keyColumn = R_Slave_ID;
    t.keyTrimmed = true;
    t.enableColumn = R_Enable;
    t.rows.fixed = 512;
    t.errorRowSlot = 276;
    t.deleteAskSlot = 295;
    t.checks = {
        range(R_Slave_ID, 277, 1, 247),
        notEmpty(R_Type, 278),
        range(R_Address, 279, 0, 65535),
        rangeWithBound(R_NPoint, 280, 1, {2000}, bitType(R_Type, readBitType, true)),
        rangeWithBound(R_NPoint, 280, 1, {125}, bitType(R_Type, readBitType, false)),
        range(R_PollTime, 281, 1, 100000000),
        range(R_MaxError, 282, 0, 100000000),
        rangeWithBound(R_Position, 283, 0, {-1, kNByteIn}),
        notEmpty(R_Bit, 284, bitType(R_Type, readBitType, true)),
        lastByteFits(285, R_Type, R_NPoint, R_Position, R_Bit, readBitType, kNByteIn),
        formatChosen(R_Format_SNMP, 909),
    };
    return t;
}

TableSpec writeTable()
{
    TableSpec t;
    t.group = "Modbus_Write";
    t.columns = {
        rowNumber(265),
        enable(1850),
        text("Slave_ID", 266),
        list("Type", 267, {"Coil Status", "Holding Register"}),
        text("Address", 268),
        text("NPoint", 269),
        text("PollTime", 270),
        check("OnChange", 271, std::nullopt),
        text("MaxError", 272),
        list("Position", 273, {}),
        list("Bit", 274, startBits()),
        check("Swap", 813, no()),
        check("Swap_Word", 952, no()),
        format(908),
        check("Force_F16", 1827, no()),
        text("Mnemonic", 275),
    };
    t.keyColumn = W_Slave_ID;
    t.keyTrimmed = true;
    t.enableColumn = W_Enable;
    t.rows.fixed = 512;
    t.errorRowSlot = 276;
    t.deleteAskSlot = 295;
    t.checks = {
        range(W_Slave_ID, 286, 0, 247),
        notEmpty(W_Type, 287),
        range(W_Address, 288, 0, 65535),
        rangeWithBound(W_NPoint, 289, 1, {1968}, bitType(W_Type, writeBitType, true)),
        rangeWithBound(W_NPoint, 289, 1, {123}, bitType(W_Type, writeBitType, false)),
        range(W_PollTime, 290, 0, 100000000),
        range(W_MaxError, 291, 0, 100000000),
        rangeWithBound(W_Position, 292, 0, {-1, kNByteOut}),
        notEmpty(W_Bit, 293, bitType(W_Type, writeBitType, true)),
        lastByteFits(294, W_Type, W_NPoint, W_Position, W_Bit, writeBitType, kNByteOut),
        formatChosen(W_Format_SNMP, 910),
    };
    return t;
}

struct BudgetRow {
    std::vector<int> products;
    const char* readKey;   // ParGen.xml key of the read table's budget
    const char* writeKey;  // and of the write table's
    int def;
};
const BudgetRow kBudgetsFromParGen[] = {
    {{4, 25}, "MODBUS_MASTER_NB_OUT", "MODBUS_MASTER_NB_IN", 512},
};
constexpr int kFixedBudget = 1024;

// A budget read from the project bounds the Position list; beyond this it would only stall the window.
constexpr int kMaxPositionItems = 65536;

QStringList positions(int count)
{
    count = std::min(count, kMaxPositionItems);
    QStringList items;
    items.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) items.append(QString::number(i));
    return items;
}
} // namespace

const FileSpec& setAccessFile()
{
    static const FileSpec desc{
        "EtherNetIP_to_Modbus",
        &shell::ProjectFiles::FileName_ModbusM_SetAccess,
        {readTable(), writeTable()},
        {{{4, 2004}, "1.817"}, {{18, 1018}, "1.701"}, {{25}, "1.003"}, {{30}, "1.002"}, {{3004}, "1.001"}},
    };
    return desc;
}

bool hasSnmpFormat(int productIndex) { return listedFor(kSnmpFormatProducts, productIndex); }

ByteBudgets byteBudgets(int productIndex, const QString& parGenPath)
{
    for (const BudgetRow& row : kBudgetsFromParGen) {
        if (!listedFor(row.products, productIndex)) continue;
        const auto parGen = settings::ParGenFile::load(parGenPath);
        return {parGen.integer(row.readKey, row.def), parGen.integer(row.writeKey, row.def)};
    }
    return {kFixedBudget, kFixedBudget};
}

int selectTypeMap(int productIndex, const QString& parGenPath)
{
    if (!hasSnmpFormat(productIndex)) return 0;
    if (productIndex != kMapTypeFromParGen) return 1;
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
