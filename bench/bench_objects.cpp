// Speed of graphic objects drawn or hit where they are huge.
//
// The tracker of a rake 100 x 2^28 with spacing 5 (53 million search lines,
// 120 of them on screen) painted at zoom 1 into an 800 x 600
// device, against its peer: the tracker of a rake 100 x 600 (120 lines, all
// on screen) painted into the same device. Drawing only the lines that meet
// the clip box makes the two cost alike.
//
// A press on a 20000 x 15000 ellipse and on a 100000 x 60000 line (the
// 1 x 1 probe of ObjectAt, on the shape's edge), against its peer: the same
// press on a 100 x 75 ellipse. The hit test looks only at the rows the probe
// touches.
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

void HitShape(benchmark::State& state, int type, const CRect& frame) {
  CDrawRect obj(frame);
  obj.m_type = type;
  // A probe on the top edge, half way across.
  const CPoint p((frame.left + frame.right) / 2, frame.top);
  const CRect probe(p.x, p.y, p.x + 1, p.y + 1);
  for (auto _ : state) benchmark::DoNotOptimize(obj.Intersects(probe));
}

void BM_HitSmallEllipse(benchmark::State& state) { HitShape(state, GO_ELLIPSE, CRect(0, 0, 100, 75)); }
void BM_HitEllipse20000x15000(benchmark::State& state) { HitShape(state, GO_ELLIPSE, CRect(0, 0, 20000, 15000)); }
void BM_HitLine100000x60000(benchmark::State& state) { HitShape(state, GO_LINE, CRect(0, 0, 100000, 60000)); }

BENCHMARK(BM_HitSmallEllipse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitEllipse20000x15000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitLine100000x60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerRakeOnScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerRake2e28)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
