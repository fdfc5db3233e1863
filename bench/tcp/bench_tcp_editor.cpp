// Opening a full Modbus TCP poll table (480 + 480 rows) against a plain load of the same file (the loader, then a plain model).
#include "bench/support/plain_model.h"
#include "editors/modbus/tcp_set_access_table.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

using namespace editors;
using namespace editors::modbus;

// Each row's number goes into its Address, Position and Mnemonic, so a cell tells which row it
// came from: the last write row reads "write 479". The last part of the IP address stays within 1
// to 250 and wraps, i = 250 giving 1 again.
QByteArray fullTcpFile()
{
    QByteArray x = "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>";
    for (int i = 0; i < 480; ++i)
        x += "<row IP_Address=\"10.0.0." + QByteArray::number(i % 250 + 1) + "\" Port=\"502\" Slave_ID=\"1\" "
             "Type=\"Holding Register\" Address=\"" + QByteArray::number(i) + "\" NPoint=\"1\" PollTime=\"100\" "
             "MaxError=\"3\" Position=\"" + QByteArray::number(i) + "\" Bit=\"\" Swap=\"N\" Swap_Word=\"N\" "
             "Mnemonic=\"read " + QByteArray::number(i) + "\"/>";
    x += "</Modbus_Read><Modbus_Write>";
    for (int i = 0; i < 480; ++i)
        x += "<row IP_Address=\"10.0.1." + QByteArray::number(i % 250 + 1) + "\" Port=\"502\" Slave_ID=\"1\" "
             "Type=\"Coil Status\" Address=\"" + QByteArray::number(i) + "\" NPoint=\"8\" PollTime=\"0\" "
             "OnChange=\"Y\" MaxError=\"0\" Position=\"" + QByteArray::number(i) + "\" Bit=\"0\" Swap=\"N\" "
             "Swap_Word=\"N\" Force_F16=\"N\" Mnemonic=\"write " + QByteArray::number(i) + "\"/>";
    return x + "</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master><!--SW_VERSION = 1.205-->";
}

bench_support::BenchProject& tcpFixture()
{
    // Built on the first call and shared by both benchmarks; each asks for it ahead of its timed
    // loop, so making the project is not measured.
    static bench_support::BenchProject f(11, &products::ProjectFiles::FileName_ModbusTCPM_SetAccess, fullTcpFile());
    return f;
}


// The yardstick: the file parsed and every attribute text taken as a QString.
void BM_PugixmlTcpModelLoad(benchmark::State& st)
{
    const QString path = tcpFixture().state.files.FileName_ModbusTCPM_SetAccess;
    for (auto _ : st) {
        pugi::xml_document doc;
        std::vector<QString> cells;
        // Room for 15360 texts: a read row has 13 attributes and a write row 15, 480 * 28 = 13440
        // in all, so the vector does not regrow while timed.
        cells.reserve(480 * 32);
        for (pugi::xml_node group : parseFile(path, doc).children())
            for (pugi::xml_node row : group.children())
                for (pugi::xml_attribute a : row.attributes()) cells.push_back(QString::fromUtf8(a.value()));
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_PugixmlTcpModelLoad)->Unit(benchmark::kMicrosecond);

void BM_TcpSetAccessEditorShow(benchmark::State& st)
{
    // Constructed outside the loop, so the time is that of show() and one cell read, on the same
    // editor each pass.
    TcpSetAccessEditor editor(tcpFixture().state);
    for (auto _ : st) {
        editor.show();
        benchmark::DoNotOptimize(editor.table(kTcpWriteTable).cell(480, TW_Mnemonic));
    }
    // Row 480 must hold the last entry, made with i = 479; otherwise the run is reported as an
    // error, not as a fast time for an unfilled table.
    if (editor.table(kTcpWriteTable).cell(480, TW_Mnemonic) != "write 479") st.SkipWithError("not loaded");
}
BENCHMARK(BM_TcpSetAccessEditorShow)->Unit(benchmark::kMicrosecond);

} // namespace
