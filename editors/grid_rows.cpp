/*
 * Shifts, copies, pastes and exports the rows of a grid whose row count stays fixed. Row
 * operations change cells first and then report the whole touched range with one rowsChanged call,
 * so a new operation here needs that call too. Data rows and columns count from 1, and column 0 is
 * never moved, copied or exported. Copy and paste meet in a clipboard list that the caller owns.
 */
#include "editors/grid_rows.h"

#include "common/file.h"
#include "common/text.h"

#include <QFileInfo>
#include <stdexcept>

namespace editors {

namespace {
constexpr int kMsgRowUsed = 1100;
constexpr int kMsgCopyMismatch = 1101;
constexpr int kMsgNotCopied = 1102;
constexpr int kMsgFileExists = 1103;
// The export ends at the first row whose column 2 is empty, whatever the table's key column.
constexpr int kCsvEndColumn = 2;

void moveRow(TableModel& grid, int to, int from)
{
    for (int c = 1; c < grid.columns(); ++c) grid.setCellQuiet(to, c, grid.cell(from, c));
}
} // namespace

void Grid_Insert_Row(int Row, TableModel& grid)
{
    if (Row < 1 || Row > grid.rows()) return;
    // Works from the bottom up so that each row is read before it is overwritten: with 5 rows and
    // Row 3, row 4 goes to 5, then 3 to 4. Top down would repeat row 3 in every row below.
    for (int r = grid.rows(); r > Row; --r) moveRow(grid, r, r - 1);
    if (grid.desc().insertEmpties)
        grid.clearRow(Row);
    else
        grid.resetRow(Row);
    grid.rowsChanged(Row, grid.rows());
}

void Grid_Delete_Row(int Row, TableModel& grid)
{
    if (Row < 1 || Row > grid.rows()) return;
    // Top down here, for the same reason mirrored: each row is read before its own turn to be
    // overwritten.
    for (int r = Row; r < grid.rows(); ++r) moveRow(grid, r, r + 1);
    grid.clearRow(grid.rows());
    grid.rowsChanged(Row, grid.rows());
}

void Grid_Copy_Row(const TableModel& grid, int Row, QStringList& clipboard)
{
    clipboard.clear();
    for (int c = 1; c < grid.columns(); ++c) clipboard.append(grid.cell(Row, c));
}

void Grid_Paste_Row(TableModel& grid, int Row, bool Copied, const QStringList& clipboard, platform::Ui& ui,
                    const state::LangStrings& lang)
{
    if (!Copied) {
        ui.error(lang[kMsgNotCopied]);
        return;
    }
    // The clipboard has no entry for column 0, hence the + 1: a grid of 7 columns needs 6 texts.
    // The index c - 1 below relies on this match.
    if (clipboard.size() + 1 != grid.columns()) {
        ui.error(lang[kMsgCopyMismatch]);
        return;
    }
    if (Row < 1 || Row > grid.rows()) return;
    bool used = false;
    // Blanks do not count as use, and neither do checkbox cells: a row with nothing but a tick is
    // overwritten without asking.
    for (int c = 1; c < grid.columns() && !used; ++c)
        used = grid.kind(c) != CellKind::Check && !common::trim(grid.cell(Row, c)).isEmpty();
    if (used && !ui.yesNo(lang[kMsgRowUsed])) return;
    for (int c = 1; c < grid.columns(); ++c)
        if (grid.kind(c) != CellKind::ReadOnly) grid.setCellQuiet(Row, c, clipboard[c - 1]);
    grid.rowsChanged(Row, Row);
}

namespace {
QString csvField(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
} // namespace

QByteArray csvText(const TableModel& grid)
{
    QString out;
    auto line = [&](auto textOf) {
        for (int c = 1; c < grid.columns(); ++c)
            if (!grid.isHidden(c)) out += csvField(textOf(c)) + u';';
        out += u'\n';
    };
    line([&](int c) { return grid.headerData(c, Qt::Horizontal).toString(); });
    for (int r = 1; r <= grid.rows() && !grid.cell(r, kCsvEndColumn).isEmpty(); ++r)
        line([&](int c) { return grid.cell(r, c); });
    return out.toLocal8Bit();
}

void Grid_Export_CSV(const TableModel& grid, platform::Ui& ui, const state::LangStrings& lang,
                     const QString& projectPath)
{
    platform::FileDialogRequest request;
    request.folder = projectPath;
    request.filter = QStringLiteral("CSV File (*.csv)|*.csv");
    request.defaultExt = QStringLiteral("*.csv");
    const QString path = ui.saveFile(request);
    if (path.isEmpty()) return;
    // No and Cancel both leave the existing file as it is.
    if (QFileInfo::exists(path) && ui.yesNoCancel(lang[kMsgFileExists]) != platform::Answer::Yes) return;
    QString error;
    if (!common::writeFileAtomic(path, csvText(grid), &error))
        throw std::runtime_error(error.toStdString());
}

CellPos nextCell(const TableModel& grid, CellPos from)
{
    if (from.row < 1 || from.column < 1) return from;
    auto firstVisibleFrom = [&](int c) {
        while (c < grid.columns() && grid.isHidden(c)) ++c;
        return c;
    };
    int c = firstVisibleFrom(from.column + 1);
    if (c < grid.columns()) return {from.row, c};
    // Wraps at the end: in a grid of 3 rows, the last visible column of row 3 leads to row 1.
    const int row = from.row < grid.rows() ? from.row + 1 : 1;
    return {row, firstVisibleFrom(1)};
}

} // namespace editors
