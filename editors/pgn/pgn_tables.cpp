/*
 * Builds the descriptions of the four PGN grids and the editor that shows one of them. Small
 * factories turn column numbers, message slots and limits into checks, the table functions list
 * these beside their columns, and the file functions join each table to its schema once. The byte
 * budget travels by name: beforeLoad writes it into env and the budget checks look it up there
 * when they run, so a show must come before a check.
 */
#include "editors/pgn/pgn_tables.h"

#include "common/text.h"
#include "common/xml.h"
#include "editors/columns.h"
#include "editors/table_model.h"
#include "tables/table_file.h"

namespace editors::pgn {

namespace {
namespace pf = tables::pgn;
using namespace editors::columns;

const QString kYes = QStringLiteral("Y");
const QString kNo = QStringLiteral("N");

QStringList dataPages() { return {"0", "1"}; }

// Compares the exact cell text with "Y", so an empty cell or a lower-case y counts as not ticked.
// With want = false the condition picks the rows without the tick.
RowPredicate ticked(int column, bool want = true)
{
    return [=](const RowRef& r, const CheckEnv&) { return (r.text(column) == kYes) == want; };
}

// A range check for some rows only.
CheckSpec rangeWhen(int column, int slot, int32_t lo, int32_t hi, RowPredicate when)
{
    CheckSpec c = range(column, slot, lo, hi);
    c.when = std::move(when);
    return c;
}

// Start byte and byte count of a receive row as one limit: the count not negative, the sum within
// `limit`.
CheckSpec stretchFits(int startColumn, int countColumn, int slot, int32_t limit, RowPredicate when)
{
    // The sum is formed in 64 bits, so large cell values cannot overflow it. With a limit of 1785,
    // start 1780 and count 5 pass while count 6 fails.
    RowPredicate fits = [=](const RowRef& r, const CheckEnv&) {
        const int64_t n = r.number(countColumn);
        return n >= 0 && int64_t(r.number(startColumn)) + n <= limit;
    };
    return {.kind = CheckKind::Custom, .column = countColumn, .slot = slot, .when = std::move(when), .passes = std::move(fits)};
}

bool blank(const RowRef& r, int column) { return common::trim(r.text(column)).isEmpty(); }

// A single frame names its stretch with both numbers or with neither (then the whole frame).
CheckSpec bothOrNeither(int startColumn, int countColumn, int slot, RowPredicate when)
{
    RowPredicate passes = [=](const RowRef& r, const CheckEnv&) { return blank(r, startColumn) == blank(r, countColumn); };
    return {.kind = CheckKind::Custom, .column = countColumn, .slot = slot, .when = std::move(when), .passes = std::move(passes)};
}

// A half-filled pair is left to bothOrNeither; this check runs only when both cells hold
// something. A frame has 8 bytes: start 6 with count 2 fits, start 6 with count 3 gives 9 and
// fails.
CheckSpec withinFrame(int startColumn, int countColumn, int slot, RowPredicate when)
{
    RowPredicate inner = [=](const RowRef& r, const CheckEnv&) { return !blank(r, startColumn) && !blank(r, countColumn); };
    RowPredicate both = [=](const RowRef& r, const CheckEnv& env) { return when(r, env) && inner(r, env); };
    RowPredicate fits = [=](const RowRef& r, const CheckEnv&) {
        return int64_t(r.number(startColumn)) + r.number(countColumn) <= 8;
    };
    return {.kind = CheckKind::Custom, .column = countColumn, .slot = slot, .when = both, .passes = fits};
}

// The bytes a row takes in the process data, as the image compiler lays the rows out.
using RowBytes = std::function<int64_t(const RowRef&)>;

RowBytes receiveBytes(std::vector<int> multiPacketColumns, int startColumn, int countColumn)
{
    return [=](const RowRef& r) -> int64_t {
        // The multi-packet ticks come first, so a ticked row counts what its cell says even when
        // both cells are blank. Only an unticked row with both blank counts as a whole frame. A
        // ticked row of 20, a blank single row and a single row of 3 add up to 31.
        for (int c : multiPacketColumns)
            if (r.text(c) == kYes) return r.number(countColumn);
        if (blank(r, startColumn) && blank(r, countColumn)) return 8;
        return r.number(countColumn);
    };
}

RowBytes cellBytes(int countColumn)
{
    return [=](const RowRef& r) -> int64_t { return r.number(countColumn); };
}

// This row and every row above it within the budget; the message names the budget, not the row.
CheckSpec withinBudget(int column, int slot, const char* budget, RowBytes bytes)
{
    // Each row is judged on the sum from row 1 down to itself. With a budget of 512 and rows of
    // 300, 200 and 20 the sums are 300, 500 and 520, so row 3 fails. Only the pointer to the
    // budget's name is captured, so the name must outlive the check, as the string constants do.
    RowPredicate fits = [=](const RowRef& r, const CheckEnv& env) {
        int64_t sum = 0;
        for (int above = 1; above <= r.row; ++above) sum += bytes(RowRef{r.model, above});
        return sum <= env.var(budget);
    };
    return {.kind = CheckKind::Custom, .column = column, .slot = slot, .hi = {.var = budget}, .appendBound = true,
            .passes = fits, .rowPrefix = false};
}

TableSpec j1939Receive()
{
    TableSpec t;
    // The order must follow J1939ReceiveColumn, because the checks address the columns by those
    // numbers.
    t.columns = {
        rowNumber(589), list(pf::DP, 590, dataPages()), text(pf::PGN, 591), text(pf::SA, 592), check(pf::TP, 593),
        text(pf::TP_Start, 594), text(pf::TP_NByte, 595), check(pf::Delete, 596), check(pf::OnRequest, 2000),
        text(pf::OnReq_Time, 2001), text(pf::Mnemonic, 597),
    };
    t.keyColumn = JR_PGN;
    t.errorRowSlot = 598;
    t.deleteAskSlot = 605;
    // The TP tick splits the rows in two: a ticked row may reach byte 1785, an unticked one stays
    // within a single frame.
    const RowPredicate tp = ticked(JR_TP);
    const RowPredicate single = ticked(JR_TP, false);
    t.checks = {
        notEmpty(JR_DP, 599),
        range(JR_PGN, 600, 0, 65535),
        range(JR_SA, 601, 0, 255),
        rangeWhen(JR_TP_Start, 602, 0, 1785, tp),
        stretchFits(JR_TP_Start, JR_TP_NByte, 603, 1785, tp),
        bothOrNeither(JR_TP_Start, JR_TP_NByte, 633, single),
        withinFrame(JR_TP_Start, JR_TP_NByte, 636, single),
        withinBudget(JR_TP_NByte, 604, kNumByteIn, receiveBytes({JR_TP}, JR_TP_Start, JR_TP_NByte)),
        rangeWhen(JR_OnReq_Time, 2002, 2, 10000000, ticked(JR_OnRequest)),
    };
    return t;
}

TableSpec j1939Send()
{
    TableSpec t;
    t.columns = {
        rowNumber(612), text(pf::Priority, 613), list(pf::DP, 614, dataPages()), text(pf::PGN, 615), text(pf::SA, 616),
        text(pf::TP_NByte, 618), check(pf::On_Request, 619), check(pf::On_Data_Change, 617), check(pf::On_Timer, 632),
        text(pf::SendTimer, 620), text(pf::Mnemonic, 621),
    };
    t.keyColumn = JS_PGN;
    t.saveKeyColumn = JS_Priority;
    t.errorRowSlot = 622;
    t.deleteAskSlot = 631;
    // A row's own count may run from 1 to the whole budget; the running sum is checked separately,
    // since two rows can each fit and still overrun together. The send timer matters only with
    // On_Timer ticked.
    t.checks = {
        range(JS_Priority, 623, 0, 7),
        notEmpty(JS_DP, 624),
        range(JS_PGN, 625, 0, 131071),
        range(JS_SA, 626, 0, 255),
        rangeWithBound(JS_TP_NByte, 627, 1, {.var = kNumByteOut}),
        withinBudget(JS_TP_NByte, 628, kNumByteOut, cellBytes(JS_TP_NByte)),
        rangeWhen(JS_SendTimer, 630, 1, 65535, ticked(JS_On_Timer)),
    };
    return t;
}

TableSpec nmeaReceive()
{
    TableSpec t;
    t.columns = {
        rowNumber(203), text(pf::PGN, 204), text(pf::SA, 205), check(pf::TP, 206), check(pf::FP, 207),
        text(pf::TP_Start, 208), text(pf::TP_NByte, 209), check(pf::Delete, 210), text(pf::Mnemonic, 211),
    };
    t.keyColumn = NR_PGN;
    t.errorRowSlot = 212;
    t.deleteAskSlot = 220;
    const RowPredicate tp = ticked(NR_TP);
    // TP wins when both boxes are ticked: such a row is held to 1785, not 223. The three
    // conditions exclude each other and together cover every row.
    const RowPredicate fpOnly = [](const RowRef& r, const CheckEnv&) { return r.text(NR_FP) == kYes && r.text(NR_TP) != kYes; };
    const RowPredicate single = [](const RowRef& r, const CheckEnv&) { return r.text(NR_FP) != kYes && r.text(NR_TP) != kYes; };
    t.checks = {
        range(NR_PGN, 213, 0, 131071),
        range(NR_SA, 214, 0, 255),
        rangeWhen(NR_TP_Start, 215, 0, 1785, tp),
        stretchFits(NR_TP_Start, NR_TP_NByte, 216, 1785, tp),
        rangeWhen(NR_TP_Start, 217, 0, 223, fpOnly),
        stretchFits(NR_TP_Start, NR_TP_NByte, 218, 223, fpOnly),
        bothOrNeither(NR_TP_Start, NR_TP_NByte, 637, single),
        withinFrame(NR_TP_Start, NR_TP_NByte, 640, single),
        withinBudget(NR_TP_NByte, 219, kNumByteIn, receiveBytes({NR_TP, NR_FP}, NR_TP_Start, NR_TP_NByte)),
    };
    return t;
}

TableSpec nmeaSend()
{
    TableSpec t;
    t.columns = {
        rowNumber(227), text(pf::Priority, 228), text(pf::PGN, 229), text(pf::SA, 230), check(pf::FP, 232),
        text(pf::TP_NByte, 233), check(pf::On_Request, 231), check(pf::On_Data_Change, 234), check(pf::On_Timer, 641),
        text(pf::SendTimer, 235), text(pf::Mnemonic, 236),
    };
    t.keyColumn = NS_PGN;
    t.saveKeyColumn = NS_Priority;
    t.errorRowSlot = 237;
    t.deleteAskSlot = 246;
    // Unlike in the J1939 send table, a count of 0 is accepted here, and such a row adds nothing
    // to the sum.
    t.checks = {
        range(NS_Priority, 238, 0, 7),
        range(NS_PGN, 239, 0, 131071),
        range(NS_SA, 240, 0, 255),
        rangeWithBound(NS_TP_NByte, 241, 0, {.var = kNumByteOut}),
        withinBudget(NS_TP_NByte, 243, kNumByteOut, cellBytes(NS_TP_NByte)),
        rangeWhen(NS_SendTimer, 245, 1, 65535, ticked(NS_On_Timer)),
    };
    return t;
}

// Only the schema's address is kept, so the schema must live as long as the spec.
FileSpec fileOf(const tables::Schema& schema, TableSpec table) { return {.schema = &schema, .tables = {std::move(table)}}; }

struct Kind {
    const FileSpec& (*file)();
    const char* budgetName;
    int budget;
};

Kind kindOf(PgnTable t)
{
    switch (t) {
    case PgnTable::J1939Receive: return {j1939ReceiveFile, kNumByteIn, kJ1939Budget};
    case PgnTable::J1939Send: return {j1939SendFile, kNumByteOut, kJ1939Budget};
    case PgnTable::NmeaReceive: return {nmeaReceiveFile, kNumByteIn, kNmeaBudget};
    case PgnTable::NmeaSend: return {nmeaSendFile, kNumByteOut, kNmeaBudget};
    }
    return {j1939ReceiveFile, kNumByteIn, kJ1939Budget};
}
} // namespace

const FileSpec& j1939ReceiveFile()
{
    // Built on the first call and kept until the program ends; TableEditor holds a reference to
    // it, so it must not be a temporary.
    static const FileSpec f = fileOf(pf::j1939Receive(), j1939Receive());
    return f;
}

const FileSpec& j1939SendFile()
{
    static const FileSpec f = fileOf(pf::j1939Send(), j1939Send());
    return f;
}

const FileSpec& nmeaReceiveFile()
{
    static const FileSpec f = fileOf(pf::nmeaReceive(), nmeaReceive());
    return f;
}

const FileSpec& nmeaSendFile()
{
    static const FileSpec f = fileOf(pf::nmeaSend(), nmeaSend());
    return f;
}

// The base class is constructed before the members, so the file must be chosen from the parameter;
// kind_ is not set yet at that point.
PgnEditor::PgnEditor(PgnTable table, state::AppState& state)
    : TableEditor(kindOf(table).file(), state), kind_(table), budgetName_(kindOf(table).budgetName),
      budget_(kindOf(table).budget)
{
}

void PgnEditor::beforeLoad()
{
    env.vars[budgetName_] = budget_;
}

// The J1939 send file: an empty Num Byte opens as 8, and an older row's T_Type opens as the three
// sending flags it stands for (saved as those flags).
void PgnEditor::afterLoad(const pugi::xml_document& doc)
{
    if (kind_ != PgnTable::J1939Send) return;
    const tables::Group& group = desc().schema->groups[pf::kRows];
    TableModel& grid = table(0);
    int row = 0;
    // The n-th node is taken for grid row n, so this relies on the load having filled the rows in
    // file order; nodes beyond the last grid row are ignored.
    for (pugi::xml_node node : tables::holder(tables::root(doc), group).children()) {
        if (++row > grid.rows()) break;
        if (grid.cell(row, JS_TP_NByte).isEmpty()) grid.setCellQuiet(row, JS_TP_NByte, QStringLiteral("8"));
        const pugi::xml_attribute type = node.attribute(pf::T_Type);
        if (!type) continue;
        // Reached only when the node has a T_Type; otherwise the row keeps its loaded flags. The
        // text is compared in upper case, so "On Timer" leaves On_Data_Change at N and sets
        // On_Timer to Y.
        const QString mode = common::upperAZ(common::xmlString(type.value()));
        grid.setCellQuiet(row, JS_On_Request, kNo);
        grid.setCellQuiet(row, JS_On_Data_Change, mode == QLatin1String("ON DATA CHANGE") ? kYes : kNo);
        grid.setCellQuiet(row, JS_On_Timer, mode == QLatin1String("ON TIMER") ? kYes : kNo);
    }
}

} // namespace editors::pgn
