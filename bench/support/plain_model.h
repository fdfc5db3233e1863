#pragma once
// The yardstick of the editor benchmarks: a table model that is only a vector of texts, filled from
// the attributes of a group's rows.
#include "common/file.h"
#include "common/xml.h"
#include "state/app_state.h"
#include "tests/support/temp_project.h"

#include <QAbstractTableModel>
#include <QTemporaryDir>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <pugixml.hpp>
#include <vector>

class PlainModel : public QAbstractTableModel {
public:
    PlainModel(int rows, int columns) : rows_(rows), columns_(columns), cells_(size_t(rows) * size_t(columns)) {}
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return columns_; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(cells_[size_t(i.row() * columns_ + i.column())]) : QVariant();
    }
    // Column 0 stays the row number's place.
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
    // The same from rows gathered elsewhere, every attribute in the row's order.
    void fillRows(const std::vector<pugi::xml_node>& rows)
    {
        beginResetModel();
        int r = 0;
        for (pugi::xml_node row : rows) {
            int c = 1;
            for (pugi::xml_attribute a : row.attributes()) {
                if (c == columns_) break;
                cells_[size_t(r * columns_ + c++)] = QString::fromUtf8(a.value());
            }
            if (++r == rows_) break;
        }
        endResetModel();
    }

private:
    int rows_, columns_;
    std::vector<QString> cells_;
};

// The file read whole and parsed by the one loader, which refuses what is not well-formed as any
// parser of XML does (pugixml alone does not); returns the document's first node.
inline pugi::xml_node parseFile(const QString& path, pugi::xml_document& doc)
{
    common::loadXmlFile(path, doc);
    return doc.first_child();
}

// The same file read and parsed by pugixml alone, without the loader's well-formedness check: the
// floor of the loader's own figure.
inline pugi::xml_node parseFileBare(const QString& path, pugi::xml_document& doc)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi);
    return doc.first_child();
}

namespace bench_support {

using ::PlainModel;
using ::parseFile;
using ::parseFileBare;

// The project folder settled as every editor's show settles it first; a set it cannot complete ends the run.
inline void settleProjectFolder(const QString& project)
{
    if (const products::ProjectRead read = products::settleProjectFolder(project); !read) throw std::runtime_error(read.why->toStdString());
}

// A project of one product in a temporary folder with one table file written into it.
struct BenchProject : testing_support::TempProject {
    BenchProject(int product, QString products::ProjectFiles::* file, const QByteArray& text) : TempProject(product)
    {
        common::writeFileAtomic(state.files.*file, text);
    }
};

// One group of a table file into a plain model.
struct PlainGroup {
    PlainModel& model;
    const char* element;
    const char* const* attrs;
    int count;
};

// The yardstick load: read the file, parse it keeping its first node, fill each group's model.
inline void loadPlain(const QString& path, std::initializer_list<PlainGroup> groups)
{
    pugi::xml_document doc;
    const pugi::xml_node root = parseFile(path, doc);
    for (const PlainGroup& g : groups) g.model.fill(root.child(g.element), g.attrs, g.count);
}

} // namespace bench_support
