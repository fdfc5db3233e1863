// The CANopen tables: a full SDO server table (500 + 500 rows) opened by its editor against parsing it
// through the loader into a plain model; the largest CANopen project (product 8, every table full) compiled
// against parsing its files and writing as many bytes into as many files.
#include "bench/support/plain_model.h"
#include "bench/support/project_files.h"
#include "editors/canopen/canopen_tables.h"

#include <benchmark/benchmark.h>
#include <functional>

namespace {

// Builds the XML of a CANopen project from small row generators, puts it into one project kept for
// the whole run, and times work on that project. The generators return text, twoGroups() wraps two
// tables into one document, and the Project constructor puts the files before calling measure().
// The two SDO server benchmarks then read the same file, once into plain models and once through
// the editor. The attribute names below serve both of its groups, and their count is passed by
// hand as 8.
const char* const kServerAttrs[] = {"Index", "SubIndex", "NByte", "Address_B1", "Address_B2", "Address_B3", "Address_B4", "Mnemonic"};

QByteArray rows(int n, const std::function<QByteArray(int)>& row)
{
    QByteArray all;
    for (int i = 0; i < n; ++i) all += row(i);
    return all;
}

QByteArray n(int v) { return QByteArray::number(v); }

// Numbers are written in decimal, so 0x2000 becomes 8192. Row 499 gets Index 8691, SubIndex 99
// (499 % 200) and addresses 499 to 502.
QByteArray sdoServerRow(int i)
{
    return "<row Index=\"" + n(0x2000 + i) + "\" SubIndex=\"" + n(i % 200) + "\" NByte=\"4\" Address_B1=\"" + n(i % 1000) +
           "\" Address_B2=\"" + n(i % 1000 + 1) + "\" Address_B3=\"" + n(i % 1000 + 2) + "\" Address_B4=\"" + n(i % 1000 + 3) +
           "\" Mnemonic=\"object " + n(i) + "\"/>";
}

// Device_ID stays within 1 to 127 by wrapping: row 126 gives 127 and row 127 gives 1 again. NByte
// is 2, so two addresses are filled and the other two stay empty.
QByteArray sdoClientRow(int i, bool write)
{
    return "<row Device_ID=\"" + n(i % 127 + 1) + "\" Index=\"" + n(0x2000 + i) + "\" SubIndex=\"1\" NByte=\"2\" Poll_Time=\"100\"" +
           (write ? " On_Change=\"Y\"" : "") + " Address_B1=\"" + n(i) + "\" Address_B2=\"" + n(i + 1) +
           "\" Address_B3=\"\" Address_B4=\"\" Mnemonic=\"c\"/>";
}

// Each row takes eight consecutive addresses: row 0 has 0 to 7 and row 29 has 232 to 239, so 30
// rows cover 240 without overlap.
QByteArray pdoRow(int i, bool transmit)
{
    QByteArray r = "<row COB-ID=\"" + n(0x181 + i) + "\" ADD_ID=\"N\" Dimension=\"8\"";
    for (int k = 1; k <= 8; ++k) r += " Address_B" + n(k) + "=\"" + n(8 * i + k - 1) + "\"";
    r += transmit ? " Send_Time=\"100\" On_Change=\"Y\" EnableSync=\"Y\" NumSync=\"3\"" : " TimeOut=\"500\"";
    return r + " Mnemonic=\"p\"/>";
}

QByteArray twoGroups(const char* a, const QByteArray& first, const char* b, const QByteArray& second)
{
    // The leading QByteArray makes each + a string concatenation; two C string pointers could not
    // be added.
    return QByteArray("<EtherNetIP_to_SDO_CANopen><") + a + ">" + first + "</" + a + "><" + b + ">" + second + "</" + b +
           "></EtherNetIP_to_SDO_CANopen><!--SW_VERSION = 1.512-->";
}

struct Project : bench_support::CompileProject {
    Project() : CompileProject(8)
    {
        const auto& f = state.files;
        put(f.FileName_ParGen, "<Parametri_Generali><CANopen_BAUDRATE>6</CANopen_BAUDRATE><CANopen_IDDev>3</CANopen_IDDev>"
                               "<PROFINET_NB_IN>1440</PROFINET_NB_IN><PROFINET_NB_OUT>1440</PROFINET_NB_OUT></Parametri_Generali>");
        put(f.FileName_SDO_Server_CANopen, twoGroups("SDO_Read", rows(500, sdoServerRow), "SDO_Write", rows(500, sdoServerRow)));
        put(f.FileName_SDO_Client_CANopen, twoGroups("SDO_Read", rows(256, [](int i) { return sdoClientRow(i, false); }),
                                                     "SDO_Write", rows(256, [](int i) { return sdoClientRow(i, true); })));
        put(f.FileName_PDO_CANopen, twoGroups("Receive_PDO", rows(30, [](int i) { return pdoRow(i, false); }), "Transmit_PDO",
                                              rows(30, [](int i) { return pdoRow(i, true); })));
        put(f.FileName_NodeGuard, "<Node_Guarding>" + rows(32, [](int i) {
            return "<row NodeID=\"" + n(i + 1) + "\" GuardTime=\"100\" LifeTimeFactor=\"3\" Mnemonic=\"\"/>";
        }) + "</Node_Guarding>");
        // Odd rows are enabled and even ones are not, which gives 63 "Y" and 64 "N" over the 127
        // rows.
        put(f.FileName_ReStart_CANopen, "<Enable_ReStart_CANopen>" + rows(127, [](int i) {
            return QByteArray("<row Enable_ReStart=\"") + (i % 2 ? "Y" : "N") + "\" Mnemonic=\"\"/>";
        }) + "</Enable_ReStart_CANopen>");
        measure();
    }
};

Project& project()
{
    // Built on the first call and kept until exit, so later callers get the same files.
    static Project p;
    return p;
}

void BM_PugixmlSdoServerIntoPlainModel(benchmark::State& st)
{
    const QString path = project().state.files.FileName_SDO_Server_CANopen;
    // One column more than the eight attributes.
    PlainModel read(500, 9), write(500, 9);
    for (auto _ : st) {
        bench_support::loadPlain(path, {{read, "SDO_Read", kServerAttrs, 8}, {write, "SDO_Write", kServerAttrs, 8}});
        benchmark::DoNotOptimize(read.rowCount());
    }
}
BENCHMARK(BM_PugixmlSdoServerIntoPlainModel)->Unit(benchmark::kMicrosecond);

void BM_SdoServerEditorShow(benchmark::State& st)
{
    // Created before the loop, so the timing covers show() and not the construction of the editor.
    const auto editor = editors::canopen::sdoServerEditor(project().state);
    for (auto _ : st) {
        editor->show();
        benchmark::DoNotOptimize(editor->table(1).cell(500, editors::canopen::SV_Mnemonic));
    }
    // Rows count from 1 here, so cell row 500 holds generated row 499. A wrong text turns the
    // result into an error instead of a time for an incomplete load.
    if (editor->table(1).cell(500, editors::canopen::SV_Mnemonic) != "object 499") st.SkipWithError("not loaded");
}
BENCHMARK(BM_SdoServerEditorShow)->Unit(benchmark::kMicrosecond);

// Built in memory as well: what the compiler adds to parsing.
[[maybe_unused]] const bool compileFigures = bench_support::registerCompileFigures(
    project, {"BM_CompileLargestCanopen", "BM_ParseCanopenFilesAndWriteTheSameBytes", "BM_BuildCanopenInMemory",
              "BM_ParseCanopenFiles", "BM_CompileOverFloorCpu/canopen"});

} // namespace
