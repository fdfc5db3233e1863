#pragma once
// The description of an editor table file: what every grid editor is made of. An editor is a
// FileSpec (the file's schema and one TableSpec per schema group) plus whatever it adds itself.
// Build columns and checks with editors/columns.h or designated initialisers.
#include "state/app_state.h"
#include "tables/schema.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace editors {

class TableModel;

enum class CellKind {
    RowNumber,  // column 0: the row number, never saved
    Text,       // free text (numbers are typed as text)
    List,       // drop-down list; the cell holds the chosen item's text
    Check,      // check box: "Y" ticked, "N" not; an empty cell shows unticked and stays empty
    ReadOnly,   // text the program fills; the user cannot edit, paste into or clear it
};

// A grid column over one attribute of the group's schema; the schema says whether it is required,
// its text when absent and the products whose file has it (the others hide the column and neither
// read nor save it).
struct ColumnSpec {
    const char* attribute = nullptr;  // the schema attribute's name; nullptr for the row number
    int headerSlot = 0;               // message-table slot of the column header
    CellKind kind = CellKind::Text;
    QStringList items;                // fixed drop-down items (lists that depend on the project are set at show)
    QString initial;                  // text at each show and in an inserted row
    products::ProductSet hiddenFor;      // products that hide the column but still read and save it
    int maxLength = 0;                // typing stops at this many characters; 0: no limit
    bool typed = false;               // a List cell that also takes typed text
    int hintSlot = 0;                 // message slot of the header's hint; 0: none
};

// Values a check may use besides the row's cells: the product and the editor's named limits
// (byte budgets, map type), set by the editor at each show.
struct CheckEnv {
    int productIndex = 0;
    std::map<std::string, int32_t> vars;
    int32_t var(const std::string& name) const
    {
        const auto it = vars.find(name);
        return it == vars.end() ? 0 : it->second;
    }
};

// One data row as the checks see it.
struct RowRef {
    const TableModel& model;
    int row;  // grid row, 1 ..
    const QString& text(int column) const;
    // The cell as a 32-bit integer, or the table's number default.
    int32_t number(int column) const;
};

enum class CheckKind {
    Range,     // number within lo .. hi
    NotEmpty,  // cell not empty
    NotBlank,  // cell not empty after trimming
    Custom,    // `passes` decides
};

struct Bound {
    int32_t constant = 0;
    const char* var = nullptr;  // when set: the named value plus `constant`
    int32_t value(const CheckEnv& env) const { return var ? env.var(var) + constant : constant; }
};

using RowPredicate = std::function<bool(const RowRef&, const CheckEnv&)>;

struct CheckSpec {
    CheckKind kind = CheckKind::Range;
    int column = 0;            // the field the error box points at
    int slot = 0;              // message slot
    Bound lo, hi;
    bool appendBound = false;  // the message is followed by the upper bound in decimal
    RowPredicate when;         // empty: every row
    RowPredicate passes;       // Custom checks only
    bool rowPrefix = true;     // false: a table-wide limit, the message without "Error row " and the row
};

struct TableSpec {
    std::vector<ColumnSpec> columns;  // column 0 is the row number
    int keyColumn = 1;        // -1: every row is used
    // The rows saved end at the first empty cell of this column rather than of the key column (a send
    // table saved down to its first empty Priority and checked down to its first empty PGN); -1: the key.
    int saveKeyColumn = -1;
    bool keyTrimmed = false;  // a key made of blanks counts as empty
    bool everyRowUsed = false;  // a fixed list: every row is saved and checked, whatever its key holds
    // Rows of the file past the grid's last row are left out without a word (a grid of one row per
    // channel: channels no longer configured are gone with the next save).
    bool extraRowsIgnored = false;
    int enableColumn = -1;    // rows whose Enable cell is not "Y" are saved but not checked; -1: none
    bool enableUpperCased = false;  // the Enable cell is upper-cased before it is compared ("y" enables)
    // An inserted row is emptied, the Enable cell too, rather than given the columns' initial texts.
    bool insertEmpties = false;
    int errorRowSlot = 0;     // "Error row "
    int deleteAskSlot = 0;    // "Are you sure to delete the Row number "
    int32_t numberDefault = -1;
    // Column 0 numbers only the enabled rows (1, 2, ...: their object numbers), the others stay empty.
    bool numberEnabledRows = false;
    std::vector<CheckSpec> checks;  // in the order the fields are checked
};

struct FileSpec {
    const tables::Schema* schema = nullptr;
    std::vector<TableSpec> tables;  // one per schema group, in file order
};

} // namespace editors
