/*
 * Describes the read and write object grids that share one SNMP trap file, and the editor that
 * fits them to the product. Hide_Columns turns the product and its map type into a layout, hides
 * columns by it and puts the conversion flag into env, where the checks read it. Column and flag
 * must change together, or the user could be stopped by a cell that is not shown. Row checks run
 * first, and checkAll then compares the descriptions across both grids.
 */
#include "editors/snmp/snmp_trap_table.h"

#include "common/text.h"
#include "editors/columns.h"
#include "editors/table_file.h"
#include "products/converters.h"
#include "tables/pargen_file.h"
#include "tables/pargen_keys.h"

#include <QSet>

namespace editors::snmp {

namespace {
namespace st = tables::snmp_trap;
using namespace editors::columns;

constexpr int kPositions = 1024;
constexpr int kErrorRow = 1060;

QStringList types() { return {"Int", "String"}; }
QStringList conversions()
{
    return {"None",       "Float",       "Float * 10", "Float * 100", "Float * 1000", "Float / 10",
            "Float / 100", "Float / 1000", "Int * 10",   "Int * 100",   "Int * 1000"};
}

// The type test compares without trimming, as the agent does.
bool isInt(const RowRef& r, int typeColumn) { return common::upperAZ(r.text(typeColumn)) == QLatin1String("INT"); }

// With want = false it picks every row that is not Int, so an empty type or one with a leading
// space is held to the string rules.
RowPredicate intType(int typeColumn, bool want)
{
    return [=](const RowRef& r, const CheckEnv&) { return isInt(r, typeColumn) == want; };
}

CheckSpec identifier(int column, int slot, int mode)
{
    return custom(column, slot, [=](const RowRef& r, const CheckEnv&) { return products::Check_Identifier(r.text(column), mode) == 0; });
}

// Int rows are skipped. The bit must read exactly 0 once trimmed, so "00" fails as well as "1".
CheckSpec stringStartsAtBitZero(int bitColumn, int typeColumn, int slot)
{
    return custom(bitColumn, slot, [=](const RowRef& r, const CheckEnv&) { return common::trim(r.text(bitColumn)) == QLatin1String("0"); },
                  intType(typeColumn, false));
}

CheckSpec conversionChosen(int column, int slot)
{
    // The flag is looked up when the check runs, not when this description is built, so one static
    // description serves products with and without the column.
    return {.kind = CheckKind::NotBlank, .column = column, .slot = slot,
            .when = [](const RowRef&, const CheckEnv& env) { return env.var(kShowConversion) != 0; }};
}

ColumnSpec positionList(int slot) { return list(st::Position, slot, positions(kPositions)); }

// The agent keeps 15 characters of a community or a description.
constexpr int kTextWidth = 15;

ColumnSpec community(int slot)
{
    ColumnSpec c = list(st::Community_Name, slot, {"Public", "Private"});
    c.typed = true;
    c.maxLength = kTextWidth;
    return c;
}

ColumnSpec description(int slot)
{
    ColumnSpec c = text(st::Description, slot);
    c.maxLength = kTextWidth;
    return c;
}

// The header hint of column c (c >= 1) is entry c - 1 of the table's hint slots.
void hints(TableSpec& t, std::initializer_list<int> hintSlots)
{
    // Column 0, the object number, gets no hint. The columns must already be in place, and the
    // list must be at least one shorter than they are, as the index is not checked. Entry 13 of
    // the read table, slot 1083, goes to column 13, R_Conversion.
    int c = 1;
    for (int slot : hintSlots) t.columns[size_t(c++)].hintSlot = slot;
}

void number(TableSpec& t, int enableColumn)
{
    t.enableColumn = enableColumn;
    t.enableUpperCased = true;
    t.insertEmpties = true;
    t.numberEnabledRows = true;
    t.keyTrimmed = true;
    t.errorRowSlot = kErrorRow;
    t.deleteAskSlot = 1075;
}

TableSpec readTable()
{
    TableSpec t;
    // The order must match ReadColumn: checks, hints and hidden columns all go by these numbers.
    t.columns = {
        rowNumber(1016),
        enable(st::Enable, 1017),
        community(1018),
        list(st::Type, 1019, types()),
        check(st::On_Change, 1020),
        check(st::On_Command, 1021),
        check(st::On_Timer, 1022),
        text(st::Time, 1023),
        positionList(1024),
        list(st::Bit, 1025, startBits()),
        text(st::NumBits, 1026),
        description(1027),
        text(st::IP_Address, 1028),
        list(st::Conversion, 1081, conversions()),
        text(st::Mnemonic, 1029),
    };
    t.keyColumn = R_Community_Name;
    number(t, R_Enable);
    hints(t, {1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1083, 1051});
    const RowPredicate onTimer = [](const RowRef& r, const CheckEnv&) { return common::upperAZ(r.text(R_On_Timer)) == QLatin1String("Y"); };
    const RowPredicate ipValid = [](const RowRef& r, const CheckEnv&) {
        uint8_t a = 0, b = 0, c = 0, d = 0;
        return !products::Split_IP_Address(r.text(R_IP_Address), a, b, c, d);
    };
    // The two NumBits checks exclude each other by type: 20 bits pass for an Int row and fail for
    // a String row, whose limit is 16. Time is checked only with On_Timer ticked, where a
    // lower-case y counts too.
    t.checks = {
        identifier(R_Community_Name, 1076, 0),
        {.kind = CheckKind::NotBlank, .column = R_Type, .slot = 1061},
        {.kind = CheckKind::Range, .column = R_Time, .slot = 1062, .lo = {1}, .hi = {1000000000}, .when = onTimer},
        {.kind = CheckKind::NotBlank, .column = R_Position, .slot = 1063},
        {.kind = CheckKind::NotBlank, .column = R_Bit, .slot = 1064},
        stringStartsAtBitZero(R_Bit, R_Type, 1065),
        {.kind = CheckKind::Range, .column = R_NumBits, .slot = 1066, .lo = {1}, .hi = {64}, .when = intType(R_Type, true)},
        {.kind = CheckKind::Range, .column = R_NumBits, .slot = 1067, .lo = {1}, .hi = {16}, .when = intType(R_Type, false)},
        identifier(R_Description, 1077, 1),
        custom(R_IP_Address, 1068, ipValid),
        conversionChosen(R_Conversion, 1085),
    };
    return t;
}

TableSpec writeTable()
{
    TableSpec t;
    t.columns = {
        rowNumber(1030),
        enable(st::Enable, 1031),
        community(1032),
        list(st::Type, 1033, types()),
        positionList(1034),
        list(st::Bit, 1035, startBits()),
        text(st::NumBits, 1036),
        description(1037),
        list(st::Conversion, 1082, conversions()),
        text(st::Mnemonic, 1038),
    };
    t.keyColumn = W_Community_Name;
    number(t, W_Enable);
    hints(t, {1052, 1053, 1054, 1055, 1056, 1057, 1058, 1084, 1059});
    // The rules of the read table without timer and IP address, each with a message slot of its
    // own.
    t.checks = {
        identifier(W_Community_Name, 1078, 0),
        {.kind = CheckKind::NotBlank, .column = W_Type, .slot = 1069},
        {.kind = CheckKind::NotBlank, .column = W_Position, .slot = 1070},
        {.kind = CheckKind::NotBlank, .column = W_Bit, .slot = 1071},
        stringStartsAtBitZero(W_Bit, W_Type, 1072),
        {.kind = CheckKind::Range, .column = W_NumBits, .slot = 1073, .lo = {1}, .hi = {64}, .when = intType(W_Type, true)},
        {.kind = CheckKind::Range, .column = W_NumBits, .slot = 1074, .lo = {1}, .hi = {16}, .when = intType(W_Type, false)},
        identifier(W_Description, 1079, 1),
        conversionChosen(W_Conversion, 1086),
    };
    return t;
}

// Where the user chooses the map type, only the dynamic map converts.
bool conversionByMapType(int productIndex)
{
    return products::hasSnmpConversion(productIndex) && products::snmpMapType(productIndex) == products::SnmpMapType::Chosen;
}
} // namespace

const FileSpec& snmpTrapFile()
{
    // The order must agree with kReadTable and kWriteTable and with the schema's groups, which
    // TableEditor pairs with the tables by index.
    static const FileSpec desc{.schema = &st::schema(), .tables = {readTable(), writeTable()}};
    return desc;
}

int snmpMapTypeOf(const tables::ParGenReading& parGen)
{
    const tables::ParGenFile& file = parGen.file();
    // Falling back to 1 keeps the conversion in the layout; a readable file without the key gives
    // 0 below, which takes it out where the user chooses the map type.
    if (!file.exists() || file.failed()) return 1;
    return file.integer(tables::pargen::snmp::MAP_TYPE);
}

SnmpLayout snmpLayout(int productIndex, int mapType)
{
    // A product without conversion never shows it, whatever the map type; one whose map type is
    // not the user's choice always does; where the user chooses, 1 shows it and any other value
    // hides it.
    const bool conversion = products::hasSnmpConversion(productIndex) && (!conversionByMapType(productIndex) || mapType == 1);
    return {!products::hidesOnCmd(productIndex), conversion, st::hasWriteRows(productIndex)};
}

SnmpTrapEditor::SnmpTrapEditor(state::AppState& state) : TableEditor(snmpTrapFile(), state)
{
    // Gives layout() its value before the first show. The base class has already set
    // env.productIndex, and parGen() makes a reading of its own here.
    Hide_Columns();
}

void SnmpTrapEditor::Hide_Columns()
{
    // ParGen.xml is read only where the user chooses the map type; elsewhere snmpLayout ignores
    // the number, so the 1 has no effect.
    const int mapType = conversionByMapType(env.productIndex) ? snmpMapTypeOf(parGen()) : 1;
    layout_ = snmpLayout(env.productIndex, mapType);
    env.vars[kShowConversion] = layout_.conversion ? 1 : 0;
    table(kReadTable).setHidden(R_On_Command, !layout_.onCommand);
    table(kReadTable).setHidden(R_Conversion, !layout_.conversion);
    table(kWriteTable).setHidden(W_Conversion, !layout_.conversion);
}

void SnmpTrapEditor::Index_Row_Build(int t)
{
    // The numbers follow the Enable cells by themselves; the views only need to repaint column 0.
    TableModel& m = table(t);
    m.rowsChanged(1, m.rows());
}

void SnmpTrapEditor::beforeLoad()
{
    // Repeated at each show because the map type in ParGen.xml may have changed since the last
    // one.
    Hide_Columns();
}

std::optional<QString> SnmpTrapEditor::checkAll() const
{
    // Descriptions name the MIB objects: no two enabled rows of both tables may share one, empty included.
    QSet<QString> seen;
    // One set serves both tables, so a read row and a write row both described as Level clash. The
    // text is compared exactly: Level and level count as different.
    for (int t = 0; t < tableCount(); ++t) {
        const TableModel& m = table(t);
        const int description = t == kReadTable ? int(R_Description) : int(W_Description);
        const int used = usedRowsFor(m, m.productIndex());
        for (int r = 1; r <= used; ++r) {
            if (!isCheckedRow(m, r)) continue;
            if (seen.contains(m.cell(r, description))) return state().Lang_Strings[1080];
            seen.insert(m.cell(r, description));
        }
    }
    return std::nullopt;
}

} // namespace editors::snmp
