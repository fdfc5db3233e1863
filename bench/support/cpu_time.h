#pragma once
// Side-by-side figures on a shared machine: this thread's CPU time, which other work disturbs less
// than the wall clock.
#include <benchmark/benchmark.h>

#include <ctime>

namespace bench_support {

inline double threadCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// `work` then `floor`, one after the other in every iteration; the ratio of their CPU times.
template <class Work, class Floor>
double cpuRatio(benchmark::State& state, Work work, Floor floor)
{
    double workNs = 0, floorNs = 0;
    for (auto _ : state) {
        const double t0 = threadCpuNs();
        work();
        const double t1 = threadCpuNs();
        floor();
        workNs += t1 - t0;
        floorNs += threadCpuNs() - t1;
    }
    return workNs / floorNs;
}

} // namespace bench_support
