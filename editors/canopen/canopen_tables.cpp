/*
 * Describes the CANopen files as data: for each table its columns, key column, message slots and
 * checks. The checks address columns by number, so the column order built here must match the
 * enums in the header. Each file's description is built once and shared by its editors, so the
 * address checks only name their byte budget; BudgetEditor::beforeLoad() supplies the value under
 * that name from the project's ParGen file. Straight or crosswise decides which of the two sizes
 * bounds which table.
 */
#include "editors/canopen/canopen_tables.h"

#include "editors/columns.h"
#include "tables/pargen_file.h"
#include "tables/pargen_keys.h"

#include <stdexcept>

namespace editors::canopen {

namespace {
namespace co = tables::canopen;
using namespace editors::columns;

// Upper limit of the poll, timeout and send times.
constexpr int32_t kMaxTime = 100000000;

RowPredicate atLeast(int column, int32_t n)
{
    // Captures by value, because the predicate lives on in the table description after this call
    // has returned.
    return [=](const RowRef& r, const CheckEnv&) { return r.number(column) >= n; };
}

CheckSpec nByteIs124(int column, int slot)
{
    // A list of values, not a range: 1..4 would let 3 through.
    return custom(column, slot, [=](const RowRef& r, const CheckEnv&) {
        const int32_t n = r.number(column);
        return n == 1 || n == 2 || n == 4;
    });
}

// Address Byte1..4 of an SDO row: the ones its N Byte uses, within the budget.
void sdoAddressChecks(std::vector<CheckSpec>& checks, int b1, int nByte, int slot, const char* budget)
{
    // Addresses count from 0, hence the -1: a budget of 1440 allows 0..1439.
    const Bound hi{.constant = -1, .var = budget};
    checks.push_back(rangeWithBound(b1, slot, 0, hi));
    // Message slots advance with the columns. An N Byte of 1 checks the first address only, 2 the
    // first two and 4 all four; the third and fourth share a condition because 3 is no valid size.
    checks.push_back(rangeWithBound(b1 + 1, slot + 1, 0, hi, atLeast(nByte, 2)));
    checks.push_back(rangeWithBound(b1 + 2, slot + 2, 0, hi, atLeast(nByte, 4)));
    checks.push_back(rangeWithBound(b1 + 3, slot + 3, 0, hi, atLeast(nByte, 4)));
}

std::vector<ColumnSpec> texts(std::initializer_list<const char*> attributes, int firstSlot)
{
    std::vector<ColumnSpec> cols;
    // Headers take consecutive slots in the order of the attributes, so reordering the list also
    // shifts the headers.
    for (const char* a : attributes) cols.push_back(text(a, firstSlot++));
    return cols;
}

template <typename... Parts>
std::vector<ColumnSpec> join(Parts&&... parts)
{
    // Copies the parts from left to right into a new vector, so a caller may assign the result to
    // one of the parts, as clientTable() does with head.
    std::vector<ColumnSpec> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

std::vector<ColumnSpec> addressColumns(int count, int firstSlot)
{
    std::vector<ColumnSpec> cols;
    for (int k = 0; k < count; ++k) cols.push_back(text(co::Address_B[k], firstSlot + k));
    return cols;
}

// The PDO indexes 0x7000..0x701D and 0x7050..0x706D that the description file gives the PDO data.
bool outsidePdoObjects(int32_t index)
{
    // Both ranges include their ends: 0x701D is refused, 0x701E to 0x704F pass, and 0x7050 is
    // refused again.
    return !(index >= 0x7000 && index <= 0x701D) && !(index >= 0x7050 && index <= 0x706D);
}

// `headers`: the first header slot; `messages`: the table's first check message.
TableSpec serverTable(int headers, int messages, const char* budget)
{
    TableSpec t;
    // Header slots run in step with the columns. From 510 they are 510 for the row number,
    // 511..513, 514..517 for the addresses and 518 for the mnemonic; the second table goes on at
    // 519.
    t.columns = join(std::vector<ColumnSpec>{rowNumber(headers)}, texts({co::Index, co::SubIndex, co::NByte}, headers + 1),
                     addressColumns(4, headers + 4), std::vector<ColumnSpec>{text(co::Mnemonic, headers + 8)});
    t.keyColumn = SV_Index;
    // A key cell holding only blanks counts as empty, unlike in the CAN frame tables.
    t.keyTrimmed = true;
    t.errorRowSlot = 528;
    t.deleteAskSlot = 545;
    t.checks = {
        range(SV_Index, messages, 0x2000, 0x7FFF),
        custom(SV_Index, messages + 1, [](const RowRef& r, const CheckEnv&) { return outsidePdoObjects(r.number(SV_Index)); }),
        range(SV_SubIndex, messages + 2, 0, 255),
        nByteIs124(SV_NByte, messages + 3),
    };
    // The four checks above take messages 0 to 3, so the addresses start at 4: 533..536 for the
    // first table, 541..544 for the second.
    sdoAddressChecks(t.checks, SV_B1, SV_NByte, messages + 4, budget);
    return t;
}

TableSpec clientTable(bool write, int headers, int messages, const char* budget)
{
    TableSpec t;
    std::vector<ColumnSpec> head = {rowNumber(headers)};
    head = join(head, texts({co::Device_ID, co::Index, co::SubIndex, co::NByte, co::Poll_Time}, headers + 1));
    if (write) head.push_back(check(co::On_Change, headers + 6));
    // On Change sits before the addresses in the write table and moves them from column 6 to 7. As
    // each header slot is `headers` plus the column number, b1 serves for both.
    const int b1 = write ? kClientWriteB1 : kClientReadB1;
    t.columns = join(head, addressColumns(4, headers + b1), std::vector<ColumnSpec>{text(co::Mnemonic, headers + b1 + 4)});
    t.keyColumn = CL_Device_ID;
    t.keyTrimmed = true;
    t.errorRowSlot = 482;
    t.deleteAskSlot = 501;
    // A write row may have a poll time of 0, a read row needs at least 1.
    t.checks = {
        range(CL_Device_ID, messages, 1, 127),
        range(CL_Index, messages + 1, 0x1000, 0xFFFF),
        range(CL_SubIndex, messages + 2, 0, 255),
        nByteIs124(CL_NByte, messages + 3),
        range(CL_Poll_Time, messages + 4, write ? 0 : 1, kMaxTime),
    };
    sdoAddressChecks(t.checks, b1, CL_NByte, messages + 5, budget);
    return t;
}

// `headers`: slot of the N° header; the COB-ID .. Add B8 headers follow it except Add ID's.
TableSpec pdoTable(bool transmit, int headers, int addIdHeader, int messages, const char* budget)
{
    TableSpec t;
    std::vector<ColumnSpec> tail;
    // The sync columns have slots of their own (2003, 2004) outside the run, so the transmit
    // mnemonic follows On Change at headers + 13.
    if (transmit)
        tail = {text(co::Send_Time, headers + 11), check(co::On_Change, headers + 12), check(co::EnableSync, 2003),
                text(co::NumSync, 2004), text(co::Mnemonic, headers + 13)};
    else
        tail = {text(co::TimeOut, headers + 11), text(co::Mnemonic, headers + 12)};
    t.columns = join(std::vector<ColumnSpec>{rowNumber(headers), text(co::COB_ID, headers + 1), check(co::ADD_ID, addIdHeader),
                                             text(co::Dimension, headers + 2)},
                     addressColumns(8, headers + 3), tail);
    t.keyColumn = PD_COB_ID;
    t.keyTrimmed = true;
    t.errorRowSlot = 427;
    t.deleteAskSlot = 450;
    t.checks = {range(PD_COB_ID, messages, 0, 0x7FF), range(PD_Dimension, messages + 1, 1, 8)};
    // An address is checked only if the frame is long enough to use it: Dimension 3 checks B1..B3.
    // The first has no condition, as the smallest valid Dimension is 1.
    for (int k = 0; k < 8; ++k)
        t.checks.push_back(rangeWithBound(PD_B1 + k, messages + 2 + k, 0, {.constant = -1, .var = budget},
                                          k == 0 ? RowPredicate{} : atLeast(PD_Dimension, k + 1)));
    // The column after the addresses is TimeOut or Send Time, so one check serves both kinds of
    // table.
    t.checks.push_back(range(kPdoAfterAddresses, messages + 10, 0, kMaxTime));
    if (transmit) {
        // Send Time, On Change and the sync box follow each other, which puts the box at column 14
        // and NumSync at 15.
        const int sync = kPdoAfterAddresses + 2;
        t.checks.push_back(range(sync + 1, 2005, 0, 127));
        // range() takes no condition, so it is set on the check just added; nothing may be pushed
        // in between. NumSync then matters only in rows whose sync box is "Y".
        t.checks.back().when = [sync](const RowRef& r, const CheckEnv&) { return r.text(sync) == QLatin1String("Y"); };
    }
    return t;
}

TableSpec restartTable()
{
    TableSpec t;
    // Built with check() because the enable() builder would start the box at "Y".
    ColumnSpec enable = check(co::Enable_ReStart, 1607);
    enable.initial = QStringLiteral("N");
    t.columns = {rowNumber(1606), enable, text(co::Mnemonic, 1608)};
    t.keyColumn = RS_Enable;
    // The key is a check box holding "Y" or "N", so it cannot tell used rows from unused ones;
    // every row counts.
    t.everyRowUsed = true;
    return t;
}

TableSpec nodeGuardTable()
{
    TableSpec t;
    t.columns = join(std::vector<ColumnSpec>{rowNumber(1706)},
                     texts({co::NodeID, co::GuardTime, co::LifeTimeFactor, co::Mnemonic}, 1707));
    t.keyColumn = NG_NodeID;
    t.keyTrimmed = true;
    t.errorRowSlot = 1711;
    t.deleteAskSlot = 1715;
    t.checks = {range(NG_NodeID, 1712, 1, 127), range(NG_GuardTime, 1713, 1, 65535), range(NG_LifeTimeFactor, 1714, 1, 255)};
    return t;
}
} // namespace

const FileSpec& sdoServerFile()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for every editor.
    static const FileSpec f{.schema = &co::sdoServer(),
                            .tables = {serverTable(510, 529, kNByteIn), serverTable(519, 537, kNByteOut)}};
    return f;
}

const FileSpec& sdoClientFile()
{
    static const FileSpec f{.schema = &co::sdoClient(),
                            .tables = {clientTable(false, 459, 483, kNByteIn), clientTable(true, 470, 492, kNByteOut)}};
    return f;
}

const FileSpec& pdoFile()
{
    static const FileSpec f{.schema = &co::pdo(),
                            .tables = {pdoTable(false, 400, 1845, 428, kNByteIn), pdoTable(true, 413, 1846, 439, kNByteOut)}};
    return f;
}

const FileSpec& restartFile()
{
    static const FileSpec f{.schema = &co::restart(), .tables = {restartTable()}};
    return f;
}

const FileSpec& nodeGuardFile()
{
    static const FileSpec f{.schema = &co::nodeGuard(), .tables = {nodeGuardTable()}};
    return f;
}

BudgetEditor::BudgetEditor(const FileSpec& desc, Budgets budgets, state::AppState& state)
    : TableEditor(desc, state), budgets_(budgets)
{
}

void BudgetEditor::beforeLoad()
{
    // The `this->` is needed: the new local name already hides the member function of the same
    // name here.
    const tables::ParGenFile& parGen = this->parGen().file();
    // The budgets of a broken file are unknown: the tables stay prepared and empty.
    if (parGen.failed())
        throw std::runtime_error(QStringLiteral("%1 cannot be read").arg(state().files.FileName_ParGen).toStdString());
    // The sizes the image takes, its default included.
    const int in = parGen.integer(tables::pargen::canopen::NB_IN);
    const int out = parGen.integer(tables::pargen::canopen::NB_OUT);
    const bool cross = budgets_ == Budgets::Crosswise;
    // With NB_IN 100 and NB_OUT 200, crosswise gives the first table 200 and the second 100, so a
    // receive PDO address may go up to 199.
    env.vars[kNByteIn] = cross ? out : in;
    env.vars[kNByteOut] = cross ? in : out;
}

std::unique_ptr<BudgetEditor> sdoServerEditor(state::AppState& state)
{
    return std::make_unique<BudgetEditor>(sdoServerFile(), BudgetEditor::Budgets::Straight, state);
}

std::unique_ptr<BudgetEditor> sdoClientEditor(state::AppState& state)
{
    return std::make_unique<BudgetEditor>(sdoClientFile(), BudgetEditor::Budgets::Crosswise, state);
}

std::unique_ptr<BudgetEditor> pdoEditor(state::AppState& state)
{
    return std::make_unique<BudgetEditor>(pdoFile(), BudgetEditor::Budgets::Crosswise, state);
}

void RestartEditor::selectAll(bool on)
{
    TableModel& t = table(0);
    // Rows count from 1 to rows() inclusive.
    for (int r = 1; r <= t.rows(); ++r) t.setCell(r, RS_Enable, on ? QStringLiteral("Y") : QStringLiteral("N"));
}

} // namespace editors::canopen
