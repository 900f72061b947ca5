#include "circle_blob.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace mensura::vision::detail {
namespace {

struct Run {
  int y;
  int x0;  // inclusive
  int x1;  // inclusive
  int parent;
};

struct Scratch {
  std::vector<std::uint16_t> sums;    // box sums, w x h
  std::vector<int> level;             // box sums less the plane of the ground, w x h
  std::vector<std::uint16_t> padded;  // vertical sums of one row with f replicas on each side
  std::vector<std::uint16_t> line;    // the even entries of padded, then the odd ones
  std::vector<BYTE> mask;             // disc side of the threshold, one row plus padding
  std::vector<Run> runs;
  std::vector<int> rowStart;  // first run of each row, h + 1 entries
};

Scratch& LocalScratch() {
  thread_local Scratch s;
  return s;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Eight bytes of the mask (each 0 or 1) as one word, and the position of the
// first non-zero byte of a non-zero word, in memory order.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
std::uint64_t Word(const BYTE* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}
int FirstNonZeroByte(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(word) / 8;
  return std::countl_zero(word) / 8;
}

// Box sums over (2f+1)^2 pixels with the border replicated (f = 0 copies),
// centred on every step-th pixel of every step-th row: the coarse search
// needs no finer grid, and a quarter of the pixels (a sixteenth at step 4)
// is that much less work. The vertical sums of the 2f + 1 rows around a grid
// row are carried from one grid row to the next (step rows enter, step
// leave) while the windows overlap. At step 2 the horizontal sums at the even
// columns then add the even and the odd columns of that row separately, so
// that no sum is formed only to be dropped; at step 4 they are summed
// directly. With f <= kMaxBoxRadius the sums fit 16 bits.
// Returns the smallest and largest sum through lo and hi.
void BoxSums(const BYTE* roi, int w, int h, std::ptrdiff_t stride, int f, int step, int gw, int gh, Scratch& s, int& lo,
             int& hi) {
  s.sums.resize(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh));
  const int span = w + 2 * f;  // vertical sums with f replicas on each side
  const int halves = (span + 1) / 2;
  s.padded.resize(static_cast<std::size_t>(span) + 1);  // a spare entry gives the odd half `halves` entries too
  s.line.resize(2 * static_cast<std::size_t>(halves));
  std::uint16_t* pad = s.padded.data();
  std::uint16_t* col = pad + f;  // columns 0 .. w - 1
  std::uint16_t* even = s.line.data();
  std::uint16_t* odd = even + halves;
  auto rowAt = [&](int y) { return roi + Clamp(y, 0, h - 1) * stride; };
  // Carrying the sums takes a pass per entering and per leaving row, while
  // summing afresh takes one per row of the window; at step 2 the entering
  // and leaving rows share one pass.
  const bool slide = step == 2 ? step <= 2 * f + 1 : 2 * step < 2 * f + 1;
  std::uint16_t low = 0xffff, high = 0;
  for (int gy = 0; gy < gh; ++gy) {
    const int y = step * gy;
    if (gy == 0 || !slide) {
      for (int x = 0; x < w; ++x) col[x] = 0;
      for (int k = -f; k <= f; ++k) {
        const BYTE* row = rowAt(y + k);
        for (int x = 0; x < w; ++x) col[x] = static_cast<std::uint16_t>(col[x] + row[x]);
      }
    } else if (step == 2) {
      const BYTE* in0 = rowAt(y + f - 1);
      const BYTE* in1 = rowAt(y + f);
      const BYTE* out0 = rowAt(y - f - 2);
      const BYTE* out1 = rowAt(y - f - 1);
      for (int x = 0; x < w; ++x) {
        col[x] = static_cast<std::uint16_t>(col[x] + in0[x] + in1[x] - out0[x] - out1[x]);
      }
    } else {
      for (int k = 0; k < step; ++k) {
        const BYTE* in = rowAt(y + f - k);
        const BYTE* out = rowAt(y - f - 1 - k);
        for (int x = 0; x < w; ++x) col[x] = static_cast<std::uint16_t>(col[x] + in[x] - out[x]);
      }
    }
    for (int k = 0; k < f; ++k) {
      pad[k] = col[0];
      col[w + k] = col[w - 1];
    }
    pad[span] = col[w - 1];  // the spare entry, never summed
    std::uint16_t* out = s.sums.data() + static_cast<std::size_t>(gy) * gw;
    if (step == 2) {
      for (int i = 0; i < halves; ++i) {
        even[i] = pad[2 * i];
        odd[i] = pad[2 * i + 1];
      }
      // The sum at column 2 gx covers pad[2 gx .. 2 gx + 2f]: f + 1 even and
      // f odd entries.
      for (int gx = 0; gx < gw; ++gx) out[gx] = even[gx];
      for (int k = 1; k <= f; ++k) {
        for (int gx = 0; gx < gw; ++gx) out[gx] = static_cast<std::uint16_t>(out[gx] + even[gx + k] + odd[gx + k - 1]);
      }
    } else {
      // The sum at column step gx covers pad[step gx .. step gx + 2f].
      for (int gx = 0; gx < gw; ++gx) {
        const std::uint16_t* p = pad + static_cast<std::size_t>(step) * gx;
        unsigned sum = 0;
        for (int k = 0; k <= 2 * f; ++k) sum += p[k];
        out[gx] = static_cast<std::uint16_t>(sum);
      }
    }
    for (int gx = 0; gx < gw; ++gx) {
      low = std::min(low, out[gx]);
      high = std::max(high, out[gx]);
    }
  }
  lo = low;
  hi = high;
}

int Find(std::vector<Run>& runs, int i) {
  while (runs[static_cast<std::size_t>(i)].parent != i) {
    Run& r = runs[static_cast<std::size_t>(i)];
    r.parent = runs[static_cast<std::size_t>(r.parent)].parent;  // path halving
    i = r.parent;
  }
  return i;
}

void Unite(std::vector<Run>& runs, int a, int b) {
  a = Find(runs, a);
  b = Find(runs, b);
  if (a == b) return;
  if (a < b) std::swap(a, b);
  runs[static_cast<std::size_t>(a)].parent = b;  // the older run is the root
}

struct Component {
  long long area = 0;
  double sumX = 0;
  double sumY = 0;
  int left, top, right, bottom;
  bool touchesBorder = false;
};

// The search on the grid of every step-th pixel of every step-th row.
bool FindBlobOnGrid(const BYTE* roi, int fullW, int fullH, std::ptrdiff_t stride, int filterRadius, int step,
                    BlobStart& out) {
  Scratch& s = LocalScratch();
  const int f = Clamp(filterRadius, 0, std::min(kMaxBoxRadius, std::min(fullW, fullH) / 4));
  // From here on everything is on the grid, w x h cells.
  const int w = (fullW + step - 1) / step, h = (fullH + step - 1) / step;
  int lo = 0, hi = 0;
  BoxSums(roi, fullW, fullH, stride, f, step, w, h, s, lo, hi);
  const int norm = (2 * f + 1) * (2 * f + 1);
  if (hi - lo < kMinRangeGrey * norm) return false;

  // The border of the rectangle is ground. A plane fitted to it, its mean
  // and its slopes, takes out uneven lighting before the threshold: a fall-off
  // of 10 % across the rectangle is as large as a low-contrast disc, and would
  // otherwise join the darker corner of the ground to a dark disc. On the
  // border ring, which is symmetric about the centre, the least-squares plane
  // has independent terms.
  const double mx = 0.5 * (w - 1), my = 0.5 * (h - 1);
  double borderSum = 0, sumXG = 0, sumXX = 0, sumYG = 0, sumYY = 0;
  int borderCount = 0;
  auto addBorder = [&](int x, int y) {
    const double g = s.sums[static_cast<std::size_t>(y) * w + x];
    borderSum += g;
    sumXG += (x - mx) * g;
    sumXX += (x - mx) * (x - mx);
    sumYG += (y - my) * g;
    sumYY += (y - my) * (y - my);
    ++borderCount;
  };
  for (int x = 0; x < w; ++x) {
    addBorder(x, 0);
    if (h > 1) addBorder(x, h - 1);
  }
  for (int y = 1; y < h - 1; ++y) {
    addBorder(0, y);
    if (w > 1) addBorder(w - 1, y);
  }
  const double borderMean = borderSum / borderCount;
  const double slopeX = sumXX > 0 ? sumXG / sumXX : 0, slopeY = sumYY > 0 ? sumYG / sumYY : 0;
  // The sums less the plane, as integers, with their extremes.
  s.level.resize(s.sums.size());
  int rlo = 0, rhi = 0;
  for (int y = 0; y < h; ++y) {
    const double rowPlane = borderMean + slopeY * (y - my) - slopeX * mx;
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      const int v = static_cast<int>(std::lround(s.sums[i] - (rowPlane + slopeX * x)));
      s.level[i] = v;
      rlo = std::min(rlo, v);
      rhi = std::max(rhi, v);
    }
  }
  const long long twiceThreshold = static_cast<long long>(rlo) + rhi;
  const bool dark = twiceThreshold < 0;
  // Disc side: level < t for a dark disc, level > t for a light one, with the
  // threshold t = (rlo + rhi) / 2 compared in integers.
  const int below = static_cast<int>(std::floor((twiceThreshold + 1) / 2.0));  // dark: v < below <=> 2 v < rlo + rhi
  const int above = static_cast<int>(std::floor(twiceThreshold / 2.0));        // light: v > above <=> 2 v > rlo + rhi

  // Runs of disc-side pixels, row by row. The mask row ends in a 0 so that
  // every run ends inside it; whole zero words are skipped at once.
  s.runs.clear();
  s.rowStart.assign(static_cast<std::size_t>(h) + 1, 0);
  s.mask.assign(static_cast<std::size_t>(w) + 16, 0);
  BYTE* mask = s.mask.data();
  for (int y = 0; y < h; ++y) {
    s.rowStart[static_cast<std::size_t>(y)] = static_cast<int>(s.runs.size());
    const int* row = s.level.data() + static_cast<std::size_t>(y) * w;
    if (dark) {
      for (int x = 0; x < w; ++x) mask[x] = row[x] < below;
    } else {
      for (int x = 0; x < w; ++x) mask[x] = row[x] > above;
    }
    int x = 0;
    while (x < w) {
      std::uint64_t word = Word(mask + x);
      if (word == 0) {
        x += 8;
        continue;
      }
      x += FirstNonZeroByte(word);  // before w: the padding is 0
      const int x0 = x;
      for (;;) {
        word = Word(mask + x) ^ kOnes;  // non-zero where the run has ended
        if (word != 0) break;
        x += 8;
      }
      x += FirstNonZeroByte(word);
      const int id = static_cast<int>(s.runs.size());
      s.runs.push_back(Run{y, x0, x - 1, id});
    }
  }
  s.rowStart[static_cast<std::size_t>(h)] = static_cast<int>(s.runs.size());

  // 8-connected components: runs of neighbouring rows that overlap or touch
  // diagonally.
  for (int y = 1; y < h; ++y) {
    int j = s.rowStart[static_cast<std::size_t>(y) - 1];
    const int jEnd = s.rowStart[static_cast<std::size_t>(y)];
    for (int i = jEnd; i < s.rowStart[static_cast<std::size_t>(y) + 1]; ++i) {
      const Run cur = s.runs[static_cast<std::size_t>(i)];
      while (j < jEnd && s.runs[static_cast<std::size_t>(j)].x1 < cur.x0 - 1) ++j;
      for (int k = j; k < jEnd && s.runs[static_cast<std::size_t>(k)].x0 <= cur.x1 + 1; ++k) Unite(s.runs, i, k);
    }
  }

  // Statistics per root, kept in a vector indexed by the root's run index.
  thread_local std::vector<Component> comps;
  comps.assign(s.runs.size(), Component{});
  for (int i = 0; i < static_cast<int>(s.runs.size()); ++i) {
    const Run& r = s.runs[static_cast<std::size_t>(i)];
    Component& c = comps[static_cast<std::size_t>(Find(s.runs, i))];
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
    if (r.x0 == 0 || r.x1 == w - 1 || r.y == 0 || r.y == h - 1) c.touchesBorder = true;
  }
  const Component* best = nullptr;
  for (const Component& c : comps) {
    if (step * step * c.area >= kMinBlobArea && !c.touchesBorder && (best == nullptr || c.area > best->area)) best = &c;
  }
  if (best == nullptr) return false;

  // Back to full-resolution pixels: a grid cell stands for step x step of them.
  out.cx = step * best->sumX / static_cast<double>(best->area);
  out.cy = step * best->sumY / static_cast<double>(best->area);
  out.radius = std::sqrt(step * step * static_cast<double>(best->area) / std::numbers::pi);
  out.ground = borderMean / norm;
  out.contrast = (dark ? rlo : rhi) / static_cast<double>(norm);
  out.left = std::max(0, step * best->left - (step - 1));
  out.top = std::max(0, step * best->top - (step - 1));
  out.right = std::min(fullW - 1, step * best->right + (step - 1));
  out.bottom = std::min(fullH - 1, step * best->bottom + (step - 1));
  return true;
}

}  // namespace

bool FindCircleBlob(const BYTE* roi, int w, int h, std::ptrdiff_t stride, int filterRadius, BlobStart& out) {
  // A large region is searched on the coarser grid first; its blob is kept
  // when it is large enough for that grid to place it to a pixel or so, which
  // the fit's first stage takes in its stride. Small discs, and anything the
  // coarse grid misses, are searched on the finer one.
  if (std::min(w, h) >= kCoarseGridSide && FindBlobOnGrid(roi, w, h, stride, filterRadius, 4, out) &&
      out.radius >= kCoarseGridMinRadius) {
    return true;
  }
  return FindBlobOnGrid(roi, w, h, stride, filterRadius, 2, out);
}

}  // namespace mensura::vision::detail
