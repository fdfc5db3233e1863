// The largest DeviceNet master project (64 slaves, both byte maps full): the offsets window opening
// against a plain pugixml model load of the same files, and compiling against parse + write.
#include "bench/support/project_files.h"
#include "compiler/build.h"
#include "editors/ui/devicenet/tfdefoffset.h"
#include "shell/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

constexpr int kSlaves = 64;
constexpr int kBytes = 24;  // 64 x 24 = 1536, every map entry used
constexpr unsigned kFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

struct LargestProject {
    LargestProject() : state(1, ui)
    {
        state.Project_Path = dir.path() + "/P";
        QDir().mkpath(state.Project_Path);
        state.Set_Files();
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
        bench_support::writeFile(state.files.FileName_DNETM_Net, net + "</DNET_Net><!--SW_VERSION = 1.103-->");
        bench_support::writeFile(state.files.FileName_DNETM_DefOff, off + "</Define_Offset><!--SW_VERSION = 1.103-->");
        bench_support::writeFile(state.files.FileName_ParGen, "<Parametri_Generali><PROFINET_NB_IN>1536</PROFINET_NB_IN>"
                                           "<PROFINET_NB_OUT>1536</PROFINET_NB_OUT></Parametri_Generali>");
        for (const compiler::BankFile& f : compiler::Build_Banks(state).files) sizes.push_back(f.bytes.size());
        QDir().mkpath(dir.path() + "/floor");
    }

    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::AppState state;
    std::vector<qsizetype> sizes;
};

LargestProject& project()
{
    static LargestProject p;
    return p;
}

void parse(const QString& path, pugi::xml_document& doc)
{
    benchmark::DoNotOptimize(doc.load_file(path.toUtf8().constData(), kFlags));
}

// The three project files parsed as the readers parse them.
void parseAll(const LargestProject& p)
{
    for (const QString* path : {&p.state.files.FileName_ParGen, &p.state.files.FileName_DNETM_Net,
                                &p.state.files.FileName_DNETM_DefOff}) {
        pugi::xml_document doc;
        parse(*path, doc);
    }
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

void BM_CompileLargestDeviceNet(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) compiler::Write_Banks(p.state.Project_Path, compiler::Build_Banks(p.state));
}
BENCHMARK(BM_CompileLargestDeviceNet)->Unit(benchmark::kMicrosecond);

void BM_ParseAndWriteTheSameBytes(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) {
        parseAll(p);
        bench_support::writeSameBytes(p.dir.path() + "/floor", p.sizes);
    }
}
BENCHMARK(BM_ParseAndWriteTheSameBytes)->Unit(benchmark::kMicrosecond);

// Without the disk: what the compiler adds to parsing (the bank set's synced write is shared by
// every family).
void BM_BuildInMemory(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) benchmark::DoNotOptimize(compiler::Build_Banks(p.state));
}
BENCHMARK(BM_BuildInMemory)->Unit(benchmark::kMicrosecond);

void BM_ParseTheThreeFiles(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) parseAll(p);
}
BENCHMARK(BM_ParseTheThreeFiles)->Unit(benchmark::kMicrosecond);

} // namespace
