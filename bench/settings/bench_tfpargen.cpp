// Showing the communication settings window of the product with the largest layout (CANopen,
// index 8), loaded from its file, against showing a bare dialog holding as many widgets of the
// same kinds.
#include "settings/ui/tfpargen.h"
#include "tests/support/scripted_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>

namespace {

constexpr int kProduct = 8;

// The order of the members matters: state is built from ui, so ui must come first, and destruction
// in reverse order lets state go before ui and the folder.
struct Project {
    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state{kProduct, ui};
    Project()
    {
        state.Project_Path = dir.path();
        state.Set_Files();
        // Loads the values and saves them back under the same name, so the benchmarks open a
        // window whose file is already in the temporary folder.
        const auto values = settings::loadControls(kProduct, tables::ParGenFile::load(state.files.FileName_ParGen));
        settings::saveParGen(state.files.FileName_ParGen, kProduct, settings::keyTexts(kProduct, values));
    }
};

template <class W>
int count(const QWidget& w)
{
    // The search is recursive and matches derived classes too, but leaves out w itself.
    return int(w.findChildren<W*>().size());
}

template <class W>
void addWidgets(QDialog& d, int n)
{
    // Four columns of 40 rows, after which positions repeat: i = 165 gives column 1 and row 41 %
    // 40 = 1, so (78, 32), the same place as i = 5. The dialog owns the widgets as their parent.
    for (int i = 0; i < n; ++i) (new W(&d))->setGeometry(8 + i % 4 * 70, 8 + i / 4 % 40 * 24, 60, 21);
}

// A plain dialog with as many labels, fields, lists, boxes and buttons as the settings window.
std::unique_ptr<QDialog> bareDialog(const QWidget& like)
{
    auto d = std::make_unique<QDialog>();
    addWidgets<QLabel>(*d, count<QLabel>(like));
    addWidgets<QLineEdit>(*d, count<QLineEdit>(like));
    addWidgets<QComboBox>(*d, count<QComboBox>(like));
    addWidgets<QCheckBox>(*d, count<QCheckBox>(like));
    addWidgets<QRadioButton>(*d, count<QRadioButton>(like));
    addWidgets<QGroupBox>(*d, count<QGroupBox>(like));
    addWidgets<QToolButton>(*d, count<QToolButton>(like));
    addWidgets<QPushButton>(*d, count<QPushButton>(like));
    d->resize(like.size());
    return d;
}

void showOnce(QDialog& d)
{
    d.show();
    // Delivers the pending events of the show before hiding, so their cost falls within the
    // iteration.
    QApplication::processEvents();
    d.hide();
    QApplication::processEvents();
}

void BM_ShowSettingsWindow(benchmark::State& s)
{
    Project p;
    settings::TFParGen w(p.state);
    // The window is built outside the loop, so only showing and hiding it is timed.
    for (auto _ : s) showOnce(w);
    s.counters["widgets"] = double(w.findChildren<QWidget*>().size());
}

void BM_ShowBareDialog(benchmark::State& s)
{
    Project p;
    settings::TFParGen like(p.state);
    // Called directly because this window is never shown; the counts and size are taken after it
    // has run.
    like.FormShow();
    const auto d = bareDialog(like);
    for (auto _ : s) showOnce(*d);
    s.counters["widgets"] = double(d->findChildren<QWidget*>().size());
}

void BM_CreateAndShowSettingsWindow(benchmark::State& s)
{
    Project p;
    for (auto _ : s) {
        // Construction and destruction both fall within the timed iteration here.
        settings::TFParGen w(p.state);
        showOnce(w);
    }
}

void BM_CreateAndShowBareDialog(benchmark::State& s)
{
    Project p;
    settings::TFParGen like(p.state);
    like.FormShow();
    for (auto _ : s) {
        const auto d = bareDialog(like);
        showOnce(*d);
    }
}

BENCHMARK(BM_ShowSettingsWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBareDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateAndShowSettingsWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateAndShowBareDialog)->Unit(benchmark::kMillisecond);

} // namespace
