// The CAN family against the floor of the same work: a full 500-row frame table opened in its window
// against parsing it with pugixml into a plain model; the largest CAN project (1024 frames with their
// byte maps) compiled against parsing its files with pugixml and writing as many bytes.
#include "bench/support/plain_model.h"
#include "common/file.h"
#include "bench/support/project_files.h"
#include "compiler/build.h"
#include "editors/ui/can/tfcan_frames.h"
#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

using namespace editors;
using namespace editors::can;

constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;
const char* const kSendAttrs[] = {"Cob_Id", "Type", "Dimension", "RTR", "Send_Type", "Timer_Send", "Mnemonic"};

QByteArray frames(bool send, int count, int first)
{
    QByteArray x = send ? "<PROFINET_to_Send_CAN><Send_Frames>" : "<PROFINET_to_Receive_CAN><Receive_Frames>";
    for (int i = 0; i < count; ++i) {
        x += "<row Cob_Id=\"0x" + QByteArray::number(first + i, 16) + "\" Type=\"2.0B (29 bits)\" Dimension=\"8\"";
        x += send ? " RTR=\"N\" Send_Type=\"On Timer\" Timer_Send=\"100\"" : " TimeOut=\"1000\"";
        x += " Mnemonic=\"frame " + QByteArray::number(first + i) + "\"/>";
    }
    x += send ? "</Send_Frames></PROFINET_to_Send_CAN>" : "</Receive_Frames></PROFINET_to_Receive_CAN>";
    return x + "<!--SW_VERSION = 1.115-->";
}

QByteArray info(bool send, int count, int first)
{
    QByteArray x = send ? "<Send_Frames_Info>" : "<Receive_Frames_Info>";
    for (int i = 0; i < count; ++i) {
        x += "<row";
        for (int k = 1; k <= 8; ++k) x += " B" + QByteArray::number(k) + "=\"" + QByteArray::number((first + i) * 8 + k - 1) + "\"";
        x += "/>";
    }
    return x + (send ? "</Send_Frames_Info>" : "</Receive_Frames_Info>") + "<!--SW_VERSION = 1.115-->";
}

// 512 receive and 512 send frames with every byte mapped.
struct LargestProject {
    LargestProject() : state(0, ui)
    {
        state.Project_Path = dir.path() + "/P";
        QDir().mkpath(state.Project_Path);
        state.Set_Files();
        common::writeFileAtomic(state.files.FileName_ParGen,
                                "<PROFINET_to_CAN><CAN_BAUDRATE>6</CAN_BAUDRATE><PROFINET_PORT>2000</PROFINET_PORT>"
                                "<PROFINET_NAME_STA>station</PROFINET_NAME_STA></PROFINET_to_CAN>");
        common::writeFileAtomic(state.files.FileName_CAN_Rec_Frames, frames(false, 512, 0));
        common::writeFileAtomic(state.files.FileName_CAN_Rec_Info, info(false, 512, 0));
        common::writeFileAtomic(state.files.FileName_CAN_Send_Frames, frames(true, 512, 512));
        common::writeFileAtomic(state.files.FileName_CAN_Send_Info, info(true, 512, 0));
        for (const compiler::BankFile& f : compiler::Build_Banks(state).files) sizes.push_back(f.bytes.size());
        QDir().mkpath(dir.path() + "/floor");
        paths = {state.files.FileName_ParGen, state.files.FileName_CAN_Rec_Frames, state.files.FileName_CAN_Rec_Info,
                 state.files.FileName_CAN_Send_Frames, state.files.FileName_CAN_Send_Info};
    }
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::AppState state;
    std::vector<qsizetype> sizes;
    QStringList paths;
};

LargestProject& project()
{
    static LargestProject p;
    return p;
}

void BM_CompileLargestCan(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) compiler::Write_Banks(p.state.Project_Path, compiler::Build_Banks(p.state));
    if (p.sizes.size() != 3 || p.sizes[1] != 1024 * 32) s.SkipWithError("not the largest table");
}
BENCHMARK(BM_CompileLargestCan)->Unit(benchmark::kMicrosecond);

void BM_ParseCanFilesAndWriteTheSameBytes(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) {
        for (const QString& path : p.paths) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_file(path.toUtf8().constData(), kParse));
        }
        bench_support::writeSameBytes(p.dir.path() + "/floor", p.sizes);
    }
}
BENCHMARK(BM_ParseCanFilesAndWriteTheSameBytes)->Unit(benchmark::kMicrosecond);

// The same two without the disk: what the compiler adds to parsing.
void BM_BuildLargestCanInMemory(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) benchmark::DoNotOptimize(compiler::Build_Banks(p.state));
}
BENCHMARK(BM_BuildLargestCanInMemory)->Unit(benchmark::kMicrosecond);

void BM_ParseCanFiles(benchmark::State& s)
{
    LargestProject& p = project();
    for (auto _ : s) {
        for (const QString& path : p.paths) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_file(path.toUtf8().constData(), kParse));
        }
    }
}
BENCHMARK(BM_ParseCanFiles)->Unit(benchmark::kMicrosecond);

// A full send table of 500 rows.
struct FullTable {
    FullTable() : state(0, ui)
    {
        state.Project_Path = dir.path();
        state.Set_Files();
        common::writeFileAtomic(state.files.FileName_CAN_Send_Frames, frames(true, 500, 0));
    }
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    shell::AppState state;
};

FullTable& table()
{
    static FullTable t;
    return t;
}

void BM_PugixmlFramesIntoPlainModel(benchmark::State& st)
{
    const QString path = table().state.files.FileName_CAN_Send_Frames;
    PlainModel model(500, 8);
    for (auto _ : st) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        pugi::xml_document doc;
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), kParse);
        model.fill(doc.first_child().child("Send_Frames"), kSendAttrs, int(std::size(kSendAttrs)));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_PugixmlFramesIntoPlainModel)->Unit(benchmark::kMicrosecond);

// FormShow of the shown send window: prepare the grid and load the file.
void BM_SendFramesFormShow(benchmark::State& st)
{
    TFCAN_Send_Frame w(table().state);
    w.show();
    QApplication::processEvents();
    for (auto _ : st) {
        w.FormShow();
        benchmark::DoNotOptimize(w.editor().table(kFramesTable).cell(500, S_Mnemonic));
    }
    if (w.editor().table(kFramesTable).cell(500, S_Mnemonic) != "frame 499") st.SkipWithError("not loaded");
    w.hide();
}
BENCHMARK(BM_SendFramesFormShow)->Unit(benchmark::kMicrosecond);

} // namespace
