#include "editors/table_file.h"

#include "common/text.h"
#include "common/xml.h"

#include <QFileInfo>
#include <cstring>

namespace editors {

namespace {
const QString kYes = QStringLiteral("Y");

QString groupName(const TableSpec& t) { return t.group ? QString::fromLatin1(t.group) : QStringLiteral("the root"); }

// The attribute of that name; files are written in column order, so the one after the previous
// match is tried first.
pugi::xml_attribute findAttr(pugi::xml_node node, pugi::xml_attribute& next, const char* name)
{
    if (next && std::strcmp(next.name(), name) == 0) {
        const pugi::xml_attribute a = next;
        next = next.next_attribute();
        return a;
    }
    const pugi::xml_attribute a = node.attribute(name);
    if (a) next = a.next_attribute();
    return a;
}

// Reads the rows of one group into the table. Returns false when a required attribute stopped it.
bool loadRows(pugi::xml_node holder, TableModel& table, LoadResult& result)
{
    const TableSpec& desc = table.desc();
    std::vector<int> columns;
    for (int c = 1; c < table.columns(); ++c)
        if (table.inFile(c)) columns.push_back(c);
    int row = 0;
    for (pugi::xml_node node : holder.children()) {
        if (++row > table.rows()) {
            result.complete = false;
            result.error = QStringLiteral("%1 holds more than %2 rows; the rows after row %2 are not shown.")
                               .arg(groupName(desc))
                               .arg(table.rows());
            return true;
        }
        pugi::xml_attribute next = node.first_attribute();
        for (int c : columns) {
            const ColumnSpec& col = desc.columns[size_t(c)];
            const pugi::xml_attribute a = findAttr(node, next, col.attribute);
            if (a) {
                table.setCellQuiet(row, c, QString::fromUtf8(a.value()));
            } else if (col.absent) {
                table.setCellQuiet(row, c, *col.absent);
            } else {
                table.resetRow(row);
                result.complete = false;
                result.error = QStringLiteral("Row %1 of %2 has no attribute \"%3\"; the rows from it on are not loaded.")
                                   .arg(row)
                                   .arg(groupName(desc), QString::fromLatin1(col.attribute));
                return false;
            }
        }
    }
    return true;
}
} // namespace

LoadResult loadTablesFromDocument(const FileSpec& desc, const std::vector<TableModel*>& tables,
                                  const pugi::xml_document& doc)
{
    LoadResult result;
    const pugi::xml_node root = common::documentRoot(doc);
    if (!root) return result;  // a declaration or comment first: no root as every reader sees it
    for (TableModel* t : tables) t->beginBulk();
    for (size_t i = 0; i < tables.size() && i < desc.tables.size(); ++i) {
        const TableSpec& ts = desc.tables[i];
        const pugi::xml_node holder = ts.group ? root.child(ts.group) : root;
        if (!holder) continue;
        if (!loadRows(holder, *tables[i], result)) break;
    }
    for (TableModel* t : tables) t->endBulk();
    return result;
}

LoadResult loadTables(const FileSpec& desc, const std::vector<TableModel*>& tables, const QString& path)
{
    pugi::xml_document doc;
    const common::XmlLoadResult r = common::loadXmlFile(path, doc);
    if (r.status == common::XmlLoad::Missing) return {};
    if (!r) return {false, QStringLiteral("Cannot read %1: %2").arg(path, r.message)};
    LoadResult result = loadTablesFromDocument(desc, tables, doc);
    if (!result.error.isEmpty()) result.error = QFileInfo(path).fileName() + QStringLiteral(": ") + result.error;
    return result;
}

int usedRows(const TableModel& table)
{
    const TableSpec& desc = table.desc();
    int r = 1;
    for (; r <= table.rows(); ++r) {
        const QString& key = table.cell(r, desc.keyColumn);
        if (desc.keyTrimmed ? common::trim(key).isEmpty() : key.isEmpty()) break;
    }
    return r - 1;
}

void buildDocument(const FileSpec& desc, const std::vector<const TableModel*>& tables, int productIndex,
                   pugi::xml_document& doc)
{
    pugi::xml_node root = common::newProjectDocument(doc, desc.root, desc.version(productIndex));
    for (size_t i = 0; i < tables.size() && i < desc.tables.size(); ++i) {
        const TableSpec& ts = desc.tables[i];
        const TableModel& t = *tables[i];
        pugi::xml_node holder = ts.group ? root.append_child(ts.group) : root;
        const int used = usedRows(t);
        for (int r = 1; r <= used; ++r) {
            pugi::xml_node row = holder.append_child(ts.rowElement);
            for (int c = 1; c < t.columns(); ++c)
                if (t.inFile(c))
                    row.append_attribute(ts.columns[size_t(c)].attribute).set_value(t.cell(r, c).toUtf8().constData());
        }
    }
}

bool saveTables(const FileSpec& desc, const std::vector<const TableModel*>& tables, int productIndex,
                const QString& path, QString* error)
{
    pugi::xml_document doc;
    buildDocument(desc, tables, productIndex, doc);
    return common::saveXmlFile(doc, path, error);
}

namespace {
bool passes(const CheckSpec& check, const RowRef& row, const CheckEnv& env)
{
    switch (check.kind) {
    case CheckKind::Range: {
        const int32_t n = row.number(check.column);
        return n >= check.lo.value(env) && n <= check.hi.value(env);
    }
    case CheckKind::NotEmpty:
        return !row.text(check.column).isEmpty();
    case CheckKind::NotBlank:
        return !common::trim(row.text(check.column)).isEmpty();
    case CheckKind::Custom:
        return check.passes(row, env);
    }
    return false;
}
} // namespace

std::optional<CheckFailure> checkTables(const FileSpec& desc, const std::vector<const TableModel*>& tables,
                                        const CheckEnv& env, const shell::LangStrings& lang)
{
    for (size_t i = 0; i < tables.size() && i < desc.tables.size(); ++i) {
        const TableSpec& ts = desc.tables[i];
        const TableModel& t = *tables[i];
        const int used = usedRows(t);
        for (int r = 1; r <= used; ++r) {
            if (ts.enableColumn >= 0 && t.cell(r, ts.enableColumn) != kYes) continue;
            const RowRef row{t, r};
            for (const CheckSpec& check : ts.checks) {
                if (check.when && !check.when(row, env)) continue;
                if (passes(check, row, env)) continue;
                QString message = lang[ts.errorRowSlot] + QString::number(r) + lang[check.slot];
                if (check.appendBound) message += QString::number(check.hi.value(env));
                return CheckFailure{int(i), r, check.column, message};
            }
        }
    }
    return std::nullopt;
}

} // namespace editors
