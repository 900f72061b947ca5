// The times of every run of a benchmark program that prints tables of its
// own after the library's report (medians over the repetitions, and ratios
// of runs made back to back), and the main of such a program.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_options.h"

namespace mensura::test {

// Seconds per iteration, by benchmark name, one entry per repetition in the
// order they ran.
using RunTimes = std::map<std::string, std::vector<double>>;

// Collects the real and the CPU time per iteration of every run of every
// benchmark, and prints the library's usual report. On a shared machine the
// real time also counts the time the process waited for a processor, which
// the CPU time leaves out.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  // Colour codes only on a terminal (the flag --benchmark_color does not
  // reach a reporter of one's own).
  TimesReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const double perSecond = benchmark::GetTimeUnitMultiplier(r.time_unit);
      real[r.run_name.function_name].push_back(r.GetAdjustedRealTime() / perSecond);
      cpu[r.run_name.function_name].push_back(r.GetAdjustedCPUTime() / perSecond);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  RunTimes real, cpu;
};

inline double Median(std::vector<double> t) {
  if (t.empty()) return NAN;
  std::nth_element(t.begin(), t.begin() + static_cast<long>(t.size() / 2), t.end());
  return t[t.size() / 2];
}

// The median of the benchmark's times; NaN when it did not run.
inline double MedianOf(const RunTimes& times, const std::string& name) {
  const auto it = times.find(name);
  return it == times.end() ? NAN : Median(it->second);
}

// The median over the repetitions of a's time over b's, each pair run back
// to back; NaN when either did not run.
inline double MedianPairRatio(const RunTimes& times, const std::string& a, const std::string& b) {
  const auto ia = times.find(a), ib = times.find(b);
  if (ia == times.end() || ib == times.end()) return NAN;
  std::vector<double> r;
  for (size_t i = 0; i < std::min(ia->second.size(), ib->second.size()); ++i)
    r.push_back(ia->second[i] / ib->second[i]);
  return Median(r);
}

// The main of a benchmark program that registers its benchmarks at run time
// and prints tables of its own: its options taken (takeOption, as
// TakeOwnOptions calls it), its benchmarks registered, the library's options
// read (an unknown one is refused, status 1), the runs and their report, then
// print(reporter) for the tables.
template <class TakeOption, class Print>
int TablesMain(int argc, char** argv, TakeOption takeOption, void (*registerBenchmarks)(), Print print) {
  TakeOwnOptions(argc, argv, takeOption);
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print(static_cast<const TimesReporter&>(reporter));
  benchmark::Shutdown();
  return 0;
}

}  // namespace mensura::test
