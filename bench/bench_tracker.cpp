// Speed of a selected rake's tracker.
//
// The tracker of a rake 100 x 2^28 with spacing 5 (53 million search lines,
// 120 of them on screen) painted at zoom 1 into an 800 x 600
// device, against its peer: the tracker of a rake 100 x 600 (120 lines, all
// on screen) painted into the same device. Drawing only the lines that meet
// the clip box makes the two cost alike.
#include <benchmark/benchmark.h>
#include <mensura/korvocommon.h>

namespace {

void PaintRake(benchmark::State& state, int height) {
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  bitmap.CreateCompatibleBitmap(&dc, 800, 600);
  dc.SelectObject(&bitmap);
  dc.SetGraphicsMode(GM_ADVANCED);
  CDrawRect rake(CRect(300, 0, 400, height));
  rake.m_type = GO_RAKE;
  rake.m_lineSpacing = 5;
  for (auto _ : state) rake.DrawTracker(&dc, 1, 1.0);
}

void BM_TrackerRakeOnScreen(benchmark::State& state) { PaintRake(state, 600); }
void BM_TrackerRake2e28(benchmark::State& state) { PaintRake(state, 1 << 28); }

BENCHMARK(BM_TrackerRakeOnScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerRake2e28)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
