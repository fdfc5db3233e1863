/*
 * Carries one editing session of a table file from show to save. show prepares the tables, lets
 * the derived editor set its limits, loads the file and lets the editor adjust the cells; the row
 * operations then change the models, and ok checks them before it writes. What show left in
 * unsettled_ and load_ decides whether ok refuses, asks first or goes straight on to the save.
 */
#include "editors/table_editor.h"

#include <QScopeGuard>
#include <algorithm>
#include <stdexcept>

namespace editors {

namespace {
// A row count read from the project is kept within what a grid can sensibly hold.
constexpr int kMaxRows = 65535;
} // namespace

bool confirmIncompleteSave(platform::Ui& ui)
{
    return ui.yesNo(QStringLiteral("The table file could not be read completely when this window opened. Saving "
                                   "replaces it, and the rows that were not shown are lost. Do you want to save?"),
                    platform::BoxIcon::Warning);
}

TableEditor::TableEditor(const FileSpec& desc, state::AppState& state) : desc_(desc), state_(state)
{
    // Tables and schema groups are paired by index below, so differing counts must stop here,
    // before the loop could read past the shorter list.
    if (!desc.schema || desc.schema->groups.size() != desc.tables.size())
        throw std::invalid_argument("an editor has one table per schema group");
    env.productIndex = state.ProductIndex;
    for (size_t i = 0; i < desc.tables.size(); ++i)
        tables_.push_back(std::make_unique<TableModel>(desc.schema->groups[i], desc.tables[i], state.Lang_Strings,
                                                       state.ProductIndex));
    copied_.assign(tables_.size(), false);
}

TableEditor::~TableEditor() = default;

tables::ParGenReading TableEditor::parGen() const
{
    return shown_ ? *shown_ : tables::ParGenReading(state_.files.FileName_ParGen);
}

void TableEditor::prepare()
{
    const tables::ParGenReading parGen = this->parGen();
    for (auto& t : tables_) {
        const tables::RowCount& rows = t->group().rows;
        // Only a group with a key takes its row count from the project, and the count is set
        // before the table is prepared. A count of -5 becomes 0, and 70000 becomes 65535.
        if (rows.parGenKey)
            t->setRowCount(std::clamp(parGen.file().integer(rows.parGenKey, rows.parGenDefault), 0, kMaxRows));
        t->prepare();
    }
    std::fill(copied_.begin(), copied_.end(), false);
    load_ = {};
}

void TableEditor::show()
{
    // The limits in ParGen.xml are read from a whole set, once for the whole show.
    products::ProjectRead read = products::settleProjectFolder(state_.Project_Path);
    unsettled_ = read.why;
    if (unsettled_) {
        for (auto& t : tables_) t->prepare();
        load_ = {.complete = false, .error = {}};
        state_.ui.error(*unsettled_);
        return;
    }
    shown_.emplace(state_.files.FileName_ParGen);
    // Dropped on every way out, a throw included, so that parGen() reads the file afresh after the
    // show.
    const auto shown = qScopeGuard([this] { shown_.reset(); });
    std::vector<TableModel*> tables;
    for (auto& t : tables_) tables.push_back(t.get());
    {
        // One model reset per table for the whole show; the views hear of it even when the load throws.
        const BulkScope bulk(tables);
        // A show stopped anywhere (ParGen.xml, the file, the older form's cells) did not show the file
        // whole: OK asks before it replaces it.
        auto stopped = qScopeGuard([this] { load_.complete = false; });
        prepare();
        beforeLoad();
        pugi::xml_document doc;
        load_ = loadTables(desc_, tables, path(), doc);
        afterLoad(doc);
        stopped.dismiss();
    }
    read.done();
    // Shown after the bulk scope has closed, so the views have heard of the new rows when the box
    // opens.
    if (!load_.error.isEmpty()) state_.ui.error(load_.error);
}

void TableEditor::insertRow(int t, int row) { Grid_Insert_Row(row, table(t)); }

void TableEditor::deleteRow(int t, int row)
{
    const QString ask = state_.Lang_Strings[table(t).desc().deleteAskSlot] + QString::number(row);
    if (state_.ui.yesNo(ask)) Grid_Delete_Row(row, table(t));
}

void TableEditor::copyRow(int t, int row)
{
    Grid_Copy_Row(table(t), row, state_.Row_Clipboard);
    // All tables share one row clipboard, so only the table copied from last keeps its mark.
    std::fill(copied_.begin(), copied_.end(), false);
    copied_[size_t(t)] = true;
}

void TableEditor::pasteRow(int t, int row)
{
    Grid_Paste_Row(table(t), row, copied(t), state_.Row_Clipboard, state_.ui, state_.Lang_Strings);
}

void TableEditor::exportCsv(int t) { Grid_Export_CSV(table(t), state_.ui, state_.Lang_Strings, state_.Project_Path); }

std::vector<const TableModel*> TableEditor::constTables() const
{
    std::vector<const TableModel*> out;
    for (const auto& t : tables_) out.push_back(t.get());
    return out;
}

std::optional<CheckFailure> TableEditor::check()
{
    failure_ = checkTables(desc_, constTables(), env, state_.Lang_Strings);
    if (!failure_) {
        // Table -1 marks a failure that belongs to no single table, so callers must not use it as
        // an index.
        if (std::optional<QString> message = checkAll()) failure_ = CheckFailure{-1, 0, 0, *message};
    }
    if (failure_) state_.ui.error(failure_->message);
    return failure_;
}

bool TableEditor::ok()
{
    // Comes first because the show read nothing: saving the merely prepared tables would replace
    // the file with them.
    if (unsettled_) {
        state_.ui.error(*unsettled_);
        return false;
    }
    if (check()) return false;
    if (!load_.complete && !confirmIncompleteSave(state_.ui)) return false;
    QString error;
    if (!saveTables(desc_, constTables(), state_.ProductIndex, path(), &error)) {
        state_.ui.error(error);
        return false;
    }
    // The file was just replaced by what the grids hold, so the result of the earlier load no
    // longer describes it.
    load_ = {};
    return true;
}

} // namespace editors
