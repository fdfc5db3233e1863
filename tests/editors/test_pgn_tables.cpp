// The PGN tables of J1939 and NMEA 2000: every check in its order, the budgets, the key, the older
// send form.
#include "editors/pgn/pgn_tables.h"

#include "editors/table_model.h"
#include "tests/editors/editor_fixture.h"

namespace {

using namespace editors;
using namespace editors::pgn;
using editors_testing::Project;

// The editor works on the state held by the Project base, which C++ builds before the members and
// destroys after them, so the state outlives the editor. The constructor already calls show(), so
// a test can fill cells at once. A test that needs a file on disk before show() has to build
// Project and PgnEditor separately.
struct Pgn : Project {
    Pgn(PgnTable table, int product) : Project(product), editor(table, state) { editor.show(); }
    TableModel& grid() { return editor.table(0); }
    PgnEditor editor;
};

using Cells = std::vector<std::pair<int, const char*>>;

// One table content and the single outcome expected from check(). The rows list only the cells to
// set, from grid row 1 down; other cells stay as show() left them. The last three members are read
// only when slot is not 0.
struct CheckCase {
    const char* name;
    PgnTable table;
    std::vector<Cells> rows;
    int slot;          // 0: the table passes
    int row = 0;       // the row the message names; 0: no row prefix
    const char* tail = "";  // text after the message
};

int productOf(PgnTable t) { return t == PgnTable::J1939Receive || t == PgnTable::J1939Send ? 6 : 7; }
// Each table has its own text for the row prefix, so the same kind of failure reads differently
// per table. The number of the row is appended by the caller.
int errorRowSlot(PgnTable t)
{
    switch (t) {
    case PgnTable::J1939Receive: return 598;
    case PgnTable::J1939Send: return 622;
    case PgnTable::NmeaReceive: return 212;
    case PgnTable::NmeaSend: return 237;
    }
    // Not reached for the four tables above; it gives the function a value on every path.
    return 0;
}

class PgnChecks : public ::testing::TestWithParam<CheckCase> {};

// The message is compared whole, so a row that breaks several rules passes the test only if the
// expected check comes first.
TEST_P(PgnChecks, FirstFailingField)
{
    const CheckCase& c = GetParam();
    Pgn p(c.table, productOf(c.table));
    // The vector counts from 0 and the grid from 1, hence the + 1. Cells are set in list order, so
    // a column listed twice ends up with its last text.
    for (size_t r = 0; r < c.rows.size(); ++r)
        for (const auto& [column, text] : c.rows[r]) p.grid().setCell(int(r) + 1, column, QString::fromUtf8(text));
    const auto failure = p.editor.check();
    if (c.slot == 0) {
        EXPECT_FALSE(failure) << failure->message.toStdString();
        return;
    }
    // Stops the test here when nothing failed, because the failure is dereferenced below.
    ASSERT_TRUE(failure);
    const state::LangStrings& lang = p.state.Lang_Strings;
    // A budget failure concerns the sum over the rows and so names none. For example,
    // J1939StartPlusCountAbove8 expects text 598, "2" and text 636, while J1939BudgetExceeded
    // expects just text 604 and "1438".
    const QString prefix = c.row ? lang[errorRowSlot(c.table)] + QString::number(c.row) : QString();
    EXPECT_EQ(failure->message, prefix + lang[c.slot] + QString::fromUtf8(c.tail));
}

// A J1939 receive row that passes: data page, PGN, source address.
Cells jr(std::initializer_list<std::pair<int, const char*>> more = {})
{
    // The extra cells go behind the defaults and are set after them, so they can replace one as
    // well as add one: with {JR_PGN, "65536"} the grid gets 65226 first and then 65536.
    Cells c = {{JR_DP, "0"}, {JR_PGN, "65226"}, {JR_SA, "1"}};
    c.insert(c.end(), more);
    return c;
}
// A J1939 send row that passes when the byte count does; the count is the parameter because the
// budget cases add it up over rows.
Cells js(const char* bytes)
{
    return {{JS_Priority, "6"}, {JS_DP, "0"}, {JS_PGN, "65226"}, {JS_SA, "128"}, {JS_TP_NByte, bytes}};
}
// As jr(), for NMEA 2000: there is no data page column, and the default PGN 130306 needs 17 bits.
Cells nr(std::initializer_list<std::pair<int, const char*>> more = {})
{
    Cells c = {{NR_PGN, "130306"}, {NR_SA, "1"}};
    c.insert(c.end(), more);
    return c;
}
Cells ns(const char* bytes) { return {{NS_Priority, "2"}, {NS_PGN, "65226"}, {NS_SA, "1"}, {NS_TP_NByte, bytes}}; }

// Two of these rows take 1400 of the 1438 bytes, which leaves 38: a third row of 38 fills the
// budget exactly and one of 39 exceeds it.
const Cells tp700 = jr({{JR_TP, "Y"}, {JR_TP_Start, "0"}, {JR_TP_NByte, "700"}});

// Most limits are tried at their edge. A plain frame refuses 5 + 4 = 9 bytes, above 8. Transport
// refuses 1000 + 786 = 1786, and a start of 1786 gets its own message even with count 0, so the
// start is checked before the sum. A fast packet passes at 200 + 23 = 223 and fails at 224; with
// both flags set, 300 + 100 = 400 passes, since the transport limit applies. A count of 0 is
// refused in J1939 send and accepted in NMEA send. The names become test names, so they must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PgnChecks,
    ::testing::Values(
        CheckCase{"J1939WholeFrame", PgnTable::J1939Receive, {jr(), jr({{JR_TP_Start, "2"}, {JR_TP_NByte, "3"}})}, 0},
        CheckCase{"J1939NoDataPage", PgnTable::J1939Receive, {{{JR_PGN, "1"}}}, 599, 1},
        CheckCase{"J1939PgnAbove16Bits", PgnTable::J1939Receive, {jr({{JR_PGN, "65536"}})}, 600, 1},
        CheckCase{"J1939StartPlusCountAbove8", PgnTable::J1939Receive, {jr(), jr({{JR_TP_Start, "5"}, {JR_TP_NByte, "4"}})}, 636, 2},
        CheckCase{"J1939OnlyStart", PgnTable::J1939Receive, {jr({{JR_TP_Start, "1"}})}, 633, 1},
        CheckCase{"J1939TransportStartTooFar", PgnTable::J1939Receive, {jr({{JR_TP, "Y"}, {JR_TP_Start, "1786"}, {JR_TP_NByte, "0"}})}, 602, 1},
        CheckCase{"J1939TransportPastTheEnd", PgnTable::J1939Receive, {jr({{JR_TP, "Y"}, {JR_TP_Start, "1000"}, {JR_TP_NByte, "786"}})}, 603, 1},
        CheckCase{"J1939BudgetFull", PgnTable::J1939Receive,
                  {tp700, tp700, jr({{JR_TP, "Y"}, {JR_TP_Start, "0"}, {JR_TP_NByte, "38"}})}, 0},
        CheckCase{"J1939BudgetExceeded", PgnTable::J1939Receive,
                  {tp700, tp700, jr({{JR_TP, "Y"}, {JR_TP_Start, "0"}, {JR_TP_NByte, "39"}})}, 604, 0, "1438"},
        CheckCase{"J1939RequestTime1", PgnTable::J1939Receive, {jr({{JR_OnRequest, "Y"}, {JR_OnReq_Time, "1"}})}, 2002, 1},
        CheckCase{"J1939RequestTime2", PgnTable::J1939Receive, {jr({{JR_OnRequest, "Y"}, {JR_OnReq_Time, "2"}})}, 0},
        CheckCase{"J1939SendNoPriority", PgnTable::J1939Send, {{{JS_DP, "0"}, {JS_PGN, "1"}, {JS_SA, "1"}, {JS_TP_NByte, "8"}}}, 623, 1},
        CheckCase{"J1939SendNoBytes", PgnTable::J1939Send, {js("0")}, 627, 1, "1438"},
        CheckCase{"J1939SendBudgetExceeded", PgnTable::J1939Send, {js("1000"), js("439")}, 628, 0, "1438"},
        CheckCase{"J1939SendTimer0", PgnTable::J1939Send, {[] { Cells c = js("8"); c.push_back({JS_On_Timer, "Y"}); c.push_back({JS_SendTimer, "0"}); return c; }()}, 630, 1},
        CheckCase{"NmeaFastPacketPastTheEnd", PgnTable::NmeaReceive, {nr({{NR_FP, "Y"}, {NR_TP_Start, "200"}, {NR_TP_NByte, "24"}})}, 218, 1},
        CheckCase{"NmeaFastPacketFits", PgnTable::NmeaReceive, {nr({{NR_FP, "Y"}, {NR_TP_Start, "200"}, {NR_TP_NByte, "23"}})}, 0},
        CheckCase{"NmeaBothFlagsTakeTheLongerLimit", PgnTable::NmeaReceive,
                  {nr({{NR_TP, "Y"}, {NR_FP, "Y"}, {NR_TP_Start, "300"}, {NR_TP_NByte, "100"}})}, 0},
        CheckCase{"NmeaTransportStartTooFar", PgnTable::NmeaReceive, {nr({{NR_TP, "Y"}, {NR_TP_Start, "1786"}, {NR_TP_NByte, "0"}})}, 215, 1},
        CheckCase{"NmeaFastPacketStartTooFar", PgnTable::NmeaReceive, {nr({{NR_FP, "Y"}, {NR_TP_Start, "224"}, {NR_TP_NByte, "0"}})}, 217, 1},
        CheckCase{"NmeaOnlyCount", PgnTable::NmeaReceive, {nr({{NR_TP_NByte, "3"}})}, 637, 1},
        CheckCase{"NmeaPgnAbove17Bits", PgnTable::NmeaReceive, {nr({{NR_PGN, "131072"}})}, 213, 1},
        CheckCase{"NmeaReceiveBudget", PgnTable::NmeaReceive, {nr({{NR_TP, "Y"}, {NR_TP_Start, "0"}, {NR_TP_NByte, "513"}})}, 219, 0, "512"},
        CheckCase{"NmeaSendZeroBytes", PgnTable::NmeaSend, {ns("0")}, 0},
        CheckCase{"NmeaSendBudgetFull", PgnTable::NmeaSend, {ns("256"), ns("256")}, 0},
        CheckCase{"NmeaSendBudgetExceeded", PgnTable::NmeaSend, {ns("256"), ns("257")}, 243, 0, "512"},
        CheckCase{"NmeaSendBytesAboveBudget", PgnTable::NmeaSend, {ns("513")}, 241, 1, "512"}),
    [](const auto& info) { return std::string(info.param.name); });

// The budget follows the protocol, not the direction or the product: both J1939 products give 1438
// and both NMEA products 512.
TEST(PgnTables, BudgetsAtShow)
{
    EXPECT_EQ(Pgn(PgnTable::J1939Receive, 6).editor.budget(), 1438);
    EXPECT_EQ(Pgn(PgnTable::J1939Send, 32).editor.budget(), 1438);
    EXPECT_EQ(Pgn(PgnTable::NmeaReceive, 7).editor.budget(), 512);
    EXPECT_EQ(Pgn(PgnTable::NmeaSend, 28).editor.budget(), 512);
    EXPECT_EQ(Pgn(PgnTable::NmeaSend, 28).grid().rows(), 62);
}

// A send table is checked down to the first empty PGN and saved down to the first empty Priority:
// a row with a Priority and no PGN ends the check and is saved, with the rows below it unchecked.
TEST(PgnTables, SendRowsSavedDownToTheFirstEmptyPriority)
{
    // The two tables number their columns differently, so each case carries its own Priority and
    // PGN columns and one loop serves both.
    const struct {
        PgnTable table;
        int product;
        Cells good;
        int priority, pgn;
        const char* file;
    } cases[] = {
        {PgnTable::J1939Send, 6, js("8"), JS_Priority, JS_PGN,
         "<Receive_J1939>"
         "<row Priority=\"6\" DP=\"0\" PGN=\"65226\" SA=\"128\" TP_NByte=\"8\" On_Request=\"\" On_Data_Change=\"\""
         " On_Timer=\"\" SendTimer=\"\" Mnemonic=\"\"/>"
         "<row Priority=\"3\" DP=\"\" PGN=\"\" SA=\"\" TP_NByte=\"\" On_Request=\"\" On_Data_Change=\"\" On_Timer=\"\""
         " SendTimer=\"\" Mnemonic=\"\"/>"
         "<row Priority=\"9\" DP=\"\" PGN=\"1\" SA=\"\" TP_NByte=\"\" On_Request=\"\" On_Data_Change=\"\" On_Timer=\"\""
         " SendTimer=\"\" Mnemonic=\"\"/>"
         "</Receive_J1939><!--SW_VERSION = 1.209-->"},
        {PgnTable::NmeaSend, 7, ns("8"), NS_Priority, NS_PGN,
         "<Receive_NMEA_2000>"
         "<row Priority=\"2\" PGN=\"65226\" SA=\"1\" FP=\"\" TP_NByte=\"8\" On_Request=\"\" On_Data_Change=\"\""
         " On_Timer=\"\" SendTimer=\"\" Mnemonic=\"\"/>"
         "<row Priority=\"3\" PGN=\"\" SA=\"\" FP=\"\" TP_NByte=\"\" On_Request=\"\" On_Data_Change=\"\" On_Timer=\"\""
         " SendTimer=\"\" Mnemonic=\"\"/>"
         "<row Priority=\"9\" PGN=\"1\" SA=\"\" FP=\"\" TP_NByte=\"\" On_Request=\"\" On_Data_Change=\"\" On_Timer=\"\""
         " SendTimer=\"\" Mnemonic=\"\"/>"
         "</Receive_NMEA_2000><!--SW_VERSION = 1.004-->"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Pgn p(c.table, c.product);
        for (const auto& [column, text] : c.good) p.grid().setCell(1, column, QString::fromUtf8(text));
        p.grid().setCell(2, c.priority, "3");  // no PGN: the check ends here
        p.grid().setCell(3, c.priority, "9");  // out of range, but below the end of the check
        p.grid().setCell(3, c.pgn, "1");
        p.grid().setCell(4, c.pgn, "2");  // no Priority: the saved rows end here
        // Row 3 would fail on its Priority if it were checked, so success here proves that the
        // check stopped at row 2. On failure the messages shown are printed.
        ASSERT_TRUE(p.editor.ok()) << p.ui.texts().join('|').toStdString();
        // Comparing the whole file also proves that row 4 was left out, and fixes the attribute
        // order and the version comment at the end.
        EXPECT_EQ(Project::read(p.editor.path()).toStdString(), c.file);
    }
}

TEST(PgnTables, OlderSendFormOpensAsTheThreeFlags)
{
    Project p(6);
    // The file has to exist before show() reads it, so this test does not use the Pgn fixture. Row
    // 1 sets On_Request and row 3 On_Timer beside T_Type, to see which one wins; row 2 writes its
    // T_Type in small letters and has no TP_NByte at all.
    p.write(p.state.files.FileName_J1939_Send_Frames,
            "<Receive_J1939>"
            "<row Priority=\"6\" DP=\"0\" PGN=\"1\" SA=\"2\" TP_NByte=\"\" T_Type=\"On Timer\" SendTimer=\"100\" On_Request=\"Y\"/>"
            "<row Priority=\"6\" DP=\"0\" PGN=\"2\" SA=\"2\" T_Type=\"on data change\"/>"
            "<row Priority=\"6\" DP=\"0\" PGN=\"3\" SA=\"2\" T_Type=\"Other\" On_Timer=\"Y\"/>"
            "</Receive_J1939><!--SW_VERSION = 1.209-->");
    PgnEditor editor(PgnTable::J1939Send, p.state);
    editor.show();
    const TableModel& g = editor.table(0);
    // An empty byte count (row 1) and an absent one (row 2) both open as 8.
    EXPECT_EQ(g.cell(1, JS_TP_NByte), "8");
    EXPECT_EQ(g.cell(2, JS_TP_NByte), "8");
    // In the order request, data change, timer. T_Type decides alone: row 1 loses its On_Request
    // "Y" to "On Timer", and row 3 loses its On_Timer "Y" because "Other" matches none of the
    // three.
    const QStringList expected[] = {{"N", "N", "Y"}, {"N", "Y", "N"}, {"N", "N", "N"}};
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(g.cell(r, JS_On_Request), expected[r - 1][0]) << r;
        EXPECT_EQ(g.cell(r, JS_On_Data_Change), expected[r - 1][1]) << r;
        EXPECT_EQ(g.cell(r, JS_On_Timer), expected[r - 1][2]) << r;
    }
    ASSERT_TRUE(editor.ok()) << p.ui.texts().join('|').toStdString();
    const QByteArray saved = Project::read(p.state.files.FileName_J1939_Send_Frames);
    // Saving writes just the newer form: T_Type is gone, and row 1 keeps its meaning through
    // On_Timer "Y", with the filled-in count of 8 and its SendTimer of 100.
    EXPECT_FALSE(saved.contains("T_Type"));
    EXPECT_TRUE(saved.contains("PGN=\"1\" SA=\"2\" TP_NByte=\"8\" On_Request=\"N\" On_Data_Change=\"N\" On_Timer=\"Y\" SendTimer=\"100\""));
}

} // namespace
