#pragma once
// Loading, checking and saving an editor table file as its FileSpec describes it, on the table-file
// module of tables/.
#include "editors/table_model.h"

#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace editors {

struct LoadResult {
    // Every row of the file is in the grids. False after a read error, a malformed file or more
    // rows than a grid has: saving would then drop what could not be shown.
    bool complete = true;
    QString error;  // the error box's text; empty when there is none to show
};

// The error box's text for a table file that is there but cannot be read: its path and the fault.
QString cannotRead(const QString& path, const QString& fault);

// Fills the prepared tables (one per TableSpec, in file order) from the file. A missing file leaves
// them as prepared. A required attribute that is absent stops the reading at that row; the rows read
// before it stay.
LoadResult loadTables(const FileSpec& desc, const std::vector<TableModel*>& tables, const QString& path);
// The same, the file's document kept in `doc` (empty when the file is missing or was not read).
LoadResult loadTables(const FileSpec& desc, const std::vector<TableModel*>& tables, const QString& path,
                      pugi::xml_document& doc);
LoadResult loadTablesFromDocument(const FileSpec& desc, const std::vector<TableModel*>& tables,
                                  const pugi::xml_document& doc);

// Rows 1, 2, ... down to, not including, the first row whose key cell is empty.
int usedRows(const TableModel& table);
// The same, or none where the product keeps the table's group empty: the rows checked.
int usedRowsFor(const TableModel& table, int productIndex);
// The rows saved: the used rows, or those down to the first empty save key where the table has one.
int savedRowsFor(const TableModel& table, int productIndex);

// Root, the version comment, then each group with one row element per used row, attributes in
// column order, cell texts exactly as they stand.
void buildDocument(const FileSpec& desc, const std::vector<const TableModel*>& tables, int productIndex,
                   pugi::xml_document& doc);
bool saveTables(const FileSpec& desc, const std::vector<const TableModel*>& tables, int productIndex,
                const QString& path, QString* error = nullptr);

struct CheckFailure {
    int table;   // index into the FileSpec's tables; -1 for a rule over all of them
    int row;     // grid row
    int column;  // the failing field
    QString message;
};

// Whether the checks take the row: the table has no Enable column, or the row's cell says "Y".
bool isCheckedRow(const TableModel& table, int row);

// Walks the used rows of each table in order, skipping rows not enabled, and stops at the first
// failing field.
std::optional<CheckFailure> checkTables(const FileSpec& desc, const std::vector<const TableModel*>& tables,
                                        const CheckEnv& env, const state::LangStrings& lang);

} // namespace editors
