#pragma once
// The yardstick of the editor benchmarks: a table model that is only a vector of texts, filled
// straight from a parsed group.
#include <QAbstractTableModel>
#include <QString>
#include <pugixml.hpp>
#include <vector>

namespace bench {

class PlainModel : public QAbstractTableModel {
public:
    PlainModel(int rows, int columns) : rows_(rows), columns_(columns), cells_(size_t(rows) * size_t(columns)) {}
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return columns_; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(cells_[size_t(i.row() * columns_ + i.column())]) : QVariant();
    }
    void fill(pugi::xml_node group, const char* const* attrs, int count)
    {
        beginResetModel();
        int r = 0;
        for (pugi::xml_node row : group.children()) {
            for (int c = 0; c < count; ++c)
                cells_[size_t(r * columns_ + c + 1)] = QString::fromUtf8(row.attribute(attrs[c]).value());
            if (++r == rows_) break;
        }
        endResetModel();
    }

private:
    int rows_, columns_;
    std::vector<QString> cells_;
};

} // namespace bench
