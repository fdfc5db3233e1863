// The largest DeviceNet master project (64 slaves, both byte maps full): the offsets window opening
// against a plain model load of the same files, and compiling against parse + write.
#include "bench/support/project_files.h"
#include "common/xml.h"
#include "editors/ui/devicenet/tfdefoffset.h"

#include <QStringList>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

constexpr int kSlaves = 64;
constexpr int kBytes = 24;  // 64 x 24 = 1536, every map entry used

struct LargestProject : bench_support::CompileProject {
    LargestProject() : CompileProject(1)
    {
        QByteArray net = "<DNET_Net>";
        QByteArray off = "<Define_Offset>";
        for (int s = 0; s < kSlaves; ++s) {
            net += "<row ID=\"" + QByteArray::number(s) + "\" NB_IN=\"24\" NB_OUT=\"24\" Reset_DeviceNet=\"N\" "
                   "Reset_PROFINET=\"N\" Mnemonic=\"slave " + QByteArray::number(s) + "\"/>";
            QByteArray in = "<ByteIN>";
            QByteArray out = "<ByteOUT>";
            for (int b = 0; b < kBytes; ++b) {
                const QByteArray at = QByteArray::number(s * kBytes + b);
                in += "<row Offset=\"" + at + "\" Mnemonic=\"in " + at + "\"/>";
                out += "<row Offset=\"" + at + "\" Mnemonic=\"out " + at + "\"/>";
            }
            off += "<Nodo_DNET>" + in + "</ByteIN>" + out + "</ByteOUT></Nodo_DNET>";
        }
        put(state.files.FileName_DNETM_Net, net + "</DNET_Net><!--SW_VERSION = 1.103-->");
        put(state.files.FileName_DNETM_DefOff, off + "</Define_Offset><!--SW_VERSION = 1.103-->");
        put(state.files.FileName_ParGen, "<Parametri_Generali><PROFINET_NB_IN>1536</PROFINET_NB_IN>"
                                         "<PROFINET_NB_OUT>1536</PROFINET_NB_OUT></Parametri_Generali>");
        measure();
    }
};

LargestProject& project()
{
    static LargestProject p;
    return p;
}

void parse(const QString& path, pugi::xml_document& doc)
{
    benchmark::DoNotOptimize(common::loadXmlFile(path, doc));
}

void BM_OffsetsWindowOpens(benchmark::State& s)
{
    LargestProject& p = project();
    editors::devicenet::TFDefOffset w(p.state);
    for (auto _ : s) w.FormShow();
}
BENCHMARK(BM_OffsetsWindowOpens)->Unit(benchmark::kMicrosecond);

// The floor: both files parsed and every text copied into plain lists.
void BM_PlainModelLoad(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) {
        pugi::xml_document net;
        pugi::xml_document off;
        parse(p.state.files.FileName_DNETM_Net, net);
        parse(p.state.files.FileName_DNETM_DefOff, off);
        QStringList texts;
        for (pugi::xml_node row : net.first_child().children())
            for (pugi::xml_attribute a : row.attributes()) texts << QString::fromUtf8(a.value());
        for (pugi::xml_node slave : off.first_child().children())
            for (pugi::xml_node group : slave.children())
                for (pugi::xml_node row : group.children())
                    for (pugi::xml_attribute a : row.attributes()) texts << QString::fromUtf8(a.value());
        benchmark::DoNotOptimize(texts);
    }
}
BENCHMARK(BM_PlainModelLoad)->Unit(benchmark::kMicrosecond);

// Built in memory as well: what the compiler adds to parsing (the bank set's synced write is shared
// by every family).
[[maybe_unused]] const bool compileFigures = bench_support::registerCompileFigures(
    project, {"BM_CompileLargestDeviceNet", "BM_ParseAndWriteTheSameBytes", "BM_BuildInMemory", "BM_ParseTheThreeFiles", "BM_CompileOverFloorCpu/devicenet"});

} // namespace
