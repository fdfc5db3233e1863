// Start-up of product 3004: what the program creates before its window shows (the main window; the
// step windows are made when first needed) plus showing it, against the floor of the same work (one
// bare dialog holding as many plain widgets, shown), measured in the same run; and the whole program
// from its start to its shown window against a bare program showing a dialog of 40 push buttons.
#include "bench/support/bare_dialog.h"
#include "tests/support/scripted_ui.h"
#include "apps/configurator/windows.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kProduct = 3004;

struct Folder {
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
};

// The windows the program makes at start-up for the product, and the main window shown.
qint64 windowsNs(Folder& f, int* widgets = nullptr)
{
    QElapsedTimer t;
    t.start();
    {
        shell::TFMekanoreFirmWare main(kProduct, f.dir.path(), f.ui);
        configurator::createWindows(main);
        main.show();
        QCoreApplication::processEvents();
        if (widgets) *widgets = int(main.findChildren<QWidget*>().size()) + 1;
    }
    return t.nsecsElapsed();
}

qint64 bareNs(int widgets)
{
    return bareDialogNs(widgets, QSize(694, 396), 40);
}

int widgetCount()
{
    static const int count = [] {
        Folder f;
        int n = 0;
        windowsNs(f, &n);
        return n;
    }();
    return count;
}

void BM_Windows3004(benchmark::State& state)
{
    Folder f;
    for (auto _ : state) state.SetIterationTime(double(windowsNs(f)) / 1e9);
    state.counters["widgets"] = widgetCount();
}
BENCHMARK(BM_Windows3004)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareDialogSameWidgets(benchmark::State& state)
{
    const int widgets = widgetCount();
    for (auto _ : state) state.SetIterationTime(double(bareNs(widgets)) / 1e9);
    state.counters["widgets"] = widgets;
}
BENCHMARK(BM_BareDialogSameWidgets)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both, one after the other in every iteration, for the record: with the step windows made when first
// needed, the main window's own work (settings, language, three fonts, icons) stands against plain
// widgets alone; the start-up figure that counts is the whole program's below.
void BM_WindowsOverBareDialog(benchmark::State& state)
{
    Folder f;
    const int widgets = widgetCount();
    const WindowAndBare sums = timeWindowAndBare(state, [&] { return windowsNs(f); }, [&] { return bareNs(widgets); });
    state.counters["ratio"] = double(sums.window) / double(sums.bare);
    state.counters["bare_ms"] = double(sums.bare) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_WindowsOverBareDialog)->UseManualTime()->Unit(benchmark::kMillisecond);

// One run of `program` from its start to its shown window, on the offscreen platform; nanoseconds,
// or -1 when it did not end.
qint64 runToShownWindow(const QString& program, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, {});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return t.nsecsElapsed();
}

double medianMs(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return double(ns[ns.size() / 2]) / 1e6;
}

// A copy of `program` in `folder`, written through to the disk: a program whose pages are still being
// written out starts slower, which would measure the copy rather than the program.
QString copyOf(const QString& program, const QDir& folder)
{
    const QString copy = folder.filePath(QFileInfo(program).fileName());
    if (!QFile::copy(program, copy)) return {};
    QFile f(copy);
    if (!f.open(QIODevice::ReadOnly) || ::fsync(f.handle()) != 0) return {};
    return copy;
}

// The whole program for a product (the argument) against the bare 40-button program, both copied into
// a folder of their own and started once before measuring, then one after the other in every
// iteration. The ratio of the medians is the figure that must stay at 1.3 or below.
void BM_ProgramOverBareProgram(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString program = copyOf(QStringLiteral(MEKANOR_OUT_DIR "/Mekanor_PROFINET_CAN"), QDir(dir.path()));
    const QString bare = copyOf(QStringLiteral(BARE_START_PROGRAM), QDir(dir.path()));
    if (program.isEmpty() || bare.isEmpty()) {
        state.SkipWithError("programs not built");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MEKANOR_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("PRODUCT_INDEX"), QString::number(state.range(0)));
    if (runToShownWindow(program, env) < 0 || runToShownWindow(bare, env) < 0) {
        state.SkipWithError("a program did not end");
        return;
    }
    std::vector<qint64> programNs, bareNs;
    for (auto _ : state) {
        const qint64 w = runToShownWindow(program, env);
        const qint64 b = runToShownWindow(bare, env);
        if (w < 0 || b < 0) {
            state.SkipWithError("a program did not end");
            return;
        }
        programNs.push_back(w);
        bareNs.push_back(b);
        state.SetIterationTime(double(w) / 1e9);
    }
    state.counters["program_ms"] = medianMs(programNs);
    state.counters["bare_ms"] = medianMs(bareNs);
    state.counters["ratio"] = medianMs(programNs) / medianMs(bareNs);
}
BENCHMARK(BM_ProgramOverBareProgram)->Arg(3004)->Arg(10)->Arg(33)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);

} // namespace
