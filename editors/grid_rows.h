#pragma once
// The row helpers every grid editor shares. Rows shift inside the fixed row count; every operation
// covers columns 1 to the last, hidden ones included.
#include "editors/table_model.h"

#include "platform/ui.h"

#include <QStringList>

namespace editors {

// Rows Row .. last - 1 move one down (the last row's texts are lost); row Row takes the initial texts,
// or is emptied where the table says so.
void Grid_Insert_Row(int Row, TableModel& grid);
// Rows Row + 1 .. last move one up; the last row is emptied.
void Grid_Delete_Row(int Row, TableModel& grid);
// The texts of columns 1 .. last of row Row replace the clipboard's.
void Grid_Copy_Row(const TableModel& grid, int Row, QStringList& clipboard);
// Pastes the clipboard into row Row; `Copied` tells that it was filled from this grid in this opening.
// Boxes: 1102 when not copied, 1101 when the column count does not match, 1100 before overwriting a used row.
// Read-only cells keep their texts.
void Grid_Paste_Row(TableModel& grid, int Row, bool Copied, const QStringList& clipboard, platform::Ui& ui,
                    const state::LangStrings& lang);

// The CSV text: the header line and one line per row down to, not including, the first row whose
// column 2 is empty; each visible column 1 .. last followed by ";". A cell holding ";", a double quote
// or a line break is quoted (quotes doubled) so that a CSV reader gets the cell back.
QByteArray csvText(const TableModel& grid);
// Asks for the file (starting in the project folder), asks 1103 before replacing one, writes the CSV.
// Throws std::runtime_error when the file cannot be written.
void Grid_Export_CSV(const TableModel& grid, platform::Ui& ui, const state::LangStrings& lang,
                     const QString& projectPath);

// The cell after (row, column) for Enter: the next visible column, after the last one column 1 of the
// next row, after the last row row 1. A cell in row 0 or column 0 does not move (returned as is).
struct CellPos {
    int row;
    int column;
};
CellPos nextCell(const TableModel& grid, CellPos from);

} // namespace editors
