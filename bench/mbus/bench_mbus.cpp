// The largest M-Bus network worth editing (250 nodes of 10 variables): opening the editor against
// loading the file into the model, and compiling it against parsing the files and writing as many bytes.
#include "bench/support/project_files.h"
#include "editors/ui/mbus/tf_meter_bus.h"
#include "tables/mbus.h"

#include <benchmark/benchmark.h>

namespace {

struct LargeNetwork : bench_support::CompileProject {
    LargeNetwork() : CompileProject(10)
    {
        put(state.files.FileName_ParGen, "<Parametri_Generali><Meter_Baud>5</Meter_Baud><Meter_Par>0</Meter_Par>"
                                         "<Meter_Req_Delay>100</Meter_Req_Delay></Parametri_Generali>");
        QByteArray net = "<M-Bus_Network>";
        for (int n = 0; n < 250; ++n) {
            net += QStringLiteral("<Nodo Enable_Node=\"1\" ID_Primary=\"%1\" ID_Secondary=\"1\" Descrizione=\"Meter %1\""
                                  " Node_State=\"1\" Ident_Num=\"1\">").arg(n).toUtf8();
            for (int v = 0; v < 10; ++v)
                net += QStringLiteral("<Variabile Enable=\"1\" Desc=\"Value %1\" Type=\"%2\" Fun_Field=\"0\" Dim=\"%3\""
                                      " Unit=\"0\" Scale=\"0\" StoNumber=\"0\" Tariff=\"0\" VIFE=\"0\"/>")
                           .arg(v).arg(v % 20).arg(v % 7).toUtf8();
            net += "</Nodo>";
        }
        net += "</M-Bus_Network><!--SW_VERSION = 1.310-->";
        put(state.files.FileName_M_Bus, net);
        measure();
    }
};

LargeNetwork& project()
{
    static LargeNetwork p;
    return p;
}

void BM_OpenMeterBusWindow(benchmark::State& s)
{
    LargeNetwork& p = project();
    editors::mbus::TFMeter_Bus w(p.state);
    for (auto _ : s) w.FormShow();
}
BENCHMARK(BM_OpenMeterBusWindow)->Unit(benchmark::kMillisecond);

void BM_LoadNetworkIntoTheModel(benchmark::State& s)
{
    LargeNetwork& p = project();
    for (auto _ : s) benchmark::DoNotOptimize(tables::mbus::load(p.state.files.FileName_M_Bus, 10));
}
BENCHMARK(BM_LoadNetworkIntoTheModel)->Unit(benchmark::kMillisecond);

// Built in memory as well: what the compiler adds to parsing.
[[maybe_unused]] const bool compileFigures = bench_support::registerCompileFigures(
    project, {"BM_CompileLargeNetwork", "BM_ParseBothFilesAndWriteTheSameBytes", "BM_BuildInMemory", "BM_ParseBothFiles"});

} // namespace
