/*
 * Tests the SNMP access grid of the MBus editor: how a network becomes rows, which rows the check
 * rejects, and how edited cells return to the network. Populate_SNMP_Table fills the model, the
 * test alters cells, then Controllo_dati yields a message or nullopt, or Copy_SNMP_Values writes
 * the cells back. Expected messages are assembled from the same language table that the model and
 * the check receive, so they follow slot numbers rather than fixed wording.
 */
#include "editors/mbus/snmp_access.h"

#include "editors/grid_rows.h"
#include "tests/editors/editor_fixture.h"

using namespace editors::mbus;
namespace mb = tables::mbus;

namespace {
// Members are initialised in declaration order, so lang must stay above model, whose constructor
// takes it.
struct Grid {
    Grid() : model(snmpGroup(), snmpTableSpec(), lang, 21) {}
    state::LangStrings lang;
    editors::TableModel model;
};

// Yields exactly two rows: the state of node 4, then its variable "v". The disabled variable "off"
// and the disabled node "x" must produce none, even though "x" has nodeState set.
mb::Network meter()
{
    mb::Network net;
    mb::Node n{.description = QStringLiteral("Meter"), .idPrimary = 4, .nodeState = 1};
    n.ns.onTimer = false;
    n.vars.push_back({.enable = true, .description = QStringLiteral("v"), .snmp = {.onTimer = false}});
    n.vars.push_back({.enable = false, .description = QStringLiteral("off")});
    net.nodes.push_back(n);
    net.nodes.push_back({.enable = false, .description = QStringLiteral("x"), .nodeState = 1});
    return net;
}

// Writes just three columns; timer settings and everything else in the row keep their earlier
// values. Callers pass a lower-case description because an upper-case first letter is rejected.
void fillValid(editors::TableModel& m, int r, const char* desc)
{
    m.setCell(r, kColDescription, QString::fromLatin1(desc));
    m.setCell(r, kColIp, QStringLiteral("10.0.0.1"));
    m.setCell(r, kColCommunity, QStringLiteral("public"));
}
} // namespace

TEST(MBusSnmpAccess, RowsFromTheNetwork)
{
    Grid g;
    Populate_SNMP_Table(meter(), g.model);
    ASSERT_EQ(g.model.rows(), 2);
    EXPECT_EQ(g.model.cell(1, kColNode), "ID Pri : 4 - Meter");
    EXPECT_EQ(g.model.cell(1, kColVariable), "Node State");
    EXPECT_EQ(g.model.cell(1, kColVarIndex), "-1");
    // With no description stored, the default joins the node's description to "NodeState"; for a
    // variable it joins it to the variable's own, giving "Meterv".
    EXPECT_EQ(g.model.cell(1, kColDescription), "MeterNodeState");
    EXPECT_EQ(g.model.cell(1, kColNumBits), "3");
    EXPECT_EQ(g.model.cell(2, kColDescription), "Meterv");
    EXPECT_EQ(g.model.cell(2, kColNumBits), "20");
    // the default description starts with an upper-case letter: 1936 on row 1
    EXPECT_EQ(Controllo_dati(g.model, g.lang), g.lang[1933] + "1" + g.lang[1936]);
}

TEST(MBusSnmpAccess, Checks)
{
    Grid g;
    Populate_SNMP_Table(meter(), g.model);
    const struct {
        const char* name;
        int column;
        const char* text;
        int slot;
    } cases[] = {
        {"community with a blank", kColCommunity, "pub lic", 1934},
        {"time 0 on timer", kColTime, "0", 1935},
        {"bad address", kColIp, "10.0.0.256", 1937},
        {"empty address", kColIp, "", 1937},
    };
    // Both rows are refilled on each pass because the grid is shared and the previous case left a
    // bad cell in row 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillValid(g.model, 1, "state");
        fillValid(g.model, 2, "value");
        g.model.setCell(1, kColOnTimer, QStringLiteral("Y"));
        g.model.setCell(1, kColTime, QStringLiteral("100"));
        // Applied last, so this is the one invalid cell and the message must come from it; for
        // example, 256 exceeds the 255 limit of an address octet.
        g.model.setCell(1, c.column, QString::fromLatin1(c.text));
        EXPECT_EQ(Controllo_dati(g.model, g.lang), g.lang[1933] + "1" + g.lang[c.slot]);
    }
    fillValid(g.model, 1, "state");
    g.model.setCell(1, kColOnTimer, QStringLiteral("N"));
    g.model.setCell(1, kColTime, QStringLiteral("0"));  // not timed: any time
    EXPECT_EQ(Controllo_dati(g.model, g.lang), std::nullopt);
    // Here the message is slot 1938 alone, with no row number in it.
    fillValid(g.model, 1, "");
    fillValid(g.model, 2, "");
    EXPECT_EQ(Controllo_dati(g.model, g.lang), g.lang[1938]);  // two empty descriptions
}

TEST(MBusSnmpAccess, EmptyGridRefusedAndValuesGoBack)
{
    Grid g;
    Populate_SNMP_Table({}, g.model);
    EXPECT_EQ(g.model.rows(), 1);
    // The one empty row is checked too: its address is empty.
    EXPECT_EQ(Controllo_dati(g.model, g.lang), g.lang[1933] + "1" + g.lang[1937]);

    mb::Network net = meter();
    Populate_SNMP_Table(net, g.model);
    g.model.setCell(1, kColCommunity, QStringLiteral("Private"));
    g.model.setCell(1, kColOnTimer, QStringLiteral("Y"));
    g.model.setCell(1, kColTime, QStringLiteral("250"));
    g.model.setCell(2, kColIp, QStringLiteral("10.1.1.1"));
    // Row 1 goes back to the node's own ns settings and row 2 to the snmp settings of its first
    // variable.
    Copy_SNMP_Values(g.model, net);
    EXPECT_EQ(net.nodes[0].ns.commName, "Private");
    EXPECT_TRUE(net.nodes[0].ns.onTimer);
    EXPECT_EQ(net.nodes[0].ns.timer, 250);
    EXPECT_EQ(net.nodes[0].ns.desc, "MeterNodeState");  // the shown default is stored
    EXPECT_EQ(net.nodes[0].vars[0].snmp.ipAdd, "10.1.1.1");
}

TEST(MBusSnmpAccess, ReadOnlyCellsRefuseEditPasteAndClear)
{
    Grid g;
    Populate_SNMP_Table(meter(), g.model);
    // Model indexes count rows from 0 while cell() counts from 1, so index(0, c) and cell(1, c)
    // are the same cell.
    const auto at = [&](int column) { return g.model.index(0, column); };
    for (int c : {kColNodeIndex, kColVarIndex, kColNode, kColVariable, kColType, kColNumBits}) {
        SCOPED_TRACE(c);
        const QString before = g.model.cell(1, c);
        EXPECT_FALSE(g.model.flags(at(c)) & Qt::ItemIsEditable);
        EXPECT_FALSE(g.model.setData(at(c), QStringLiteral("7")));
        // An empty string stands for clearing the cell, which must be refused like any other edit.
        EXPECT_FALSE(g.model.setData(at(c), QString()));
        EXPECT_EQ(g.model.cell(1, c), before);
        EXPECT_EQ(g.model.data(at(c)).toString(), before);
    }
    EXPECT_TRUE(g.model.setData(at(kColMnemonic), QStringLiteral("m")));

    // Row 2's texts pasted onto row 1: the editable cells take them, the read-only ones stay.
    QStringList clip;
    editors::Grid_Copy_Row(g.model, 2, clip);
    testing_support::ScriptedUi ui;
    // The answer has to be queued before the paste, which asks for confirmation when the target
    // row is in use.
    ui.answers.push_back(platform::Answer::Yes);  // row 1 is used
    editors::Grid_Paste_Row(g.model, 1, true, clip, ui, g.lang);
    EXPECT_EQ(g.model.cell(1, kColDescription), "Meterv");
    EXPECT_EQ(g.model.cell(1, kColVariable), "Node State");
    EXPECT_EQ(g.model.cell(1, kColVarIndex), "-1");
    EXPECT_EQ(g.model.cell(1, kColNumBits), "3");
}

TEST(MBusSnmpAccess, HeaderHintsAndTypedWidths)
{
    Grid g;
    const auto hint = [&](int c) { return g.model.headerData(c, Qt::Horizontal, Qt::ToolTipRole); };
    EXPECT_FALSE(hint(0).isValid());
    EXPECT_EQ(hint(kColNodeIndex).toString(), "Index of MBus Node");
    EXPECT_EQ(hint(kColMnemonic).toString(), "Insert a Description of SNMP Trap");
    Populate_SNMP_Table(meter(), g.model);
    // The 17 letters a to q are cut after the fifteenth, o.
    g.model.setData(g.model.index(0, kColDescription), QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(g.model.cell(1, kColDescription), "abcdefghijklmno");  // typing stops at 15
}
