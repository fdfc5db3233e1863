// The largest M-Bus network worth editing (250 nodes of 10 variables): opening the editor against
// loading the file into the model, and compiling it against parsing the files and writing as many bytes.
#include "bench/support/project_files.h"
#include "compiler/build.h"
#include "editors/ui/mbus/tf_meter_bus.h"
#include "shell/app_state.h"
#include "tables/mbus.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

struct LargeNetwork {
    LargeNetwork() : state(10, ui)
    {
        state.Project_Path = dir.path() + "/P";
        QDir().mkpath(state.Project_Path);
        state.Set_Files();
        bench_support::writeFile(state.files.FileName_ParGen, "<Parametri_Generali><Meter_Baud>5</Meter_Baud><Meter_Par>0</Meter_Par>"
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
        bench_support::writeFile(state.files.FileName_M_Bus, net);
        for (const compiler::BankFile& f : compiler::Build_Banks(state).files) sizes.push_back(f.bytes.size());
        QDir().mkpath(dir.path() + "/floor");
    }

    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::AppState state;
    std::vector<qsizetype> sizes;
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

void BM_CompileLargeNetwork(benchmark::State& s)
{
    LargeNetwork& p = project();
    for (auto _ : s) compiler::Write_Banks(p.state.Project_Path, compiler::Build_Banks(p.state));
}
BENCHMARK(BM_CompileLargeNetwork)->Unit(benchmark::kMicrosecond);

void BM_ParseBothFilesAndWriteTheSameBytes(benchmark::State& s)
{
    LargeNetwork& p = project();
    for (auto _ : s) {
        bench_support::parseFiles({p.state.files.FileName_ParGen, p.state.files.FileName_M_Bus});
        bench_support::writeSameBytes(p.dir.path() + "/floor", p.sizes);
    }
}
BENCHMARK(BM_ParseBothFilesAndWriteTheSameBytes)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {
// The same without the disk: what the compiler adds to parsing.
void BM_BuildInMemory(benchmark::State& s)
{
    LargeNetwork& p = project();
    for (auto _ : s) benchmark::DoNotOptimize(compiler::Build_Banks(p.state));
}
BENCHMARK(BM_BuildInMemory)->Unit(benchmark::kMicrosecond);

void BM_ParseBothFiles(benchmark::State& s)
{
    LargeNetwork& p = project();
    for (auto _ : s) bench_support::parseFiles({p.state.files.FileName_ParGen, p.state.files.FileName_M_Bus});
}
BENCHMARK(BM_ParseBothFiles)->Unit(benchmark::kMicrosecond);
} // namespace
