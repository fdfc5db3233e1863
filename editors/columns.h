#pragma once
// Builders for the columns and checks of every editor table. A column names an attribute of its
// group's schema (tables/); whether it is required, its text when absent and the products whose file
// has it come from there. What the builders leave at its default (hiddenFor, items of project-wide
// lists) is set on the result by name.
#include "editors/table_spec.h"

namespace editors::columns {

// Column 0 of every table: the grid's row number, never saved.
ColumnSpec rowNumber(int headerSlot);
// Free text; numbers are typed as text.
ColumnSpec text(const char* attribute, int headerSlot);
// A drop-down list holding the chosen item's text. Lists that depend on the project get their items
// at show (TableModel::setItems).
ColumnSpec list(const char* attribute, int headerSlot, QStringList items = {});
// Text shown only: filled by the program, never edited, pasted into or cleared from the grid.
ColumnSpec readOnly(const char* attribute, int headerSlot);
// A "Y"/"N" check box.
ColumnSpec check(const char* attribute, int headerSlot);
// The row's Enable check box, ticked at each show and in an inserted row.
ColumnSpec enable(const char* attribute, int headerSlot);

// The cell's number within constant bounds.
CheckSpec range(int column, int slot, int32_t lo, int32_t hi);
// The same with the upper bound appended to the message; `when` limits it to some rows.
CheckSpec rangeWithBound(int column, int slot, int32_t lo, Bound hi, RowPredicate when = {});
CheckSpec notEmpty(int column, int slot, RowPredicate when = {});
// A rule of the editor's own: the cell passes when `passes` holds; `when` limits it to some rows.
CheckSpec custom(int column, int slot, RowPredicate passes, RowPredicate when = {});

// Items of the Start Bit lists: "0" .. "7".
QStringList startBits();
// Items of the Position lists: "0" .. count - 1; a budget read from the project bounds the list,
// beyond kMaxPositionItems it would only stall the window.
inline constexpr int kMaxPositionItems = 65536;
QStringList positions(int count);

} // namespace editors::columns
