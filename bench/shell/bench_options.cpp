// Opening the options dialog (created, then shown, which fills it through FormShow) against a bare dialog holding as
// many plain widgets, in the same run; the ratio is the figure that must stay at 1.5 or below.
#include "bench/support/bare_dialog.h"
#include "shell/ui/soft_options.h"
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A language folder with seven languages, so the first page is full and the pager shows.
struct OptionsProject {
    OptionsProject() : state(4, ui)
    {
        state.setExeFolder(dir.path());
        QDir().mkpath(state.Language_Folder);
        for (const char* name : {"Deutsch", "English", "Espanol", "Francais", "Italiano", "Nederlands", "Polski"}) {
            QFile f(state.Language_Folder + "/" + name + ".lng");
            f.open(QIODevice::WriteOnly);
        }
    }
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state;
};

qint64 optionsNs(OptionsProject& p, int* widgets = nullptr)
{
    QElapsedTimer t;
    t.start();
    {
        shell::TFSoftOptions d(p.state, [] {});
        d.show();  // runs FormShow, as opening it from the main window does
        QCoreApplication::processEvents();
        if (widgets) *widgets = int(d.findChildren<QWidget*>().size()) + 1;
    }
    return t.nsecsElapsed();
}

qint64 bareNs(int widgets)
{
    return bareDialogNs(widgets, QSize(509, 373), 20);
}

void BM_OptionsOverBareDialog(benchmark::State& state)
{
    OptionsProject p;
    int widgets = 0;
    optionsNs(p, &widgets);
    const WindowAndBare sums = timeWindowAndBare(state, [&] { return optionsNs(p); }, [&] { return bareNs(widgets); });
    state.counters["ratio"] = double(sums.window) / double(sums.bare);
    state.counters["widgets"] = widgets;
}
BENCHMARK(BM_OptionsOverBareDialog)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
