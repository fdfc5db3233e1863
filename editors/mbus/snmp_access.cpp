/*
 * Turns the SNMP entries of an M-Bus network into grid rows, sets out how those rows are checked,
 * and writes the edited rows back. Populate_SNMP_Table puts the node and variable index into the
 * first two data columns, and Copy_SNMP_Values finds each entry by these two numbers alone. Nodes
 * and variables must therefore keep their places between the two calls. Copying refuses no value,
 * so keeping bad ones out of the network rests on Controllo_dati being run first; it changes
 * neither grid nor network.
 */
#include "editors/mbus/snmp_access.h"

#include "common/text.h"
#include "editors/columns.h"
#include "editors/table_file.h"
#include "products/converters.h"

#include <algorithm>
#include <array>
#include <set>

namespace editors::mbus {

namespace {
namespace col = editors::columns;
namespace mb = tables::mbus;
const QString kY = QStringLiteral("Y");
const QString kN = QStringLiteral("N");
constexpr int kTypedWidth = 15;  // typing stops there; filled texts keep their length
constexpr int kFirstHint = 1920;

// In grid order: name i belongs to column i + 1, because column 0 is the row number. snmpTableSpec
// picks names by index and snmpGroup lists its attributes in the same order, so inserting a name
// shifts both.
const char* const kNames[] = {"N_ID", "V_ID", "Node", "Variable", "Community_Name", "Type", "On_Change",
                              "On_Timer", "Time", "NumBits", "Description", "IP_Address", "Mnemonic"};

// Check_Identifier gives 0 for a text it accepts. The community is tested with mode 0, the
// description with mode 1.
bool identifier(const RowRef& r, int column, int mode) { return products::Check_Identifier(r.text(column), mode) == 0; }

using Cells = std::array<QString, 13>;

// The cells run in grid order from column 1. An entry without a description shows defaultDesc
// instead, and since Copy_SNMP_Values takes the cell as it stands, that default is stored in the
// network on write-back.
Cells rowOf(int nodeIndex, int varIndex, const mb::Node& n, const QString& what, const mb::SnmpEntry& e,
            const char* bytes, const QString& defaultDesc)
{
    const QString node = n.idType != 0 ? QStringLiteral("ID Sec : %1 - %2").arg(n.idSecondary).arg(n.description)
                                       : QStringLiteral("ID Pri : %1 - %2").arg(n.idPrimary).arg(n.description);
    return {QString::number(nodeIndex), QString::number(varIndex), node, what, e.commName,
            QStringLiteral("String"), e.onChange ? kY : kN, e.onTimer ? kY : kN,
            QString::number(e.timer), QString::fromLatin1(bytes), e.desc.isEmpty() ? defaultDesc : e.desc,
            e.ipAdd, e.mnemonic};
}
} // namespace

const tables::Group& snmpGroup()
{
    static const tables::Group g = [] {
        tables::Group group{.rowElement = "row"};
        for (const char* name : kNames) group.attributes.push_back({.name = name, .absent = QString()});
        return group;
    }();
    return g;
}

const TableSpec& snmpTableSpec()
{
    static const TableSpec table = [] {
        // The time counts only for rows that trap on timer.
        CheckSpec time = col::range(kColTime, 1935, 1, 1000000000);
        // A lower-case "y" counts as on timer too. On other rows the time is not tested and may
        // hold text that is no number.
        time.when = [](const RowRef& r, const CheckEnv&) { return common::upperAZ(r.text(kColOnTimer)) == kY; };
        ColumnSpec community = col::list(kNames[4], 1911, {QStringLiteral("Public"), QStringLiteral("Private")});
        community.typed = true;
        community.maxLength = kTypedWidth;
        ColumnSpec description = col::text(kNames[10], 1917);
        description.maxLength = kTypedWidth;
        TableSpec t{
            .columns = {col::rowNumber(1906), col::readOnly(kNames[0], 1907), col::readOnly(kNames[1], 1908),
                        col::readOnly(kNames[2], 1909), col::readOnly(kNames[3], 1910), community,
                        col::readOnly(kNames[5], 1912), col::check(kNames[6], 1913), col::check(kNames[7], 1914),
                        col::text(kNames[8], 1915), col::readOnly(kNames[9], 1916), description,
                        col::text(kNames[11], 1918), col::text(kNames[12], 1919)},
            .keyColumn = -1,  // every row, the empty one of an empty grid too
            .errorRowSlot = 1933,
            .checks = {col::custom(kColCommunity, 1934, [](const RowRef& r, const CheckEnv&) { return identifier(r, kColCommunity, 0); }),
                       time,
                       col::custom(kColDescription, 1936, [](const RowRef& r, const CheckEnv&) { return identifier(r, kColDescription, 1); }),
                       col::custom(kColIp, 1937, [](const RowRef& r, const CheckEnv&) {
                           uint8_t b[4];
                           // Split_IP_Address returns true when it cannot split the text, so its
                           // result is negated here; the four bytes themselves are not used.
                           return !products::Split_IP_Address(r.text(kColIp), b[0], b[1], b[2], b[3]);
                       })},
        };
        // Every column after the row number has its hint, in column order.
        for (int c = kColNodeIndex; c <= kColMnemonic; ++c) t.columns[size_t(c)].hintSlot = kFirstHint + c - kColNodeIndex;
        return t;
    }();
    return table;
}

void Populate_SNMP_Table(const mb::Network& net, TableModel& grid)
{
    // Rows are collected before the grid is touched, since their number has to be known for
    // setRowCount.
    std::vector<Cells> rows;
    for (size_t i = 0; i < net.nodes.size(); ++i) {
        const mb::Node& n = net.nodes[i];
        // A disabled node hides its variables as well, but still counts in i: with node 0
        // disabled, the rows of the next node carry index 1, which is its true place in net.nodes.
        if (!n.enable) continue;
        if (n.nodeState == 1) rows.push_back(rowOf(int(i), kNodeStateRow, n, QStringLiteral("Node State"), n.ns, "3", n.description + QStringLiteral("NodeState")));
        if (n.identNum == 1) rows.push_back(rowOf(int(i), kIdentRow, n, QStringLiteral("Identification Number"), n.in, "8", n.description + QStringLiteral("IdentNum")));
        for (size_t v = 0; v < n.vars.size(); ++v)
            if (n.vars[v].enable) rows.push_back(rowOf(int(i), int(v), n, n.vars[v].description, n.vars[v].snmp, "20", n.description + n.vars[v].description));
    }
    grid.beginBulk();
    // One empty row when there is nothing, as the grid always shows one; its empty address refuses OK.
    grid.setRowCount(std::max<int>(1, int(rows.size())));
    // Removes what an earlier filling left and keeps the single placeholder row blank when there
    // are no entries.
    for (int r = 1; r <= grid.rows(); ++r) grid.clearRow(r);
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 13; ++c) grid.setCellQuiet(int(r) + 1, c + 1, rows[r][size_t(c)]);
    grid.endBulk();
}

void Copy_SNMP_Values(const TableModel& grid, mb::Network& net)
{
    for (int r = 1; r <= grid.rows(); ++r) {
        // The default -3 lies below both special row values (-1 and -2), so a blank or unreadable
        // index fails the range tests below and the row is skipped.
        const int ni = common::strToIntDef(grid.cell(r, kColNodeIndex), -3);
        const int vi = common::strToIntDef(grid.cell(r, kColVarIndex), -3);
        if (ni < 0 || size_t(ni) >= net.nodes.size()) continue;
        mb::Node& n = net.nodes[size_t(ni)];
        if (vi < kIdentRow || (vi >= 0 && size_t(vi) >= n.vars.size())) continue;
        // The tests above leave vi as -1, -2 or a valid variable index, so n.vars is indexed only
        // with a number inside it.
        mb::SnmpEntry& e = vi == kNodeStateRow ? n.ns : vi == kIdentRow ? n.in : n.vars[size_t(vi)].snmp;
        e.commName = grid.cell(r, kColCommunity);
        e.onChange = grid.cell(r, kColOnChange) == kY;
        e.onTimer = grid.cell(r, kColOnTimer) == kY;
        // Text that is no number becomes 0, which can happen on rows whose timer is off because
        // their time was not checked.
        e.timer = common::strToIntDef(grid.cell(r, kColTime), 0);
        e.desc = grid.cell(r, kColDescription);
        e.ipAdd = grid.cell(r, kColIp);
        e.mnemonic = grid.cell(r, kColMnemonic);
    }
}

std::optional<QString> Controllo_dati(const TableModel& grid, const state::LangStrings& lang)
{
    const FileSpec desc{.tables = {snmpTableSpec()}};
    if (const auto failure = checkTables(desc, {&grid}, {}, lang)) return failure->message;
    // Descriptions must differ across the whole grid, compared exactly, case included. Two enabled
    // nodes both described as "Meter" that publish their state and have no own text both get
    // "MeterNodeState", and the second one is refused.
    std::set<QString> seen;
    for (int r = 1; r <= usedRows(grid); ++r)
        if (!seen.insert(grid.cell(r, kColDescription)).second) return lang[1938];
    return std::nullopt;
}

} // namespace editors::mbus
