// The record file of the import benchmarks, 10^6 records on a grid 4000
// points wide, and ReadRecordFile timed alone on it: the baseline an import
// is compared with in the same run.
#pragma once

#include <benchmark/benchmark.h>
#include <mensura/calibration.h>

#include <fstream>
#include <string>

namespace mensura::test {

// Writes the file at path; returns path.
inline std::string WriteMillionRecords(const std::string& path) {
  std::ofstream f(path);
  for (int i = 0; i < 1000000; ++i) f << (i % 4000) << ' ' << (i / 4000) << ' ' << i * 0.5 << " -" << i * 0.25 << '\n';
  return path;
}

// The benchmark's loop: the file at path read into a fresh set.
inline void TimeReadRecordFile(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    CalibrationSet set;
    std::ifstream in(path);
    benchmark::DoNotOptimize(ReadRecordFile(in, &set));
  }
}

}  // namespace mensura::test
