// The M-Bus network editor opened on 10, 250 and 2500 variables against a plain tree load of the same
// file (read as every reader reads it); the largest network worth editing (250 nodes of 10 variables):
// opening the editor against loading the file into the model, and compiling it against parsing the
// files and writing as many bytes.
#include "bench/support/bare_dialog.h"
#include "bench/support/plain_model.h"
#include "bench/support/project_files.h"
#include "editors/ui/mbus/tf_meter_bus.h"
#include "products/project_files.h"
#include "tables/mbus.h"

#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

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

// A network of `variables` variables, ten a node, in a project of its own.
struct Network {
    explicit Network(int variables) : project(10)
    {
        QByteArray net = "<M-Bus_Network>";
        for (int n = 0; n * 10 < variables; ++n) {
            net += QStringLiteral("<Nodo Enable_Node=\"1\" ID_Primary=\"%1\" ID_Secondary=\"1\" Descrizione=\"Meter %1\""
                                  " Node_State=\"1\" Ident_Num=\"1\">").arg(n).toUtf8();
            for (int v = 0; v < 10 && n * 10 + v < variables; ++v)
                net += QStringLiteral("<Variabile Enable=\"1\" Desc=\"Value %1\" Type=\"%2\" Fun_Field=\"0\" Dim=\"%3\""
                                      " Unit=\"0\" Scale=\"0\" StoNumber=\"0\" Tariff=\"0\" VIFE=\"0\"/>")
                           .arg(v).arg(v % 20).arg(v % 7).toUtf8();
            net += "</Nodo>";
        }
        common::writeFileAtomic(project.state.files.FileName_M_Bus, net + "</M-Bus_Network><!--SW_VERSION = 1.310-->");
    }
    testing_support::TempProject project;
};

Network& network(int variables)
{
    static std::map<int, std::unique_ptr<Network>> networks;
    std::unique_ptr<Network>& made = networks[variables];
    if (!made) made = std::make_unique<Network>(variables);
    return *made;
}

// The floor: the file read as every reader of a project reads it (the project folder settled, then the
// loader), and a shown tree of one item per node and per variable, their descriptions as the file has them.
void plainTreeLoad(const QString& project, const QString& path, QTreeWidget& tree)
{
    bench_support::settleProjectFolder(project);
    pugi::xml_document doc;
    const pugi::xml_node root = bench_support::parseFile(path, doc);
    tree.clear();
    auto* top = new QTreeWidgetItem(&tree, {QStringLiteral("M-Bus Network")});
    for (pugi::xml_node node : root.children()) {
        auto* n = new QTreeWidgetItem(top, {QString::fromUtf8(node.attribute("Descrizione").value())});
        for (pugi::xml_node v : node.children()) new QTreeWidgetItem(n, {QString::fromUtf8(v.attribute("Desc").value())});
    }
    top->setExpanded(true);
}

// FormShow of the shown window against the plain tree load, one after the other in every iteration;
// the "ratio" counter must stay at 1.5 or below.
void BM_MeterBusOverPlainTree(benchmark::State& s)
{
    Network& n = network(int(s.range(0)));
    editors::mbus::TFMeter_Bus w(n.project.state);
    QTreeWidget tree;
    tree.resize(w.size());
    tree.show();
    timeFormShowAndPlainLoad(s, w, [&] { plainTreeLoad(n.project.state.Project_Path, n.project.state.files.FileName_M_Bus, tree); });
    if (!n.project.ui.shown.empty()) s.SkipWithError(n.project.ui.texts().join(" / ").toStdString().c_str());
    w.hide();
}
BENCHMARK(BM_MeterBusOverPlainTree)->Arg(10)->Arg(250)->Arg(2500)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
    project, {"BM_CompileLargeNetwork", "BM_ParseBothFilesAndWriteTheSameBytes", "BM_BuildInMemory", "BM_ParseBothFiles", "BM_CompileOverFloorCpu/mbus"});

} // namespace
