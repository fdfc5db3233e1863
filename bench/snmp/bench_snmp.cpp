// The SNMP object editor opened on a full 256 + 256-row file against the loader into a plain table model,
// and the MIB of 512 rows against a plain write of the same bytes.
#include "bench/support/cpu_time.h"
#include "bench/support/plain_model.h"
#include "common/file.h"
#include "descriptions/snmp_mib.h"
#include "editors/snmp/snmp_trap_table.h"
#include "tests/support/scripted_ui.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace editors;
using namespace editors::snmp;

const char* const kReadAttrs[] = {"Enable", "Community_Name", "Type", "On_Change", "On_Command", "On_Timer", "Time",
                                  "Position", "Bit", "NumBits", "Description", "IP_Address", "Conversion", "Mnemonic"};
const char* const kWriteAttrs[] = {"Enable", "Community_Name", "Type", "Position", "Bit", "NumBits", "Description",
                                   "Conversion", "Mnemonic"};

QByteArray fullTrapFile()
{
    QByteArray x = "<SNMP_Trap><SNMP_Trap_Read>";
    for (int i = 0; i < 256; ++i)
        x += "<row Enable=\"Y\" Community_Name=\"Public\" Type=\"Int\" On_Change=\"Y\" On_Command=\"N\" On_Timer=\"Y\""
             " Time=\"1000\" Position=\"" + QByteArray::number(i) + "\" Bit=\"0\" NumBits=\"16\" Description=\"in" +
             QByteArray::number(i) + "\" IP_Address=\"192.168.1.10\" Conversion=\"None\" Mnemonic=\"read " +
             QByteArray::number(i) + "\"/>";
    x += "</SNMP_Trap_Read><SNMP_Trap_Write>";
    for (int i = 0; i < 256; ++i)
        x += "<row Enable=\"Y\" Community_Name=\"Private\" Type=\"String\" Position=\"" + QByteArray::number(i) +
             "\" Bit=\"0\" NumBits=\"4\" Description=\"out" + QByteArray::number(i) +
             "\" Conversion=\"None\" Mnemonic=\"write " + QByteArray::number(i) + "\"/>";
    return x + "</SNMP_Trap_Write></SNMP_Trap><!--SW_VERSION = 1.002-->";
}

using Fixture = bench_support::BenchProject;

Fixture& fixture()
{
    static Fixture f(30, &products::ProjectFiles::FileName_SNMP_Trap, fullTrapFile());
    return f;
}

void BM_SnmpPugixmlIntoPlainModel(benchmark::State& st)
{
    const QString path = fixture().state.files.FileName_SNMP_Trap;
    bench_support::PlainModel read(256, 15), write(256, 10);
    for (auto _ : st) {
        bench_support::loadPlain(path, {{read, "SNMP_Trap_Read", kReadAttrs, 14}, {write, "SNMP_Trap_Write", kWriteAttrs, 9}});
        benchmark::DoNotOptimize(read.rowCount());
    }
}
BENCHMARK(BM_SnmpPugixmlIntoPlainModel)->Unit(benchmark::kMicrosecond);

void BM_SnmpTrapEditorShow(benchmark::State& st)
{
    SnmpTrapEditor editor(fixture().state);
    for (auto _ : st) {
        editor.show();
        benchmark::DoNotOptimize(editor.table(kWriteTable).cell(256, W_Mnemonic));
    }
    if (editor.table(kWriteTable).cell(256, W_Mnemonic) != "write 255") st.SkipWithError("not loaded");
}
BENCHMARK(BM_SnmpTrapEditorShow)->Unit(benchmark::kMicrosecond);

const descriptions::MibObjects& fullObjects()
{
    static const descriptions::MibObjects o = descriptions::Load_MIB_Objects(30, fixture().state.files);
    return o;
}

void BM_MibOf512Rows(benchmark::State& st)
{
    const QString path = fixture().dir.filePath(QStringLiteral("gateway.mib"));
    for (auto _ : st) descriptions::Write_MIB_File(path, fullObjects(), descriptions::mibIdentity());
}
BENCHMARK(BM_MibOf512Rows)->Unit(benchmark::kMicrosecond);

// The text alone, without the file.
void BM_MibTextOf512Rows(benchmark::State& st)
{
    for (auto _ : st) benchmark::DoNotOptimize(descriptions::mibText(fullObjects(), descriptions::mibIdentity()));
}
BENCHMARK(BM_MibTextOf512Rows)->Unit(benchmark::kMicrosecond);

// The yardstick: the same bytes written the same way (whole or not at all).
void BM_PlainWriteOfTheSameBytes(benchmark::State& st)
{
    const QString path = fixture().dir.filePath(QStringLiteral("plain.mib"));
    const QByteArray text = descriptions::mibText(fullObjects(), descriptions::mibIdentity());
    for (auto _ : st) common::writeFileAtomic(path, text);
}
BENCHMARK(BM_PlainWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// The MIB step whole (its objects read from SNMP_Trap.xml, the file written) against parsing the same
// file and writing the same bytes, one after the other in every iteration: the ratio of their CPU
// times is the figure that must stay at 1.3 or below.
void BM_MibOverFloorCpu(benchmark::State& st)
{
    const QString path = fixture().dir.filePath(QStringLiteral("gateway.mib"));
    const QString plain = fixture().dir.filePath(QStringLiteral("plain.mib"));
    const QByteArray text = descriptions::mibText(fullObjects(), descriptions::mibIdentity());
    const QString trap = fixture().state.files.FileName_SNMP_Trap;
    st.counters["ratio"] = bench_support::cpuRatio(
        st,
        [&] {
            descriptions::Write_MIB_File(path, descriptions::Load_MIB_Objects(30, fixture().state.files),
                                         descriptions::mibIdentity());
        },
        [&] {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(bench_support::parseFile(trap, doc));
            common::writeFileAtomic(plain, text);
        });
}
BENCHMARK(BM_MibOverFloorCpu)->Unit(benchmark::kMicrosecond);

} // namespace
