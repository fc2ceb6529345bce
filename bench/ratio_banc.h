#pragma once
// The counters of a benchmark measured beside its floor in the same run: the ratio of the two
// times, and each time in milliseconds per iteration (the measured one under ANom, the floor's
// under "sol_ms").

#include <benchmark/benchmark.h>

#include <chrono>

inline void CompterRatioMs(benchmark::State& AEtat, const char* ANom, std::chrono::steady_clock::duration AMesure,
                           std::chrono::steady_clock::duration ASol) {
  const auto ms = [](std::chrono::steady_clock::duration ADuree) {
    return benchmark::Counter(
        double(std::chrono::duration_cast<std::chrono::microseconds>(ADuree).count()) / 1000.0,
        benchmark::Counter::kAvgIterations);
  };
  AEtat.counters["ratio"] = ASol.count() > 0 ? double(AMesure.count()) / double(ASol.count()) : 0.0;
  AEtat.counters[ANom] = ms(AMesure);
  AEtat.counters["sol_ms"] = ms(ASol);
}
