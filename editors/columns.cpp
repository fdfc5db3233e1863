/*
 * Builds column and check descriptions for the table editors by filling in the fields each kind
 * needs and leaving the rest at their defaults. It also makes the item lists for start bits and
 * positions. Callers may still change a result before putting it in a table.
 */
#include "editors/columns.h"

#include <algorithm>

namespace editors::columns {

// Has no attribute, as the number is not part of the file.
ColumnSpec rowNumber(int headerSlot) { return {.headerSlot = headerSlot, .kind = CellKind::RowNumber}; }

ColumnSpec text(const char* attribute, int headerSlot)
{
    return {.attribute = attribute, .headerSlot = headerSlot, .kind = CellKind::Text};
}

ColumnSpec readOnly(const char* attribute, int headerSlot)
{
    return {.attribute = attribute, .headerSlot = headerSlot, .kind = CellKind::ReadOnly};
}

ColumnSpec list(const char* attribute, int headerSlot, QStringList items)
{
    return {.attribute = attribute, .headerSlot = headerSlot, .kind = CellKind::List, .items = std::move(items)};
}

ColumnSpec check(const char* attribute, int headerSlot)
{
    return {.attribute = attribute, .headerSlot = headerSlot, .kind = CellKind::Check};
}

ColumnSpec enable(const char* attribute, int headerSlot)
{
    ColumnSpec c = check(attribute, headerSlot);
    // The only difference from check(): the box starts ticked.
    c.initial = QStringLiteral("Y");
    return c;
}

CheckSpec range(int column, int slot, int32_t lo, int32_t hi)
{
    return {.kind = CheckKind::Range, .column = column, .slot = slot, .lo = {lo}, .hi = {hi}};
}

CheckSpec rangeWithBound(int column, int slot, int32_t lo, Bound hi, RowPredicate when)
{
    // appendBound is set because the limit may come from a project budget, which a fixed message
    // text cannot name. An empty `when` sets no condition.
    return {.kind = CheckKind::Range, .column = column, .slot = slot, .lo = {lo}, .hi = hi, .appendBound = true,
            .when = std::move(when)};
}

CheckSpec notEmpty(int column, int slot, RowPredicate when)
{
    return {.kind = CheckKind::NotEmpty, .column = column, .slot = slot, .when = std::move(when)};
}

CheckSpec custom(int column, int slot, RowPredicate passes, RowPredicate when)
{
    return {.kind = CheckKind::Custom, .column = column, .slot = slot, .when = std::move(when), .passes = std::move(passes)};
}

QStringList startBits() { return {"0", "1", "2", "3", "4", "5", "6", "7"}; }

QStringList positions(int count)
{
    // Capped before anything is reserved: 70000 gives "0" to "65535". A negative count reserves
    // nothing, skips the loop and returns an empty list.
    count = std::min(count, kMaxPositionItems);
    QStringList items;
    items.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) items.append(QString::number(i));
    return items;
}

} // namespace editors::columns
