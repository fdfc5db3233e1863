#pragma once
// One opening of an editor table file, without widgets: prepare and load on show, the row
// operations, the check and the save on OK. Windows bind their grids and buttons to it.
#include "editors/grid_rows.h"
#include "editors/table_file.h"
#include "platform/ui.h"
#include "tables/pargen_file.h"

#include <memory>
#include <optional>
#include <vector>

namespace editors {

// After a load that could not show everything its file holds: asks whether saving may replace the
// file all the same. True when the user agrees.
bool confirmIncompleteSave(platform::Ui& ui);

class TableEditor {
public:
    TableEditor(const FileSpec& desc, state::AppState& state);
    virtual ~TableEditor();
    TableEditor(const TableEditor&) = delete;
    TableEditor& operator=(const TableEditor&) = delete;

    const FileSpec& desc() const { return desc_; }
    state::AppState& state() const { return state_; }
    int tableCount() const { return int(tables_.size()); }
    TableModel& table(int t) { return *tables_[size_t(t)]; }
    const TableModel& table(int t) const { return *tables_[size_t(t)]; }
    QString path() const { return state_.files.*desc_.schema->path; }

    // Limits the checks use (byte budgets, map type); the editor sets them at show.
    CheckEnv env;

    // Prepare every table, let the editor read its limits, then load the file. A show that throws
    // leaves the load incomplete. A set in the project folder that cannot be completed is shown as the
    // error, and the show reads nothing: the tables stay prepared and OK saves nothing.
    void show();
    const LoadResult& lastLoad() const { return load_; }
    // The last show's settle could not complete a set: it read nothing, and the window closes.
    bool unsettled() const { return unsettled_.has_value(); }

    void insertRow(int t, int row);
    // Asks first.
    void deleteRow(int t, int row);
    void copyRow(int t, int row);
    void pasteRow(int t, int row);
    bool copied(int t) const { return copied_[size_t(t)]; }
    // Throws std::runtime_error when the file cannot be written.
    void exportCsv(int t);

    // Shows the error box of the first failing field.
    std::optional<CheckFailure> check();
    // Check, then save. After a load that could not show every row of the file, or a show that
    // stopped before its end, asks before replacing it; after a show that read nothing, shows why
    // again and saves nothing. True when the file was written (the window closes with OK).
    bool ok();
    // The failure of the last check: its table, row, field and message.
    const std::optional<CheckFailure>& failure() const { return failure_; }

protected:
    // ParGen.xml for the limits: during show() the one reading of the show (read where it is first
    // needed), at any other time a reading of its own.
    tables::ParGenReading parGen() const;
    // Between the preparation and the load: byte budgets, list items, hidden columns.
    virtual void beforeLoad() {}
    // After the load, before the grids are shown: cells an older form of the file gives, from the
    // file's document (empty when the file is missing or could not be read).
    virtual void afterLoad(const pugi::xml_document& file) { (void)file; }
    // A rule over all tables together, run when every row passes; its message is shown alone.
    virtual std::optional<QString> checkAll() const { return std::nullopt; }

private:
    void prepare();
    std::vector<const TableModel*> constTables() const;

    const FileSpec& desc_;
    state::AppState& state_;
    std::vector<std::unique_ptr<TableModel>> tables_;
    std::vector<bool> copied_;
    LoadResult load_;
    std::optional<QString> unsettled_;
    std::optional<CheckFailure> failure_;
    std::optional<tables::ParGenReading> shown_;  // during show() only
};

} // namespace editors
