/*
 * Holds the texts of one editor table and serves them to Qt views. A row has texts of its own only
 * once something writes to it; until then cell() answers with the column's initial text, or with
 * an empty one before prepare(). Writes reach the shared cell vector through at() or rowForLoad(),
 * which first make the row own its texts. Set the row count before prepare(), since changing it
 * drops all texts and the prepared state. Resets are counted by beginBulk() and endBulk(), so
 * nested bulks reach the views as one reset.
 */
#include "editors/table_model.h"

#include "common/text.h"

#include <algorithm>
#include <stdexcept>

namespace editors {

namespace {
const QString kYes = QStringLiteral("Y");
const QString kNo = QStringLiteral("N");
// cell() and fresh() return references, so the empty text has to outlive the call.
const QString kNone;
} // namespace

const QString& RowRef::text(int column) const { return model.cell(row, column); }

int32_t RowRef::number(int column) const
{
    return common::strToIntDef(model.cell(row, column), model.desc().numberDefault);
}

// The group, the description and the message table are kept by reference and must outlive the
// model.
TableModel::TableModel(const tables::Group& group, const TableSpec& desc, const state::LangStrings& lang,
                       int productIndex, QObject* parent)
    : QAbstractTableModel(parent), group_(group), desc_(desc), lang_(lang), product_(productIndex),
      columns_(int(desc.columns.size())), fileCells_(group)
{
    if (columns_ < 1 || desc.columns[0].kind != CellKind::RowNumber)
        throw std::invalid_argument("a table's column 0 is the row number");
    attributes_.resize(size_t(columns_));
    hidden_.resize(size_t(columns_));
    items_.resize(size_t(columns_));
    for (int c = 0; c < columns_; ++c) {
        const ColumnSpec& col = desc.columns[size_t(c)];
        // Has to be set before inFile(c) below, which looks the attribute up in attributes_.
        if (col.kind != CellKind::RowNumber) attributes_[size_t(c)] = &group.attribute(col.attribute);
        const bool notInFile = col.kind != CellKind::RowNumber && !inFile(c);
        // A column in hiddenFor is only hidden: it still enters fileColumns_ and so is read and
        // saved. One the product's file lacks is hidden and left out of both.
        hidden_[size_t(c)] = notInFile || col.hiddenFor.contains(productIndex);
        items_[size_t(c)] = col.items;
        if (col.kind != CellKind::RowNumber && !notInFile) fileColumns_.push_back({c, fileCells_[attributes_[size_t(c)]->name]});
        else notInFileColumns_.push_back(c);
    }
    setRowCount(group.rows.fixed);
}

const QString& TableModel::cell(int row, int column) const
{
    if (row < 1 || row > rows_ || column < 0 || column >= columns_) return kNone;
    if (!own_[size_t(row - 1)]) return fresh(column);
    // Rows lie one after another: with 5 columns, row 3 column 2 is at (3 - 1) * 5 + 2 = 12.
    return cells_[size_t(row - 1) * size_t(columns_) + size_t(column)];
}

const QString& TableModel::fresh(int column) const
{
    return initialTexts_ && column > 0 ? desc_.columns[size_t(column)].initial : kNone;
}

// Fills in only the columns the file lacks, so the caller must write each file column or reset the
// row: after a second prepare() the vector still holds texts from the earlier load. The row must
// be within 1 .. rows(). The pointer holds until setRowCount() changes the count.
QString* TableModel::rowForLoad(int row)
{
    if (cells_.empty()) cells_.resize(size_t(rows_) * size_t(columns_));
    QString* cells = &cells_[size_t(row - 1) * size_t(columns_)];
    if (!own_[size_t(row - 1)]) {
        for (const int c : notInFileColumns_) cells[c] = fresh(c);
        own_[size_t(row - 1)] = true;
    }
    return cells;
}

// Copies what the row has read so far into its cells before the flag is set. Without this, writing
// one cell would turn its neighbours from their initial texts into whatever the vector last held.
void TableModel::own(int row)
{
    if (cells_.empty()) cells_.resize(size_t(rows_) * size_t(columns_));
    for (int c = 0; c < columns_; ++c) cells_[size_t(row - 1) * size_t(columns_) + size_t(c)] = fresh(c);
    own_[size_t(row - 1)] = true;
}

void TableModel::setCell(int row, int column, const QString& text)
{
    if (row < 1 || row > rows_ || column < 1 || column >= columns_) return;
    at(row, column) = text;
    const QModelIndex i = index(row - 1, column);
    emit dataChanged(i, i);
    // The numbers of this row and all below it follow its Enable cell.
    if (desc_.numberEnabledRows && column == desc_.enableColumn) emit dataChanged(i.siblingAtColumn(0), index(rows_ - 1, 0));
}

// An unchanged count returns early and keeps the texts. Otherwise every row reads empty until
// prepare() is called. The bulk opens before rows_ changes because Qt wants beginResetModel()
// ahead of the change.
void TableModel::setRowCount(int rows)
{
    if (rows < 0) rows = 0;
    if (rows == rows_) return;
    beginBulk();
    rows_ = rows;
    cells_.clear();
    own_.assign(size_t(rows), false);
    initialTexts_ = false;
    endBulk();
}

void TableModel::resetRow(int row)
{
    // Once prepared, a row without its own texts already reads the initial ones, so dropping the
    // flag is enough. Before that it would read empty, so the texts are written out. No view is
    // told here.
    if (initialTexts_) {
        own_[size_t(row - 1)] = false;
        return;
    }
    for (int c = 1; c < columns_; ++c) at(row, c) = desc_.columns[size_t(c)].initial;
}

void TableModel::clearRow(int row)
{
    // The flag cannot simply be dropped here, because a prepared table would then show the initial
    // texts instead of empty cells.
    for (int c = 1; c < columns_; ++c) at(row, c).clear();
}

void TableModel::prepare()
{
    beginBulk();
    // Only the flags are cleared; the old texts stay in cells_ unread, and the allocation is used
    // again.
    std::fill(own_.begin(), own_.end(), false);
    initialTexts_ = true;
    endBulk();
}

bool TableModel::inFile(int column) const
{
    const tables::Attribute* a = attributes_[size_t(column)];
    return a && a->inFile(product_);
}

void TableModel::setHidden(int column, bool hidden)
{
    if (column < 0 || column >= columns_ || hidden_[size_t(column)] == hidden) return;
    hidden_[size_t(column)] = hidden;
    emit columnHiddenChanged(column, hidden);
}

void TableModel::beginBulk()
{
    // For prepare() inside a BulkScope the count runs 0, 1, 2, 1, 0, and only the first and last
    // steps signal. Each begin needs its end, or the views stay in the reset.
    if (bulk_++ == 0) beginResetModel();
}

void TableModel::endBulk()
{
    if (--bulk_ == 0) endResetModel();
}

void TableModel::rowsChanged(int first, int last)
{
    if (rows_ == 0) return;
    // Clamped to the grid: rows 0 to 2000 of a 1024-row table become model rows 0 to 1023.
    emit dataChanged(index(std::max(first, 1) - 1, 0), index(std::min(last, rows_) - 1, columns_ - 1));
}

QString TableModel::rowNumberText(int row) const
{
    if (!desc_.numberEnabledRows) return QString::number(row);
    // Worked out from the cells each time, so inserting, deleting and pasting never leave it stale.
    const auto enabled = [&](int r) { return common::upperAZ(cell(r, desc_.enableColumn)) == kYes; };
    if (!enabled(row)) return QString();
    int n = 0;
    // With Enable cells Y, N, Y, row 1 shows 1, row 2 nothing and row 3 shows 2.
    for (int r = 1; r <= row; ++r) n += enabled(r) ? 1 : 0;
    return QString::number(n);
}

int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int row = index.row() + 1;
    const int c = index.column();
    const CellKind k = kind(c);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (k == CellKind::RowNumber) return rowNumberText(row);
        // No display text, so the view does not draw "Y" or "N" beside the box; the edit role
        // still gives the stored text.
        if (k == CellKind::Check) return role == Qt::EditRole ? QVariant(cell(row, c)) : QVariant();
        return cell(row, c);
    case Qt::CheckStateRole:
        if (k == CellKind::Check) return cell(row, c) == kYes ? Qt::Checked : Qt::Unchecked;
        return {};
    case ItemsRole:
        return items_[size_t(c)];
    case KindRole:
        return int(k);
    case MaxLengthRole:
        return desc_.columns[size_t(c)].maxLength;
    case TypedRole:
        return desc_.columns[size_t(c)].typed;
    default:
        return {};
    }
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() == 0) return false;
    const int c = index.column();
    if (kind(c) == CellKind::ReadOnly) return false;
    if (role == Qt::CheckStateRole && kind(c) == CellKind::Check) {
        setCell(index.row() + 1, c, value.value<Qt::CheckState>() == Qt::Checked ? kYes : kNo);
        return true;
    }
    if (role != Qt::EditRole) return false;
    // What is entered keeps only characters the file can hold, and the limit cuts it; a longer text the
    // cell holds (from its file) stays whole and does not grow.
    const int maxLength = desc_.columns[size_t(c)].maxLength;
    const QString& before = cell(index.row() + 1, c);
    const QString text = common::writableChange(before, value.toString());
    // With a limit of 8, a cell holding 5 characters takes up to 8, and one holding 12 from its
    // file takes up to 12. `before` refers into the table, so it is used up before setCell writes.
    const qsizetype room = std::max<qsizetype>(maxLength, before.size());
    setCell(index.row() + 1, c, maxLength > 0 && text.size() > room ? common::leftWhole(text, room).toString() : text);
    return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    const CellKind k = kind(index.column());
    if (k == CellKind::RowNumber) return Qt::NoItemFlags;  // fixed: never the current cell
    if (k == CellKind::ReadOnly) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Not editable, so the view opens no text editor over the box.
    if (k == CellKind::Check) return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section >= 0 && section < columns_) {
        // Slot 0 means no hint, so it is not looked up as a message.
        const int hint = desc_.columns[size_t(section)].hintSlot;
        return hint ? QVariant(lang_[hint]) : QVariant();
    }
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return QString::number(section + 1);
    if (section < 0 || section >= columns_) return {};
    return lang_[desc_.columns[size_t(section)].headerSlot];
}

} // namespace editors
