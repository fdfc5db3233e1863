#pragma once
// The floor of the window benchmarks: one bare dialog holding `widgets` plain labels and buttons,
// shown; nanoseconds.
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <benchmark/benchmark.h>

inline qint64 bareDialogNs(int widgets, QSize size, int perRow)
{
    QElapsedTimer t;
    t.start();
    {
        QDialog d;
        for (int i = 1; i < widgets; ++i) {
            QWidget* w = i % 2 ? static_cast<QWidget*>(new QLabel(QStringLiteral("Label"), &d))
                               : new QPushButton(QStringLiteral("Button"), &d);
            w->move(i % perRow * 10, i / perRow * 10);
        }
        d.resize(size);
        d.show();
        QCoreApplication::processEvents();
    }
    return t.nsecsElapsed();
}

struct WindowAndBare {
    qint64 window = 0;
    qint64 bare = 0;
};

// The window and its bare dialog one after the other in every iteration, the window's time reported;
// the sums of both.
template <class Window, class Bare>
WindowAndBare timeWindowAndBare(benchmark::State& state, Window window, Bare bare)
{
    WindowAndBare sums;
    for (auto _ : state) {
        const qint64 w = window();
        sums.bare += bare();
        sums.window += w;
        state.SetIterationTime(double(w) / 1e9);
    }
    return sums;
}

template <class Work>
qint64 elapsedNs(Work work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed();
}

// FormShow of a shown editor window against the plain load of the same rows, one after the other in
// every iteration; the ratio of the sums is the figure that must stay at 1.5 or below.
template <class Window, class PlainLoad>
void timeFormShowAndPlainLoad(benchmark::State& state, Window& window, PlainLoad plainLoad)
{
    window.show();
    QCoreApplication::processEvents();
    const WindowAndBare sums = timeWindowAndBare(
        state, [&] { return elapsedNs([&] { window.FormShow(); }); }, [&] { return elapsedNs(plainLoad); });
    state.counters["ratio"] = double(sums.window) / double(sums.bare);
}
