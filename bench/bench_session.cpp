// The calibration session against the plain operations underneath, in the
// same run:
// - refitting 1 000 rows (estimate, residuals both ways, outlier verdict)
//   after one row is disabled, or after one row's point moved, against the
//   bare two-direction estimate of the same pairs;
// - importing 10^6 records into the session against ReadRecordFile alone.
#include <benchmark/benchmark.h>
#include <mensura/calibration.h>
#include <mensura/session.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "million_records.h"
#include "scratch_folder.h"

namespace {

using mensura::session::CalibrationSession;
using mensura::session::Precision;

// 1 000 rows: a 40 x 25 grid seen by a slightly rotated camera, centres with
// 0.01 px of noise.
void FillGrid(CalibrationSession& s) {
  std::mt19937_64 rng(3);
  std::normal_distribution<double> noise(0.0, 0.01);
  const double c = std::cos(0.03), sn = std::sin(0.03);
  for (int j = 0; j < 25; ++j)
    for (int i = 0; i < 40; ++i) {
      mensura::session::Row row;
      row.worldX = 5.0 * i;
      row.worldY = 5.0 * j;
      row.pixelX = 12.5 * (c * row.worldX + sn * row.worldY) + 100 + noise(rng);
      row.pixelY = 12.5 * (sn * row.worldX - c * row.worldY) + 900 + noise(rng);
      row.found = true;
      s.AddRow(row);
    }
}

void BM_RefitAfterDisablingARow(benchmark::State& state) {
  CalibrationSession s;
  FillGrid(s);
  int k = 0;
  for (auto _ : state) {
    s.SetEnabled(k, true);
    k = (k + 37) % s.RowCount();
    s.SetEnabled(k, false);
    benchmark::DoNotOptimize(s.EstimateCalibration(Precision::kSubPixel));
  }
}
BENCHMARK(BM_RefitAfterDisablingARow)->Unit(benchmark::kMillisecond);

void BM_RefitAfterMovingARow(benchmark::State& state) {
  CalibrationSession s;
  FillGrid(s);
  int k = 0;
  double shift = 0.5;
  for (auto _ : state) {
    k = (k + 37) % s.RowCount();
    shift = -shift;
    s.SetPixel(k, s.GetRow(k).pixelX + shift, s.GetRow(k).pixelY);
    benchmark::DoNotOptimize(s.EstimateCalibration(Precision::kSubPixel));
  }
}
BENCHMARK(BM_RefitAfterMovingARow)->Unit(benchmark::kMillisecond);

// The peer: the two camera_par_est calls alone on the same pairs.
void BM_EstimateAlone(benchmark::State& state) {
  CalibrationSession s;
  FillGrid(s);
  const auto pairs = s.Pairs(Precision::kSubPixel);
  for (auto _ : state) {
    mensura::calibration::Fit fit;
    benchmark::DoNotOptimize(mensura::calibration::EstimateFit(pairs, fit));
  }
}
BENCHMARK(BM_EstimateAlone)->Unit(benchmark::kMillisecond);

const std::string& RecordFile() {
  static const std::string path = [] {
    return mensura::test::WriteMillionRecords(mensura::test::ScratchPath("mensura_bench_session", "records_1e6.txt"));
  }();
  return path;
}

void BM_SessionImportMillionRecords(benchmark::State& state) {
  const std::string& path = RecordFile();
  for (auto _ : state) {
    CalibrationSession s;
    std::ifstream in(path);
    benchmark::DoNotOptimize(s.ImportLenient(in));
  }
}
BENCHMARK(BM_SessionImportMillionRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadRecordFileMillionRecords(benchmark::State& state) {
  mensura::test::TimeReadRecordFile(state, RecordFile());
}
BENCHMARK(BM_ReadRecordFileMillionRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
