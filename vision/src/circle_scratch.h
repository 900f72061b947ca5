// The circle search's per-thread buffers: the grey copy of a colour region,
// the blob search's grids and runs, and the fit's sample arrays. One
// thread-local object holds them all; each grows to the largest region its
// thread has met and is then reused, so that a search allocates nothing per
// pixel and the calls stay reentrant.
#pragma once

#include <mensura/platform/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mensura::vision::detail {

// A run of disc-side cells of one grid row and its union-find parent.
struct BlobRun {
  int y;
  int x0;  // inclusive
  int x1;  // inclusive
  std::size_t parent;
};

// A connected set of runs: area, centroid sums and bounding box, grid cells.
struct BlobComponent {
  long long area = 0;
  double sumX = 0;
  double sumY = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool touchesBorder = false;
};

struct BlobScratch {
  std::vector<std::uint16_t> sums;    // box sums, one per grid cell
  std::vector<int> level;             // box sums less the plane of the ground
  std::vector<std::uint16_t> padded;  // vertical sums of one row with f replicas on each side
  std::vector<std::uint16_t> line;    // the even entries of padded, then the odd ones
  std::vector<BYTE> mask;             // disc side of the threshold, one row plus padding
  std::vector<BlobRun> runs;
  std::vector<std::size_t> rowStart;  // first run of each row, one entry per row and one more
  std::vector<BlobComponent> components;
};

// Samples evaluated side by side by the fit, so that its loops vectorise.
constexpr int kFitLanes = 8;

// The fit's samples: coordinates (region centre origin) and grey value. The
// arrays always hold whole blocks of kFitLanes samples.
struct FitScratch {
  std::vector<float> x, y, v;
  // Room for `n` more samples after the first `used`, plus a block of padding.
  void Ensure(std::size_t used, std::size_t n) {
    const std::size_t need = used + n + kFitLanes;
    if (x.size() >= need) return;
    const std::size_t size = std::max(need, 2 * x.size());
    x.resize(size);
    y.resize(size);
    v.resize(size);
  }
};

struct CircleScratch {
  std::vector<BYTE> grey;  // a colour region's grey bytes
  BlobScratch blob;
  FitScratch fit;
};

// This thread's buffers.
CircleScratch& ThreadScratch();

}  // namespace mensura::vision::detail
