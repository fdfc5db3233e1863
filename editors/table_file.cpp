/*
 * Moves editor tables between XML files and grid models, and checks their rows, as a FileSpec
 * describes them. Loading parses the file into a document and then fills the models row by row
 * inside one bulk; saving builds a fresh document from the models and writes it out. Saving and
 * checking both rely on rowsBeforeEmpty to decide how far down a table counts, and both skip the
 * rows of a group the product keeps empty. Models are matched to desc.tables by position, so both
 * lists need the same order. Prepare the models before a load, because whatever the file does not
 * supply is left as it stands.
 */
#include "editors/table_file.h"

#include "common/text.h"
#include "common/xml.h"
#include "tables/table_file.h"

#include <QFileInfo>

namespace editors {

namespace {
const QString kYes = QStringLiteral("Y");

// Reads the rows of one group into the table. Returns false when a required attribute stopped it.
bool loadRows(pugi::xml_node holder, TableModel& table, LoadResult& result)
{
    const tables::Group& group = table.group();
    const std::vector<TableModel::FileColumn>& columns = table.fileColumns();
    tables::Cells cells;
    // A column mostly repeats the text of the row above (flags, types, sizes): that cell's text is
    // shared rather than converted and allocated again. The bytes stay in the document while it loads,
    // the cells above in the table.
    struct Previous {
        const char* bytes = nullptr;
        const QString* text = nullptr;
    };
    // The text pointers stay good from row to row because the table allocates all its cells at the
    // first rowForLoad and does not resize them during the load.
    std::vector<Previous> previous(columns.size());
    int row = 0;
    for (pugi::xml_node node : holder.children()) {
        // Tested before the row is touched, as rowForLoad does no range check. With 3 grid rows, a
        // fourth element ends the loop. Both exits return true, so the tables after this one are
        // still read.
        if (++row > table.rows()) {
            if (table.desc().extraRowsIgnored) return true;
            result.complete = false;
            result.error = QStringLiteral("%1 holds more than %2 rows; the rows after row %2 are not shown.")
                               .arg(group.label())
                               .arg(table.rows());
            return true;
        }
        cells.read(node, table.fileCells());
        QString* texts = table.rowForLoad(row);
        for (size_t i = 0; i < columns.size(); ++i) {
            const int c = columns[i].column;
            const pugi::xml_attribute a = cells[columns[i].cell];
            if (a) {
                const char* bytes = a.value();
                Previous& p = previous[i];
                // The raw bytes are compared before any conversion. For A, A, B in one column, row
                // 2 shares row 1's text, while row 3 is converted and becomes the text row 4 is
                // compared with.
                if (p.bytes && tables::sameText(p.bytes, bytes)) {
                    texts[c] = *p.text;
                } else {
                    texts[c] = common::xmlString(bytes);
                    p = {bytes, &texts[c]};
                }
                continue;
            }
            const tables::Attribute& attribute = table.attribute(c);
            if (attribute.absent) {
                texts[c] = *attribute.absent;
            } else {
                // Columns further left may already be written, so the half-filled row goes back to
                // its initial texts.
                table.resetRow(row);
                result.complete = false;
                result.error = QStringLiteral("Row %1 of %2 has no attribute \"%3\"; the rows from it on are not loaded.")
                                   .arg(row)
                                   .arg(group.label(), QString::fromLatin1(attribute.name));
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
    const pugi::xml_node root = tables::root(doc);
    if (!root) return result;  // a declaration or comment first: no root as every reader sees it
    const BulkScope bulk(tables);
    for (size_t i = 0; i < tables.size() && i < desc.tables.size(); ++i) {
        const pugi::xml_node holder = tables::holder(root, tables[i]->group());
        if (!holder || !tables[i]->group().rowsFor.contains(tables[i]->productIndex())) continue;
        // A missing required attribute also ends the reading of the tables that follow; they stay
        // as prepared.
        if (!loadRows(holder, *tables[i], result)) break;
    }
    return result;
}

// Both texts go into one arg() call, so a "%2" inside the path is not mistaken for the place of
// the fault.
QString cannotRead(const QString& path, const QString& fault) { return QStringLiteral("Cannot read %1: %2").arg(path, fault); }

LoadResult loadTables(const FileSpec& desc, const std::vector<TableModel*>& tables, const QString& path)
{
    pugi::xml_document doc;
    return loadTables(desc, tables, path, doc);
}

LoadResult loadTables(const FileSpec& desc, const std::vector<TableModel*>& tables, const QString& path,
                      pugi::xml_document& doc)
{
    const common::XmlLoadResult r = tables::load(path, doc);
    // A missing file gives the default result: complete, with no error text.
    if (r.status == common::XmlLoad::Missing) return {};
    if (!r) return {false, cannotRead(path, r.message)};
    LoadResult result = loadTablesFromDocument(desc, tables, doc);
    // Row errors name only the group, so the file name is put in front. The read error above
    // already carries the whole path.
    if (!result.error.isEmpty()) result.error = QFileInfo(path).fileName() + QStringLiteral(": ") + result.error;
    return result;
}

namespace {
// Counts rows up to the first empty key. With keys A, B, empty, D the loop stops at r = 3 and the
// result is 2, so row 4 is left out although it has a key. Without an empty key r ends at rows() +
// 1 and every row counts.
int rowsBeforeEmpty(const TableModel& table, int keyColumn)
{
    const TableSpec& desc = table.desc();
    if (desc.everyRowUsed || keyColumn < 0) return table.rows();
    int r = 1;
    for (; r <= table.rows(); ++r) {
        const QString& key = table.cell(r, keyColumn);
        if (desc.keyTrimmed ? common::trim(key).isEmpty() : key.isEmpty()) break;
    }
    return r - 1;
}
} // namespace

int usedRows(const TableModel& table) { return rowsBeforeEmpty(table, table.desc().keyColumn); }

int usedRowsFor(const TableModel& table, int productIndex)
{
    return table.group().rowsFor.contains(productIndex) ? usedRows(table) : 0;
}

int savedRowsFor(const TableModel& table, int productIndex)
{
    if (!table.group().rowsFor.contains(productIndex)) return 0;
    const TableSpec& desc = table.desc();
    return rowsBeforeEmpty(table, desc.saveKeyColumn >= 0 ? desc.saveKeyColumn : desc.keyColumn);
}

void buildDocument(const FileSpec& desc, const std::vector<const TableModel*>& tables, int productIndex,
                   pugi::xml_document& doc)
{
    const pugi::xml_node root = tables::newDocument(*desc.schema, productIndex, doc);
    for (size_t i = 0; i < tables.size() && i < desc.tables.size(); ++i) {
        const TableModel& t = *tables[i];
        const pugi::xml_node holder = tables::appendHolder(root, t.group());
        const int saved = savedRowsFor(t, productIndex);
        for (int r = 1; r <= saved; ++r) {
            pugi::xml_node row = tables::appendRow(holder, t.group());
            // Starts at 1 because column 0 is the row number. A row never written reads as its
            // initial texts through cell(), and those are what is saved for it. pugixml copies the
            // value, so the converted bytes need only last for the statement.
            for (int c = 1; c < t.columns(); ++c)
                if (t.inFile(c)) row.append_attribute(t.attribute(c).name).set_value(common::xmlUtf8(t.cell(r, c)).constData());
        }
    }
}

// Neither runs checkTables nor knows the LoadResult of an earlier load; the caller has to act on
// both before calling.
bool saveTables(const FileSpec& desc, const std::vector<const TableModel*>& tables, int productIndex,
                const QString& path, QString* error)
{
    pugi::xml_document doc;
    buildDocument(desc, tables, productIndex, doc);
    return common::saveXmlFile(doc, path, error);
}

bool isCheckedRow(const TableModel& table, int row)
{
    const TableSpec& desc = table.desc();
    if (desc.enableColumn < 0) return true;
    const QString& enable = table.cell(row, desc.enableColumn);
    // The comparison is exact: "y" counts only with enableUpperCased, and an empty cell leaves the
    // row unchecked.
    return (desc.enableUpperCased ? common::upperAZ(enable) : enable) == kYes;
}

namespace {
bool passes(const CheckSpec& check, const RowRef& row, const CheckEnv& env)
{
    switch (check.kind) {
    case CheckKind::Range: {
        // Both bounds are inclusive. Text that is no number becomes the table's numberDefault, so
        // with the usual -1 it fails a range of 0 .. 100 but would pass one starting at -1.
        const int32_t n = row.number(check.column);
        return n >= check.lo.value(env) && n <= check.hi.value(env);
    }
    case CheckKind::NotEmpty:
        return !row.text(check.column).isEmpty();
    case CheckKind::NotBlank:
        return !common::trim(row.text(check.column)).isEmpty();
    case CheckKind::Custom:
        // A Custom check must set `passes`: calling an empty std::function throws.
        return check.passes(row, env);
    }
    return false;
}
} // namespace

std::optional<CheckFailure> checkTables(const FileSpec& desc, const std::vector<const TableModel*>& tables,
                                        const CheckEnv& env, const state::LangStrings& lang)
{
    for (size_t i = 0; i < tables.size() && i < desc.tables.size(); ++i) {
        // The checks come from the FileSpec, whereas the used rows and the Enable column come from
        // the model's own description, so the two must belong to the same table.
        const TableSpec& ts = desc.tables[i];
        const TableModel& t = *tables[i];
        const int used = usedRowsFor(t, t.productIndex());
        for (int r = 1; r <= used; ++r) {
            if (!isCheckedRow(t, r)) continue;
            const RowRef row{t, r};
            for (const CheckSpec& check : ts.checks) {
                if (check.when && !check.when(row, env)) continue;
                if (passes(check, row, env)) continue;
                // The message is put together from parts: with "Error row " in the slot, row 3,
                // the check's text and an upper bound of 255, it reads "Error row 3", then the
                // text, then "255".
                QString message = check.rowPrefix ? lang[ts.errorRowSlot] + QString::number(r) : QString();
                message += lang[check.slot];
                if (check.appendBound) message += QString::number(check.hi.value(env));
                return CheckFailure{int(i), r, check.column, message};
            }
        }
    }
    return std::nullopt;
}

} // namespace editors
