// The grid detector's time on hostile images of 50 megapixels (8192 x 6144,
// a camera's largest frame): a flat image, pure noise, a page of dots (as
// many small blobs as the detector takes, grid and scattered), two plates, a
// plate larger than the image, a single row of circles, and for reference a
// plate as the station photographs it. Each is drawn once outside the timed
// block, hard-edged discs with a 3 x 3 box blur and noise; each repetition
// times one FindCircleGrid call (the median is reported). The goal is that
// none takes over a second.
#include <benchmark/benchmark.h>
#include <mensura/korvovis/grid_detect.h>
#include <mensura/korvovis/image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using mensura::vision::FindCircleGrid;
using mensura::vision::GridRequest;
using mensura::vision::GridResult;

constexpr int kWidth = 8192, kHeight = 6144;

struct Picture {
  std::vector<std::uint8_t> grey = std::vector<std::uint8_t>(static_cast<size_t>(kWidth) * kHeight, 200);
  void Disc(double cx, double cy, double r, std::uint8_t level) {
    const int x0 = std::max(0, static_cast<int>(cx - r)), x1 = std::min(kWidth - 1, static_cast<int>(cx + r) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - r)), y1 = std::min(kHeight - 1, static_cast<int>(cy + r) + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) grey[static_cast<size_t>(y) * kWidth + x] = level;
  }
  // A grid of columns x rows discs from (x, y), pitch apart, turned by angle.
  void Grid(double x, double y, int columns, int rows, double pitch, double r, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) Disc(x + pitch * (i * c - j * s), y + pitch * (i * s + j * c), r, 40);
  }
  void Finish(double noise) {
    std::vector<std::uint8_t> blurred(grey.size());
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        int sum = 0, n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= kWidth || yy >= kHeight) continue;
            sum += grey[static_cast<size_t>(yy) * kWidth + xx];
            ++n;
          }
        blurred[static_cast<size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(sum / n);
      }
    grey.swap(blurred);
    if (noise <= 0) return;
    std::mt19937 random(5);
    std::normal_distribution<double> gauss(0.0, noise);
    for (auto& v : grey) v = static_cast<std::uint8_t>(std::clamp(v + gauss(random), 0.0, 255.0));
  }
};

struct Hostile {
  const char* name;
  std::function<void(Picture&)> draw;
  GridRequest request;
};

const std::vector<Hostile>& Cases() {
  static const std::vector<Hostile> cases = {
      {"flat", [](Picture& p) { p.Finish(0); }, {0, 0, 1, 1}},
      {"noise",
       [](Picture& p) {
         std::mt19937 random(3);
         for (auto& v : p.grey) v = static_cast<std::uint8_t>(random());
       },
       {0, 0, 1, 1}},
      {"noise_grey_sigma40", [](Picture& p) { p.Finish(40); }, {0, 0, 1, 1}},
      // 350 x 260 dots 22.5 px apart: 91000 blobs, a whole grid
      {"dots_grid_auto",
       [](Picture& p) {
         p.Grid(100, 100, 350, 260, 22.5, 7, 0.01);
         p.Finish(2);
       },
       {0, 0, 1, 1}},
      {"dots_grid_asked",
       [](Picture& p) {
         p.Grid(100, 100, 350, 260, 22.5, 7, 0.01);
         p.Finish(2);
       },
       {350, 260, 1, 1}},
      // the same number of dots scattered at random
      {"dots_scattered",
       [](Picture& p) {
         std::mt19937 random(7);
         std::uniform_real_distribution<double> x(10, kWidth - 10), y(10, kHeight - 10);
         for (int i = 0; i < 91000; ++i) p.Disc(x(random), y(random), 6, 40);
         p.Finish(3);
       },
       {0, 0, 1, 1}},
      {"two_plates",
       [](Picture& p) {
         p.Grid(500, 800, 7, 5, 400, 100, 0.02);
         p.Grid(4500, 2500, 7, 5, 400, 100, -0.03);
         p.Finish(3);
       },
       {7, 5, 1, 1}},
      // 7 x 5 circles 2000 px apart: most of the plate lies outside
      {"plate_larger_than_image",
       [](Picture& p) {
         p.Grid(1000, 1000, 7, 5, 2000, 250, 0.02);
         p.Finish(3);
       },
       {7, 5, 1, 1}},
      {"one_row_of_200",
       [](Picture& p) {
         p.Grid(60, 3000, 200, 1, 40, 10, 0.0);
         p.Finish(3);
       },
       {0, 0, 1, 1}},
      {"sample_plate_7x5",
       [](Picture& p) {
         p.Grid(800, 800, 7, 5, 1000, 200, 0.035);
         p.Finish(3);
       },
       {7, 5, 1, 1}},
  };
  return cases;
}

void BM_FindCircleGrid(benchmark::State& state) {
  const Hostile& h = Cases()[static_cast<size_t>(state.range(0))];
  state.SetLabel(h.name);
  Picture p;
  h.draw(p);
  VisImage image;
  image.SetGrayData(p.grey.data(), kHeight, kWidth);
  GridResult result;
  for (auto _ : state) {
    result = FindCircleGrid(image, h.request);
    benchmark::DoNotOptimize(result);
  }
  state.counters["found"] = result.found ? 1 : 0;
  state.counters["candidates"] = result.candidates;
  state.counters["circles"] = static_cast<double>(result.circles.size());
}

void AllCases(benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < Cases().size(); ++i) b->Arg(static_cast<int>(i));
}

BENCHMARK(BM_FindCircleGrid)
    ->Apply(AllCases)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
