#include "editors/can/can_frames_table.h"

#include "common/text.h"
#include "editors/columns.h"

namespace editors::can {

namespace {
namespace cf = tables::can_frames;
using namespace editors::columns;

QStringList types() { return {"2.0A (11 bits)", cf::kExtendedType}; }

bool standardType(const QString& type) { return common::choiceKey(type) == QLatin1String("2.0A (11 BITS)"); }

// An unreadable Cob-ID reads as 0x80000000 and a negative one wraps: both lie beyond every range.
uint32_t cobId(const RowRef& r, int column)
{
    return uint32_t(common::strToIntDef(r.text(column), int32_t(0x80000000u)));
}

// Slots of one window's messages: "Error row ", the four field messages, the delete question.
struct Slots {
    int errorRow, type, standardRange, extendedRange, dimension, time, deleteAsk;
};

// The checks both tables share; the Dimension lower bound and the time column differ.
std::vector<CheckSpec> frameChecks(const Slots& s, int32_t dimLow, int timeColumn)
{
    constexpr int cobColumn = R_Cob_Id;
    constexpr int typeColumn = R_Type;
    const auto cobWithin = [=](uint32_t hi) {
        return RowPredicate([=](const RowRef& r, const CheckEnv&) { return cobId(r, cobColumn) <= hi; });
    };
    const RowPredicate standard = [=](const RowRef& r, const CheckEnv&) { return standardType(r.text(typeColumn)); };
    const RowPredicate extended = [=](const RowRef& r, const CheckEnv&) { return !standardType(r.text(typeColumn)); };
    return {
        {.kind = CheckKind::NotBlank, .column = typeColumn, .slot = s.type},
        {.kind = CheckKind::Custom, .column = cobColumn, .slot = s.standardRange, .when = standard, .passes = cobWithin(0x7FF)},
        {.kind = CheckKind::Custom, .column = cobColumn, .slot = s.extendedRange, .when = extended, .passes = cobWithin(0x1FFFFFFF)},
        range(R_Dimension, s.dimension, dimLow, 8),
        range(timeColumn, s.time, 0, 10000000),
    };
}

// Both tables: the key is the Cob-ID, not trimmed, so a cell of blanks counts as used.
TableSpec frameTable(std::vector<ColumnSpec> columns, const Slots& s, int32_t dimLow, int timeColumn)
{
    TableSpec t;
    t.columns = std::move(columns);
    t.keyColumn = R_Cob_Id;
    t.errorRowSlot = s.errorRow;
    t.deleteAskSlot = s.deleteAsk;
    t.checks = frameChecks(s, dimLow, timeColumn);
    return t;
}

TableSpec receiveTable()
{
    return frameTable({rowNumber(302), text(cf::Cob_Id, 303), list(cf::Type, 304, types()), text(cf::Dimension, 305),
                       text(cf::TimeOut, 306), text(cf::Mnemonic, 307)},
                      {308, 309, 310, 311, 312, 313, 314}, 1, R_TimeOut);
}

TableSpec sendTable()
{
    return frameTable({rowNumber(321), text(cf::Cob_Id, 322), list(cf::Type, 323, types()), text(cf::Dimension, 324),
                       check(cf::RTR, 1860), list(cf::Send_Type, 325, {"On Data Change", "On Timer"}),
                       text(cf::Timer_Send, 326), text(cf::Mnemonic, 327)},
                      {328, 329, 330, 331, 332, 333, 334}, 0, S_Timer_Send);
}
} // namespace

const FileSpec& receiveFramesFile()
{
    static const FileSpec desc{.schema = &cf::receiveSchema(), .tables = {receiveTable()}};
    return desc;
}

const FileSpec& sendFramesFile()
{
    static const FileSpec desc{.schema = &cf::sendSchema(), .tables = {sendTable()}};
    return desc;
}

} // namespace editors::can
