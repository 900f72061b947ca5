// camera_par_est on noisy point pairs of a mirrored pixel-to-world mapping.
// The pairs are built outside the timed loop; only the call is timed.
#include <benchmark/benchmark.h>
#include <mensura/korvovis.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Times camera_par_est on synthetic point pairs whose mapping is known. MakePairs draws pixel
// positions and maps them through a rotation, two scales and a shift with a little noise;
// BM_CameraParEst then runs the estimate on the same pairs in each pass.
struct Pairs {
  std::vector<double> x1, y1, x2, y2;
};

Pairs MakePairs(int n) {
  // The fixed seed gives the same pairs for a given n on each run.
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> ux(0, 2000), uy(0, 1500);
  std::normal_distribution<double> noise(0, 0.01);
  // Scales of opposite sign make the mirror. Without noise, pixel (1000, 0) maps to about (60.27,
  // -25.22).
  const double angle = 0.3, sx = 0.05, sy = -0.05, tx = 12.5, ty = -40;
  const double c = std::cos(angle), s = std::sin(angle);
  Pairs d;
  for (int i = 0; i < n; ++i) {
    const double px = ux(rng), py = uy(rng);
    d.x1.push_back(px);
    d.y1.push_back(py);
    d.x2.push_back(c * sx * px - s * sy * py + tx + noise(rng));
    d.y2.push_back(s * sx * px + c * sy * py + ty + noise(rng));
  }
  return d;
}

void Sizes(benchmark::internal::Benchmark* b) {
  // Three pairs give six equations for the five unknowns.
  for (const int n : {3, 100, 100000}) b->Arg(n);
}

void BM_CameraParEst(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Pairs d = MakePairs(n);
  // The call takes ty before tx.
  float angle = 0, sx = 0, sy = 0, ty = 0, tx = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        camera_par_est(d.x1.data(), d.y1.data(), d.x2.data(), d.y2.data(), &n, &angle, &sx, &sy, &ty, &tx));
    benchmark::ClobberMemory();
  }
  // The loop ignores the result, so one untimed call checks it.
  if (camera_par_est(d.x1.data(), d.y1.data(), d.x2.data(), d.y2.data(), &n, &angle, &sx, &sy, &ty, &tx) != 1)
    state.SkipWithError("estimation refused the pairs");
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CameraParEst)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
