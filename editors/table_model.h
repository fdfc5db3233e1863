#pragma once
// The cells of one editor table. Rows and columns are numbered as in the grid: data rows 1 .. rows(),
// column 0 the row number, columns 1 .. the fields. Model index (r, c) is grid row r + 1, column c.
// No item or widget per cell: a 1024-row table is one vector of texts.
#include "editors/table_spec.h"
#include "tables/table_file.h"

#include <QAbstractTableModel>
#include <vector>

namespace editors {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ItemsRole = Qt::UserRole + 1;  // the drop-down items of a List cell
    static constexpr int KindRole = Qt::UserRole + 2;   // the column's CellKind as int
    static constexpr int MaxLengthRole = Qt::UserRole + 3;  // the column's maxLength
    static constexpr int TypedRole = Qt::UserRole + 4;      // a List cell that also takes typed text

    // Throws std::invalid_argument when column 0 is not the row number, std::out_of_range when a
    // column names an attribute the group does not have.
    TableModel(const tables::Group& group, const TableSpec& desc, const state::LangStrings& lang, int productIndex,
               QObject* parent = nullptr);

    const tables::Group& group() const { return group_; }
    const TableSpec& desc() const { return desc_; }
    // The schema attribute of a field column.
    const tables::Attribute& attribute(int column) const { return *attributes_[size_t(column)]; }
    int productIndex() const { return product_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    const QString& cell(int row, int column) const;
    // Column 0's text: the grid row, or with numberEnabledRows the row's place among the enabled rows.
    QString rowNumberText(int row) const;
    void setCell(int row, int column, const QString& text);
    // The same without telling views; the caller ends with rowsChanged() or a bulk.
    void setCellQuiet(int row, int column, QString text)
    {
        if (row >= 1 && row <= rows_ && column >= 1 && column < columns_) at(row, column) = std::move(text);
    }
    CellKind kind(int column) const { return desc_.columns[size_t(column)].kind; }

    // The row count never changes while a table is open; only an editor whose row count comes
    // from the project sets it at show.
    void setRowCount(int rows);
    // Every row empty, each column at its initial text.
    void prepare();
    // Row r's field columns to the initial texts.
    void resetRow(int row);
    void clearRow(int row);

    // Whether the product's file has the column (read and saved).
    bool inFile(int column) const;
    // The group's attributes as a row of its file is read by, and for each column the file has, in
    // order, the column and its attribute's place among them; made once.
    struct FileColumn {
        int column;
        int cell;
    };
    const tables::Columns& fileCells() const { return fileCells_; }
    const std::vector<FileColumn>& fileColumns() const { return fileColumns_; }
    // For a loader about to write the file's columns of `row` (views not told, as setCellQuiet): the
    // row's cells by column, the others as they read now.
    QString* rowForLoad(int row);
    bool isHidden(int column) const { return hidden_[size_t(column)]; }
    void setHidden(int column, bool hidden);

    QStringList items(int column) const { return items_[size_t(column)]; }
    void setItems(int column, const QStringList& items) { items_[size_t(column)] = items; }

    // Fills many cells without a signal per cell (show, load); views are told once, at the
    // outermost end.
    void beginBulk();
    void endBulk();
    void rowsChanged(int first, int last);
    void headersChanged() { emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void columnHiddenChanged(int column, bool hidden);

private:
    QString& at(int row, int column)
    {
        if (!own_[size_t(row - 1)]) own(row);
        return cells_[size_t(row - 1) * size_t(columns_) + size_t(column)];
    }
    // Gives the row texts of its own, those it reads until then.
    void own(int row);
    // What a row without texts of its own reads.
    const QString& fresh(int column) const;

    const tables::Group& group_;
    const TableSpec& desc_;
    std::vector<const tables::Attribute*> attributes_;  // none for the row number
    const state::LangStrings& lang_;
    int product_;
    int rows_ = 0;
    int bulk_ = 0;
    int columns_ = 0;
    // Only rows written hold texts: the others read the columns' initial texts once the table is
    // prepared (empty ones before), so a window costs nothing per row until shown and a show nothing
    // per row its file does not fill. Allocated at the first write.
    std::vector<QString> cells_;
    std::vector<bool> own_;  // per row: its texts are in cells_
    bool initialTexts_ = false;  // prepared: fresh rows read the initial texts
    std::vector<bool> hidden_;
    std::vector<QStringList> items_;
    tables::Columns fileCells_;
    std::vector<FileColumn> fileColumns_;
    std::vector<int> notInFileColumns_;  // column 0 and the columns the file lacks
};

// A bulk over several tables, ended when the scope is left, whatever is thrown inside it.
class BulkScope {
public:
    explicit BulkScope(std::vector<TableModel*> tables) : tables_(std::move(tables))
    {
        for (TableModel* t : tables_) t->beginBulk();
    }
    ~BulkScope()
    {
        for (TableModel* t : tables_) t->endBulk();
    }
    BulkScope(const BulkScope&) = delete;
    BulkScope& operator=(const BulkScope&) = delete;

private:
    std::vector<TableModel*> tables_;
};

} // namespace editors
