#include "circle_blob.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "circle_scratch.h"

namespace mensura::vision::detail {
namespace {

using std::size_t;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Eight bytes of the mask (each 0 or 1) as one word, and the position of the
// first non-zero byte of a non-zero word, in memory order.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
std::uint64_t Word(const BYTE* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
size_t FirstNonZeroByte(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return static_cast<size_t>(std::countr_zero(word)) / 8;
  return static_cast<size_t>(std::countl_zero(word)) / 8;
}

// The grid the search runs on: every step-th pixel of every step-th row of
// the region, w x h cells.
struct Grid {
  int step;
  size_t w, h;
};

// Box sums over (2f+1)^2 pixels with the border replicated (f = 0 copies),
// centred on every cell of the grid: the coarse search needs no finer grid,
// and a quarter of the pixels (a sixteenth at step 4) is that much less
// work. The vertical sums of the 2f + 1 rows around a grid row are carried
// from one grid row to the next (step rows enter, step leave) while the
// windows overlap. At step 2 the horizontal sums at the even columns then
// add the even and the odd columns of that row separately, so that no sum is
// formed only to be dropped; at step 4 they are summed directly. With f <=
// kMaxBoxRadius the sums fit 16 bits. Returns the smallest and largest sum
// through lo and hi.
void BoxSums(const BYTE* roi, int fullW, int fullH, std::ptrdiff_t stride, int f, const Grid& g, BlobScratch& s,
             int& lo, int& hi) {
  const size_t w = static_cast<size_t>(fullW), fs = static_cast<size_t>(f), step = static_cast<size_t>(g.step);
  s.sums.resize(g.w * g.h);
  const size_t span = w + 2 * fs;  // vertical sums with f replicas on each side
  const size_t halves = (span + 1) / 2;
  s.padded.resize(span + 1);  // a spare entry gives the odd half `halves` entries too
  s.line.resize(2 * halves);
  std::uint16_t* pad = s.padded.data();
  std::uint16_t* col = pad + fs;  // columns 0 .. w - 1
  std::uint16_t* even = s.line.data();
  std::uint16_t* odd = even + halves;
  auto rowAt = [&](int y) { return roi + Clamp(y, 0, fullH - 1) * stride; };
  // Carrying the sums takes a pass per entering and per leaving row, while
  // summing afresh takes one per row of the window; at step 2 the entering
  // and leaving rows share one pass.
  const bool slide = g.step == 2 ? g.step <= 2 * f + 1 : 2 * g.step < 2 * f + 1;
  std::uint16_t low = 0xffff, high = 0;
  for (size_t gy = 0; gy < g.h; ++gy) {
    const int y = g.step * static_cast<int>(gy);
    if (gy == 0 || !slide) {
      std::fill(col, col + w, std::uint16_t{0});
      for (int k = -f; k <= f; ++k) {
        const BYTE* row = rowAt(y + k);
        for (size_t x = 0; x < w; ++x) col[x] = static_cast<std::uint16_t>(col[x] + row[x]);
      }
    } else if (g.step == 2) {
      const BYTE* in0 = rowAt(y + f - 1);
      const BYTE* in1 = rowAt(y + f);
      const BYTE* out0 = rowAt(y - f - 2);
      const BYTE* out1 = rowAt(y - f - 1);
      for (size_t x = 0; x < w; ++x) {
        col[x] = static_cast<std::uint16_t>(col[x] + in0[x] + in1[x] - out0[x] - out1[x]);
      }
    } else {
      for (int k = 0; k < g.step; ++k) {
        const BYTE* in = rowAt(y + f - k);
        const BYTE* out = rowAt(y - f - 1 - k);
        for (size_t x = 0; x < w; ++x) col[x] = static_cast<std::uint16_t>(col[x] + in[x] - out[x]);
      }
    }
    for (size_t k = 0; k < fs; ++k) {
      pad[k] = col[0];
      col[w + k] = col[w - 1];
    }
    pad[span] = col[w - 1];  // the spare entry, never summed
    std::uint16_t* out = s.sums.data() + gy * g.w;
    if (g.step == 2) {
      for (size_t i = 0; i < halves; ++i) {
        even[i] = pad[2 * i];
        odd[i] = pad[2 * i + 1];
      }
      // The sum at column 2 gx covers pad[2 gx .. 2 gx + 2f]: f + 1 even and
      // f odd entries.
      for (size_t gx = 0; gx < g.w; ++gx) out[gx] = even[gx];
      for (size_t k = 1; k <= fs; ++k) {
        for (size_t gx = 0; gx < g.w; ++gx) {
          out[gx] = static_cast<std::uint16_t>(out[gx] + even[gx + k] + odd[gx + k - 1]);
        }
      }
    } else {
      // The sum at column step gx covers pad[step gx .. step gx + 2f].
      for (size_t gx = 0; gx < g.w; ++gx) {
        const std::uint16_t* p = pad + step * gx;
        unsigned sum = 0;
        for (size_t k = 0; k <= 2 * fs; ++k) sum += p[k];
        out[gx] = static_cast<std::uint16_t>(sum);
      }
    }
    for (size_t gx = 0; gx < g.w; ++gx) {
      low = std::min(low, out[gx]);
      high = std::max(high, out[gx]);
    }
  }
  lo = low;
  hi = high;
}

// The disc side of a threshold between the extremes: level < below for a
// dark disc, level > above for a light one, compared in integers.
struct Threshold {
  bool dark;
  int below;  // dark: v < below <=> 2 v < lo + hi (half-way)
  int above;  // light: v > above <=> 2 v > lo + hi
};

// Half-way between the extremes; the larger one (from the ground plane's
// level 0) is the disc's.
Threshold HalfWay(int lo, int hi) {
  const long long twice = static_cast<long long>(lo) + hi;
  return {twice < 0, static_cast<int>(std::floor((twice + 1) / 2.0)), static_cast<int>(std::floor(twice / 2.0))};
}

// Three quarters of the way from the ground's extreme to the disc's, for a
// disc of the polarity `dark`: dark v < below <=> 4 v < 3 lo + hi, light
// v > above <=> 4 v > lo + 3 hi.
Threshold ThreeQuarters(int lo, int hi, bool dark) {
  const double nearLo = 3.0 * lo + hi, nearHi = lo + 3.0 * hi;
  return {dark, static_cast<int>(std::ceil(nearLo / 4)), static_cast<int>(std::floor(nearHi / 4))};
}

// The threshold a grid's search cuts at.
enum class Level {
  kHalfWay,
  // Closer to the disc's extreme: a small disc under heavy blur drawn tight
  // in its region, smoothed by the box filter too, spreads across the
  // region's border at half its height, but its top stays clear of it.
  kThreeQuarters,
};

// The ground under the rectangle's border: mean and slopes per cell.
struct GroundPlane {
  double mean = 0, slopeX = 0, slopeY = 0;
};

// The border of the rectangle is ground. A plane fitted to it, its mean and
// its slopes, takes out uneven lighting before the threshold: a fall-off of
// 10 % across the rectangle is as large as a low-contrast disc, and would
// otherwise join the darker corner of the ground to a dark disc. On the
// border ring, which is symmetric about the centre, the least-squares plane
// has independent terms.
GroundPlane BorderPlane(const BlobScratch& s, const Grid& g) {
  const double mx = 0.5 * static_cast<double>(g.w - 1), my = 0.5 * static_cast<double>(g.h - 1);
  double sum = 0, sumXG = 0, sumXX = 0, sumYG = 0, sumYY = 0;
  long long count = 0;
  auto add = [&](size_t x, size_t y) {
    const double v = s.sums[y * g.w + x];
    const double dx = static_cast<double>(x) - mx, dy = static_cast<double>(y) - my;
    sum += v;
    sumXG += dx * v;
    sumXX += dx * dx;
    sumYG += dy * v;
    sumYY += dy * dy;
    ++count;
  };
  for (size_t x = 0; x < g.w; ++x) {
    add(x, 0);
    if (g.h > 1) add(x, g.h - 1);
  }
  for (size_t y = 1; y + 1 < g.h; ++y) {
    add(0, y);
    if (g.w > 1) add(g.w - 1, y);
  }
  GroundPlane p;
  p.mean = sum / static_cast<double>(count);
  p.slopeX = sumXX > 0 ? sumXG / sumXX : 0;
  p.slopeY = sumYY > 0 ? sumYG / sumYY : 0;
  return p;
}

// The sums less the plane, as integers, into s.level; their extremes
// (never above 0 and never below it) through lo and hi.
void SubtractPlane(BlobScratch& s, const Grid& g, const GroundPlane& p, int& lo, int& hi) {
  const double mx = 0.5 * static_cast<double>(g.w - 1), my = 0.5 * static_cast<double>(g.h - 1);
  s.level.resize(s.sums.size());
  lo = 0;
  hi = 0;
  for (size_t y = 0; y < g.h; ++y) {
    const double rowPlane = p.mean + p.slopeY * (static_cast<double>(y) - my) - p.slopeX * mx;
    for (size_t x = 0; x < g.w; ++x) {
      const size_t i = y * g.w + x;
      const int v = static_cast<int>(std::lround(s.sums[i] - (rowPlane + p.slopeX * static_cast<double>(x))));
      s.level[i] = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
}

// Runs of disc-side cells, row by row, into s.runs, with the first run of
// each row in s.rowStart. The mask row ends in a 0 so that every run ends
// inside it; whole zero words are skipped at once.
void ThresholdRuns(BlobScratch& s, const Grid& g, const Threshold& t) {
  s.runs.clear();
  s.rowStart.assign(g.h + 1, 0);
  s.mask.assign(g.w + 16, 0);
  BYTE* mask = s.mask.data();
  for (size_t y = 0; y < g.h; ++y) {
    s.rowStart[y] = s.runs.size();
    const int* row = s.level.data() + y * g.w;
    if (t.dark) {
      for (size_t x = 0; x < g.w; ++x) mask[x] = row[x] < t.below;
    } else {
      for (size_t x = 0; x < g.w; ++x) mask[x] = row[x] > t.above;
    }
    size_t x = 0;
    while (x < g.w) {
      std::uint64_t word = Word(mask + x);
      if (word == 0) {
        x += 8;
        continue;
      }
      x += FirstNonZeroByte(word);  // before w: the padding is 0
      const size_t x0 = x;
      for (;;) {
        word = Word(mask + x) ^ kOnes;  // non-zero where the run has ended
        if (word != 0) break;
        x += 8;
      }
      x += FirstNonZeroByte(word);
      s.runs.push_back(BlobRun{static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x - 1), s.runs.size()});
    }
  }
  s.rowStart[g.h] = s.runs.size();
}

size_t Find(std::vector<BlobRun>& runs, size_t i) {
  while (runs[i].parent != i) {
    BlobRun& r = runs[i];
    r.parent = runs[r.parent].parent;  // path halving
    i = r.parent;
  }
  return i;
}

void Unite(std::vector<BlobRun>& runs, size_t a, size_t b) {
  a = Find(runs, a);
  b = Find(runs, b);
  if (a == b) return;
  if (a < b) std::swap(a, b);
  runs[a].parent = b;  // the older run is the root
}

// 8-connected components: runs of neighbouring rows that overlap or touch
// diagonally.
void LabelRuns(BlobScratch& s, const Grid& g) {
  for (size_t y = 1; y < g.h; ++y) {
    size_t j = s.rowStart[y - 1];
    const size_t jEnd = s.rowStart[y];
    for (size_t i = jEnd; i < s.rowStart[y + 1]; ++i) {
      const BlobRun cur = s.runs[i];
      while (j < jEnd && s.runs[j].x1 < cur.x0 - 1) ++j;
      for (size_t k = j; k < jEnd && s.runs[k].x0 <= cur.x1 + 1; ++k) Unite(s.runs, i, k);
    }
  }
}

// Statistics per component, kept in s.components at the index of its root
// run (other entries stay empty).
void MeasureComponents(BlobScratch& s, const Grid& g) {
  s.components.assign(s.runs.size(), BlobComponent{});
  for (size_t i = 0; i < s.runs.size(); ++i) {
    const BlobRun& r = s.runs[i];
    BlobComponent& c = s.components[Find(s.runs, i)];
    const long long len = r.x1 - r.x0 + 1;
    if (c.area == 0) {
      c.left = r.x0;
      c.right = r.x1;
      c.top = r.y;
      c.bottom = r.y;
    }
    c.area += len;
    c.sumX += static_cast<double>(len) * (r.x0 + r.x1) * 0.5;
    c.sumY += static_cast<double>(len) * r.y;
    c.left = std::min(c.left, r.x0);
    c.right = std::max(c.right, r.x1);
    c.top = std::min(c.top, r.y);
    c.bottom = std::max(c.bottom, r.y);
    const bool edgeRow = r.y == 0 || static_cast<size_t>(r.y) + 1 == g.h;
    if (r.x0 == 0 || static_cast<size_t>(r.x1) + 1 == g.w || edgeRow) c.touchesBorder = true;
  }
}

// The largest component of kMinBlobArea pixels or more that stays clear of
// the border, or null. `rival` tells whether another component clear of the
// border holds at least kRivalAreaFraction of its area: a second disc in
// the rectangle. What the border cuts may be anything (the edge of a plate,
// a shadow, a neighbour's rim) and is left to the fit as ground.
const BlobComponent* LargestClearOfTheBorder(const BlobScratch& s, const Grid& g, bool& rival) {
  const long long cellArea = static_cast<long long>(g.step) * g.step;
  const BlobComponent* best = nullptr;
  for (const BlobComponent& c : s.components) {
    if (cellArea * c.area >= kMinBlobArea && !c.touchesBorder && (best == nullptr || c.area > best->area)) best = &c;
  }
  rival = false;
  if (best == nullptr) return nullptr;
  for (const BlobComponent& c : s.components) {
    if (&c != best && !c.touchesBorder && cellArea * c.area >= kMinBlobArea &&
        static_cast<double>(c.area) >= kRivalAreaFraction * static_cast<double>(best->area)) {
      rival = true;
    }
  }
  return best;
}

// Back to full-resolution pixels: a grid cell stands for step x step of them.
BlobStart InRegionPixels(const BlobComponent& c, const Grid& g, int fullW, int fullH, const GroundPlane& ground,
                         int norm, const Threshold& t, int lo, int hi) {
  const int step = g.step;
  const double area = static_cast<double>(c.area);
  BlobStart out;
  out.cx = step * c.sumX / area;
  out.cy = step * c.sumY / area;
  out.radius = std::sqrt(step * step * area / std::numbers::pi);
  out.ground = ground.mean / norm;
  out.contrast = (t.dark ? lo : hi) / static_cast<double>(norm);
  out.left = std::max(0, step * c.left - (step - 1));
  out.top = std::max(0, step * c.top - (step - 1));
  out.right = std::min(fullW - 1, step * c.right + (step - 1));
  out.bottom = std::min(fullH - 1, step * c.bottom + (step - 1));
  return out;
}

// The search on the grid of every step-th pixel of every step-th row.
BlobSearch FindBlobOnGrid(const BYTE* roi, int fullW, int fullH, std::ptrdiff_t stride, int filterRadius, int step,
                          Level level, BlobStart& out) {
  BlobScratch& s = ThreadScratch().blob;
  const int f = Clamp(filterRadius, 0, std::min(kMaxBoxRadius, std::min(fullW, fullH) / 4));
  const Grid g{step, static_cast<size_t>((fullW + step - 1) / step), static_cast<size_t>((fullH + step - 1) / step)};
  int lo = 0, hi = 0;
  BoxSums(roi, fullW, fullH, stride, f, g, s, lo, hi);
  const int norm = (2 * f + 1) * (2 * f + 1);
  if (hi - lo < kMinRangeGrey * norm) return BlobSearch::kNone;
  const GroundPlane ground = BorderPlane(s, g);
  SubtractPlane(s, g, ground, lo, hi);
  const Threshold half = HalfWay(lo, hi);
  const Threshold t = level == Level::kHalfWay ? half : ThreeQuarters(lo, hi, half.dark);
  ThresholdRuns(s, g, t);
  LabelRuns(s, g);
  MeasureComponents(s, g);
  bool rival = false;
  const BlobComponent* best = LargestClearOfTheBorder(s, g, rival);
  if (best == nullptr) {
    for (const BlobComponent& c : s.components) {
      if (c.touchesBorder && static_cast<long long>(step) * step * c.area >= kMinBlobArea) {
        return BlobSearch::kAtTheBorder;
      }
    }
    return BlobSearch::kNone;
  }
  out = InRegionPixels(*best, g, fullW, fullH, ground, norm, t, lo, hi);
  return rival ? BlobSearch::kSeveral : BlobSearch::kOne;
}

}  // namespace

BlobSearch FindCircleBlob(const BYTE* roi, int w, int h, std::ptrdiff_t stride, int filterRadius, BlobStart& out) {
  // A large region is searched on the coarser grid first; its blob is kept
  // when it is large enough for that grid to place it to a pixel or so, which
  // the fit's first stage takes in its stride. Small discs, and anything the
  // coarse grid misses, are searched on the finer one. Several blobs beside
  // one that large on the coarse grid are several discs on the fine one too.
  if (std::min(w, h) >= kCoarseGridSide) {
    const BlobSearch coarse = FindBlobOnGrid(roi, w, h, stride, filterRadius, 4, Level::kHalfWay, out);
    if (coarse != BlobSearch::kNone && out.radius >= kCoarseGridMinRadius) return coarse;
  }
  const BlobSearch fine = FindBlobOnGrid(roi, w, h, stride, filterRadius, 2, Level::kHalfWay, out);
  if (fine != BlobSearch::kAtTheBorder) return fine;
  // The grid of every other pixel ends one pixel short of the border of a
  // rectangle of even width or height, so that a disc drawn tight in it
  // seems to touch that border. Every pixel tells.
  const BlobSearch every = FindBlobOnGrid(roi, w, h, stride, filterRadius, 1, Level::kHalfWay, out);
  if (every != BlobSearch::kAtTheBorder) return every;
  // Still at the border: the top of a small, heavily blurred disc may be
  // clear of it where its half level is not. What the border cuts, its top
  // on the border, stays there.
  const BlobSearch top = FindBlobOnGrid(roi, w, h, stride, filterRadius, 1, Level::kThreeQuarters, out);
  return top == BlobSearch::kAtTheBorder ? BlobSearch::kNone : top;
}

}  // namespace mensura::vision::detail
