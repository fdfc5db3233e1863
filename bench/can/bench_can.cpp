// The CAN family against the floor of the same work: a full 500-row frame table opened in its window
// against parsing it through the loader into a plain model; the largest CAN project (1024 frames with their
// byte maps) compiled against parsing its files through the loader and writing as many bytes.
#include "bench/support/bare_dialog.h"
#include "bench/support/plain_model.h"
#include "bench/support/project_files.h"
#include "editors/ui/can/tfcan_frames.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace editors;
using namespace editors::can;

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
struct LargestProject : bench_support::CompileProject {
    LargestProject() : CompileProject(0)
    {
        put(state.files.FileName_ParGen, "<PROFINET_to_CAN><CAN_BAUDRATE>6</CAN_BAUDRATE><PROFINET_PORT>2000</PROFINET_PORT>"
                                         "<PROFINET_NAME_STA>station</PROFINET_NAME_STA></PROFINET_to_CAN>");
        put(state.files.FileName_CAN_Rec_Frames, frames(false, 512, 0));
        put(state.files.FileName_CAN_Rec_Info, info(false, 512, 0));
        put(state.files.FileName_CAN_Send_Frames, frames(true, 512, 512));
        put(state.files.FileName_CAN_Send_Info, info(true, 512, 0));
        measure();
    }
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

// Built in memory as well: what the compiler adds to parsing.
[[maybe_unused]] const bool compileFigures = bench_support::registerCompileFigures(
    project, {nullptr, "BM_ParseCanFilesAndWriteTheSameBytes", "BM_BuildLargestCanInMemory", "BM_ParseCanFiles", "BM_CompileOverFloorCpu/can"});

// A full send table of 500 rows.
bench_support::BenchProject& table()
{
    static bench_support::BenchProject t(0, &products::ProjectFiles::FileName_CAN_Send_Frames, frames(true, 500, 0));
    return t;
}

void BM_PugixmlFramesIntoPlainModel(benchmark::State& st)
{
    const QString path = table().state.files.FileName_CAN_Send_Frames;
    PlainModel model(500, 8);
    for (auto _ : st) {
        bench_support::loadPlain(path, {{model, "Send_Frames", kSendAttrs, int(std::size(kSendAttrs))}});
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

// Both, one after the other in every iteration.
void BM_SendFramesOverPlainLoad(benchmark::State& st)
{
    const QString path = table().state.files.FileName_CAN_Send_Frames;
    PlainModel model(500, 8);
    TFCAN_Send_Frame w(table().state);
    timeFormShowAndPlainLoad(st, w, [&] {
        bench_support::loadPlain(path, {{model, "Send_Frames", kSendAttrs, int(std::size(kSendAttrs))}});
    });
    if (w.editor().table(kFramesTable).cell(500, S_Mnemonic) != "frame 499") st.SkipWithError("not loaded");
    w.hide();
}
BENCHMARK(BM_SendFramesOverPlainLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
