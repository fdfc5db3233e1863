// Every family's compile, in CPU time, against the floor of the same work (its project's files parsed
// with pugixml, as many bytes written into as many files): a plausible project of the family's first
// product, as the output harness makes them, its build written and the floor one after the other in
// every iteration. The "ratio" counter is the figure that must stay at 1.3 or below; the families'
// largest tables have figures of their own beside their editors.
#include "bench/support/project_files.h"
#include "products/products.h"
#include "tools/projgen/generator.h"

#include <QDir>
#include <QFile>
#include <array>
#include <map>
#include <memory>
#include <string>

namespace {

using products::Family;

// In the order of products::Family.
constexpr std::array<const char*, products::kFamilyCount> kFamilyNames = {
    "can",    "devicenet_master", "devicenet_slave",   "profibus_slave",   "modbus_master", "modbus_slave",
    "j1939",  "nmea2000",         "canopen",           "serial",           "mbus",          "modbus_tcp_master",
    "modbus_tcp_slave", "ethernet_ip", "snmp_agent", "dmx", "ethernet"};

int firstProduct(Family family)
{
    for (const products::ProductRow& p : products::productTable())
        if (p.family == family) return p.index;
    return -1;
}

// The family's project: the first generated one its build takes (the harness makes broken files too).
struct FamilyProject : bench_support::CompileProject {
    explicit FamilyProject(int product) : CompileProject(product)
    {
        for (uint64_t seed = 1;; ++seed) {
            projgen::Random random(seed);
            projgen::generateProject(product, state.files, random);
            try {
                if (!compiler::Build_Banks(state).files.empty()) break;
            } catch (const compiler::BuildError&) {
            }
        }
        // Only the files the build reads stay: the floor parses what the build parses.
        const auto banks = [&] {
            QList<QByteArray> bytes;
            for (const compiler::BankFile& b : compiler::Build_Banks(state).files) bytes.push_back(b.bytes);
            return bytes;
        };
        const QList<QByteArray> built = banks();
        for (const QFileInfo& f : QDir(state.Project_Path).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            file.close();
            file.remove();
            if (banks() == built) continue;
            common::writeFileAtomic(f.filePath(), bytes);
            paths.push_back(f.filePath());
        }
        measure();
    }
};

FamilyProject& project(int product)
{
    static std::map<int, std::unique_ptr<FamilyProject>> projects;
    std::unique_ptr<FamilyProject>& p = projects[product];
    if (!p) p = std::make_unique<FamilyProject>(product);
    return *p;
}

[[maybe_unused]] const bool registered = [] {
    for (int f = 0; f < products::kFamilyCount; ++f) {
        const int product = firstProduct(Family(f));
        if (product < 0) continue;
        benchmark::RegisterBenchmark((std::string("BM_CompileOverFloorCpu/") + kFamilyNames[size_t(f)]).c_str(),
                                     [product](benchmark::State& s) {
                                         s.counters["ratio"] = bench_support::compileOverFloor(s, project(product));
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
