#pragma once
// What the compile benchmarks share: a project whose files they write, and the floor of a build (the
// files parsed as the readers parse them, as many bytes written into as many files, replaced as one
// set as every build must write its bank files).
#include "bench/support/cpu_time.h"
#include "common/file.h"
#include "common/xml.h"
#include "compiler/build.h"
#include "state/app_state.h"
#include "tests/support/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <vector>

namespace bench_support {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Each file read and parsed by the one loader, as every reader parses (well-formedness checked).
inline void parseFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(common::loadXmlFile(path, doc));
    }
}

inline void writeSameBytes(const QString& folder, const std::vector<qsizetype>& sizes)
{
    std::vector<common::NamedBytes> files;
    for (size_t i = 0; i < sizes.size(); ++i) files.push_back({QString::number(i), QByteArray(sizes[i], '\x5A')});
    common::replaceFilesInPlace(folder, files);
}

// A project of one product in a folder of its own: put() writes its files, measure() then takes the
// sizes of the banks its build writes. The build shows no box on these projects; nothing to answer.
struct CompileProject {
    explicit CompileProject(int product) : state(product, ui)
    {
        state.Project_Path = dir.path() + "/P";
        QDir().mkpath(state.Project_Path);
        state.Set_Files();
    }
    void put(const QString& path, const QByteArray& bytes)
    {
        paths.push_back(path);
        common::writeFileAtomic(path, bytes);
    }
    void measure()
    {
        for (const compiler::BankFile& f : compiler::Build_Banks(state).files) sizes.push_back(f.bytes.size());
        QDir().mkpath(floor());
    }
    QString floor() const { return dir.path() + "/floor"; }

    QTemporaryDir dir;
    testing_support::ScriptedUi ui;
    state::AppState state;
    QStringList paths;
    std::vector<qsizetype> sizes;
};

// The names of a project's figures: its build written, the floor of that, and both without the disk.
// A null name leaves the figure out.
struct CompileFigures {
    const char* compile;
    const char* parseAndWrite;
    const char* build;
    const char* parse;
    // Both of the first two one after the other in every iteration: the ratio of their CPU times is
    // the figure that must stay at 1.3 or below.
    const char* compileOverFloor = nullptr;
};

// The build written against its floor, one after the other in every iteration: the ratio of their CPU times.
inline double compileOverFloor(benchmark::State& s, const CompileProject& p)
{
    return cpuRatio(
        s, [&] { compiler::Write_Banks(p.state.Project_Path, compiler::Build_Banks(p.state)); },
        [&] {
            parseFiles(p.paths);
            writeSameBytes(p.floor(), p.sizes);
        });
}

// Registers the figures of the project `of` makes on first use; true, for a static to hold.
template <class Project>
bool registerCompileFigures(Project& (*of)(), CompileFigures names)
{
    const auto add = [](const char* name, auto body) {
        if (name) benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMicrosecond);
    };
    add(names.compile, [of](benchmark::State& s) {
        const CompileProject& p = of();
        for (auto _ : s) compiler::Write_Banks(p.state.Project_Path, compiler::Build_Banks(p.state));
    });
    add(names.parseAndWrite, [of](benchmark::State& s) {
        const CompileProject& p = of();
        for (auto _ : s) {
            parseFiles(p.paths);
            writeSameBytes(p.floor(), p.sizes);
        }
    });
    add(names.build, [of](benchmark::State& s) {
        const CompileProject& p = of();
        for (auto _ : s) benchmark::DoNotOptimize(compiler::Build_Banks(p.state));
    });
    add(names.parse, [of](benchmark::State& s) {
        const CompileProject& p = of();
        for (auto _ : s) parseFiles(p.paths);
    });
    add(names.compileOverFloor, [of](benchmark::State& s) { s.counters["ratio"] = compileOverFloor(s, of()); });
    return true;
}

} // namespace bench_support
