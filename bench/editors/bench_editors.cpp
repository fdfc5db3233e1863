// Loading and showing a full Modbus poll table and a full 62-row J1939 receive table against parsing
// the file through the loader and filling a plain table model with the same texts; creating the window at
// growing row counts.
#include "bench/support/plain_model.h"

#include "common/file.h"
#include "editors/pgn/pgn_tables.h"
#include "editors/ui/modbus/tf_set_access.h"
#include "editors/ui/pgn/tf_pgn_frames.h"
#include "bench/support/bare_dialog.h"
#include "bench/support/plain_model.h"
#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

using namespace editors;
using namespace editors::modbus;

// Times the loading of two full tables at several depths: into a plain model, through the editor's
// models, and through the window's FormShow(). The files are generated once and kept in static
// fixtures, one for the Modbus polls and one for J1939, which the benchmarks share. A benchmark
// that changed a fixture's file would therefore change the input of those after it. Two further
// benchmarks time construction, of the poll window and of a bare grid at several row counts. These
// names pick the attributes of a read poll.
const char* const kReadAttrs[] = {"Enable", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "MaxError",
                                  "Position", "Bit", "Swap", "Swap_Word", "Mnemonic"};
// Write polls have OnChange and Force_F16 in addition, 14 names against 12. The counts are
// repeated as plain numbers in the loadPlain() call, so they must change together with these
// lists.
const char* const kWriteAttrs[] = {"Enable", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "OnChange",
                                   "MaxError", "Position", "Bit", "Swap", "Swap_Word", "Force_F16", "Mnemonic"};

QByteArray fullPollFile()
{
    QByteArray x = "<EtherNetIP_to_Modbus><Modbus_Read>";
    // The last read row, 511, has slave 18 (511 % 247 + 1), address 2044 and position 1022.
    for (int i = 0; i < 512; ++i)
        x += "<row Enable=\"Y\" Slave_ID=\"" + QByteArray::number(i % 247 + 1) +
             "\" Type=\"Holding Register\" Address=\"" + QByteArray::number(i * 4) +
             "\" NPoint=\"1\" PollTime=\"100\" MaxError=\"3\" Position=\"" + QByteArray::number(i * 2) +
             "\" Bit=\"\" Swap=\"N\" Swap_Word=\"N\" Mnemonic=\"read poll " + QByteArray::number(i) + "\"/>";
    x += "</Modbus_Read><Modbus_Write>";
    // Write rows differ in kind as well: eight coils each, with address and position both equal to
    // the row number.
    for (int i = 0; i < 512; ++i)
        x += "<row Enable=\"Y\" Slave_ID=\"" + QByteArray::number(i % 247 + 1) +
             "\" Type=\"Coil Status\" Address=\"" + QByteArray::number(i) +
             "\" NPoint=\"8\" PollTime=\"0\" OnChange=\"Y\" MaxError=\"0\" Position=\"" + QByteArray::number(i) +
             "\" Bit=\"0\" Swap=\"N\" Swap_Word=\"N\" Force_F16=\"N\" Mnemonic=\"write poll " +
             QByteArray::number(i) + "\"/>";
    x += "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.001-->";
    return x;
}

using Fixture = bench_support::BenchProject;

Fixture& fixture()
{
    static Fixture f(3004, &products::ProjectFiles::FileName_ModbusM_SetAccess, fullPollFile());
    return f;
}

void BM_PugixmlIntoPlainModel(benchmark::State& st)
{
    const QString path = fixture().state.files.FileName_ModbusM_SetAccess;
    // Both models have two columns more than the attributes loaded into them: 14 for 12 and 16 for
    // 14.
    bench_support::PlainModel read(512, 14), write(512, 16);
    for (auto _ : st) {
        bench_support::loadPlain(path, {{read, "Modbus_Read", kReadAttrs, 12}, {write, "Modbus_Write", kWriteAttrs, 14}});
        benchmark::DoNotOptimize(read.rowCount());
    }
}
BENCHMARK(BM_PugixmlIntoPlainModel)->Unit(benchmark::kMicrosecond);

// The load without widgets: the editor's show on its models alone.
void BM_SetAccessEditorShow(benchmark::State& st)
{
    SetAccessEditor editor(fixture().state);
    for (auto _ : st) {
        editor.show();
        // Reads the last write row, and DoNotOptimize keeps the compiler from dropping that read.
        benchmark::DoNotOptimize(editor.table(kWriteTable).cell(512, W_Mnemonic));
    }
}
BENCHMARK(BM_SetAccessEditorShow)->Unit(benchmark::kMicrosecond);

// FormShow of the shown window: prepare both grids, byte budgets, Position lists, load the file.
void BM_SetAccessFormShow(benchmark::State& st)
{
    TFSetAccess w(fixture().state);
    w.show();
    // Handles the events of the first show before timing starts, so the loop measures FormShow()
    // on a window that is already up.
    QApplication::processEvents();
    for (auto _ : st) {
        w.FormShow();
        benchmark::DoNotOptimize(w.editor().table(kWriteTable).cell(512, W_Mnemonic));
    }
    // Cell row 512 is generated row 511, the last one written to the file, so this text shows that
    // the load reached the end of the second table.
    if (w.editor().table(kWriteTable).cell(512, W_Mnemonic) != "write poll 511") st.SkipWithError("not loaded");
    w.hide();
}
BENCHMARK(BM_SetAccessFormShow)->Unit(benchmark::kMicrosecond);

// The same with the grid painted afterwards (for the record; painting covers only the visible rows).
void BM_SetAccessFormShowAndPaint(benchmark::State& st)
{
    TFSetAccess w(fixture().state);
    w.show();
    QApplication::processEvents();
    for (auto _ : st) {
        w.FormShow();
        // repaint() paints at once, inside the timed iteration; update() would only queue the
        // painting for an event loop that does not run here.
        w.ACG_Modbus_Read->viewport()->repaint();
    }
    w.hide();
}
BENCHMARK(BM_SetAccessFormShowAndPaint)->Unit(benchmark::kMicrosecond);

void BM_CreateSetAccessWindow(benchmark::State& st)
{
    for (auto _ : st) {
        // The window is local to the iteration, so its destruction is timed along with its
        // creation.
        TFSetAccess w(fixture().state);
        benchmark::DoNotOptimize(&w);
    }
}
BENCHMARK(BM_CreateSetAccessWindow)->Unit(benchmark::kMicrosecond);

// A grid over a table of N rows: the creation time must not grow with N.
void BM_CreateGrid(benchmark::State& st)
{
    // A copy of the schema's group, so that the row count can be changed without touching the
    // shared schema. Being static, it outlives each run, and the next line sets the count anew for
    // every size.
    static tables::Group group = tables::set_access::schema().groups[kReadTable];
    group.rows.fixed = int(st.range(0));
    for (auto _ : st) {
        // The grid refers to the model, so the model is declared first and destroyed last.
        TableModel model(group, setAccessFile().tables[kReadTable], fixture().state.Lang_Strings, 3004);
        EditorGrid grid(model);
        benchmark::DoNotOptimize(&grid);
    }
}
// The sizes grow eightfold per step, 512 times from first to last, so a cost per row would stand
// out clearly.
BENCHMARK(BM_CreateGrid)->Arg(64)->Arg(512)->Arg(4096)->Arg(32768)->Unit(benchmark::kMicrosecond);

namespace pf = tables::pgn;
// The names come from the table definitions rather than from literals, and their number is taken
// with std::size, so the list can grow without a second edit.
const char* const kPgnAttrs[] = {pf::DP, pf::PGN, pf::SA, pf::TP, pf::TP_Start, pf::TP_NByte, pf::Delete,
                                 pf::OnRequest, pf::OnReq_Time, pf::Mnemonic};

// The last of the 62 rows has PGN 65061, SA 61 and the mnemonic "pgn 61", which the check after
// the combined benchmark relies on.
QByteArray fullPgnFile()
{
    QByteArray x = "<Receive_J1939>";
    for (int i = 0; i < pf::kMaxRows; ++i)
        x += "<row DP=\"0\" PGN=\"" + QByteArray::number(65000 + i) + "\" SA=\"" + QByteArray::number(i) +
             "\" TP=\"Y\" TP_Start=\"0\" TP_NByte=\"23\" Delete=\"N\" OnRequest=\"N\" OnReq_Time=\"1000\" Mnemonic=\"pgn " +
             QByteArray::number(i) + "\"/>";
    return x + "</Receive_J1939><!--SW_VERSION = 1.209-->";
}

Fixture& pgnFixture()
{
    static Fixture f(6, &products::ProjectFiles::FileName_J1939_Rec_Frames, fullPgnFile());
    return f;
}

void BM_PgnPugixmlIntoPlainModel(benchmark::State& st)
{
    const QString path = pgnFixture().state.files.FileName_J1939_Rec_Frames;
    PlainModel model(pf::kMaxRows, 11);
    for (auto _ : st) {
        // A new document for every iteration, so each pass parses from nothing and also pays for
        // freeing the tree. It stays alive until fill() has finished.
        pugi::xml_document doc;
        model.fill(parseFile(path, doc), kPgnAttrs, int(std::size(kPgnAttrs)));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_PgnPugixmlIntoPlainModel)->Unit(benchmark::kMicrosecond);

void BM_J1939ReceiveEditorShow(benchmark::State& st)
{
    editors::pgn::PgnEditor editor(editors::pgn::PgnTable::J1939Receive, pgnFixture().state);
    for (auto _ : st) {
        editor.show();
        benchmark::DoNotOptimize(editor.table(0).cell(pf::kMaxRows, editors::pgn::JR_Mnemonic));
    }
}
BENCHMARK(BM_J1939ReceiveEditorShow)->Unit(benchmark::kMicrosecond);

// FormShow of the shown receive window against the plain load, one after the other in every iteration.
void BM_J1939ReceiveOverPlainLoad(benchmark::State& st)
{
    const QString path = pgnFixture().state.files.FileName_J1939_Rec_Frames;
    PlainModel model(pf::kMaxRows, 11);
    editors::pgn::TFReceiveJ1939 w(pgnFixture().state);
    // The lambda is the plain side of the comparison; it does the same work as the loop of
    // BM_PgnPugixmlIntoPlainModel, so the two should be changed together.
    timeFormShowAndPlainLoad(st, w, [&] {
        pugi::xml_document doc;
        model.fill(parseFile(path, doc), kPgnAttrs, int(std::size(kPgnAttrs)));
    });
    if (w.editor().table(0).cell(pf::kMaxRows, editors::pgn::JR_Mnemonic) != "pgn 61") st.SkipWithError("not loaded");
    w.hide();
}
// With manual time the library reports the durations handed to it per iteration instead of its own
// clock readings.
BENCHMARK(BM_J1939ReceiveOverPlainLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
