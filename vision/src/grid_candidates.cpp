#include "grid_candidates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "disc_fit.h"

namespace mensura::vision::detail {
namespace {

// Pixels per side of the cells whose means and spreads give the levels.
constexpr int kCell = 4;
// Cells per side of a tile; a tile's threshold comes from the 3 x 3 tiles
// about it (768 px), wide enough to hold ground and disc about a disc of
// 200 px radius, narrow enough that a fall-off of 40 % across the image
// moves the levels little within it.
constexpr int kTile = 64;
// The dark and light levels of a neighbourhood: these fractions of its cell
// means lie below and above them, so that a small glint or shadow does not
// move the threshold, while discs covering a few per cent of it still count.
constexpr double kLevelFraction = 0.002;
// The noise of a neighbourhood: this quantile of the spread within its
// cells (most cells are flat: inside a disc or on the ground).
constexpr double kNoiseQuantile = 0.25;
constexpr int kSpreadBins = 128;
// A neighbourhood holds circles only when its levels lie this far apart:
// at least kMinContrast grey levels and kMinContrastToNoise times its noise
// (a disc of that contrast thresholded half-way flips few pixels; pure noise
// never reaches it, nor does a flat or smooth picture).
constexpr int kMinContrast = 16;
constexpr double kMinContrastToNoise = 5.0;
// A filled ellipse's area equals 4 pi sqrt(det) of its second moments; a
// ragged or notched blob, a ring or a bar does not.
constexpr double kMinFill = 0.85, kMaxFill = 1.12;
constexpr double kMaxAxisRatio = 2.0;

constexpr std::uint8_t kNone = 0, kDark = 1, kLight = 2;

// One top-down grey row at a time; colour rows are converted into a buffer
// (BT.601, as the circle search converts them).
class GreyRows {
 public:
  explicit GreyRows(const VisImage& image)
      : m_bits(image.ImageBits()),
        m_stride(image.RowStride()),
        m_width(image.ImageWidth()),
        m_colour(image.ImageBitCount() == 24),
        m_pixelBytes(image.PixelBytes()) {
    if (m_colour) m_row.resize(static_cast<std::size_t>(m_width));
  }
  const BYTE* Row(int y) {
    const BYTE* src = m_bits + static_cast<std::ptrdiff_t>(y) * m_stride;
    if (!m_colour) return src;
    for (int x = 0; x < m_width; ++x) {
      const BYTE* px = src + m_pixelBytes * static_cast<std::ptrdiff_t>(x);  // B, G, R: 4 bytes, 3 in a packed view
      m_row[static_cast<std::size_t>(x)] = static_cast<BYTE>((114 * px[0] + 587 * px[1] + 299 * px[2] + 500) / 1000);
    }
    return m_row.data();
  }

 private:
  const BYTE* m_bits;
  std::ptrdiff_t m_stride;
  int m_width;
  bool m_colour;
  int m_pixelBytes;
  std::vector<BYTE> m_row;
};

// Per cell: the threshold (grey level) and whether its neighbourhood can hold
// circles at all.
struct ThresholdMap {
  int cellsX = 0, cellsY = 0;
  std::vector<std::uint8_t> threshold;
  std::vector<std::uint8_t> valid;
};

int Quantile(const std::uint32_t* hist, int bins, std::uint64_t total, double q) {
  const std::uint64_t want = static_cast<std::uint64_t>(q * static_cast<double>(total));
  std::uint64_t seen = 0;
  for (int b = 0; b < bins; ++b) {
    seen += hist[b];
    if (seen > want) return b;
  }
  return bins - 1;
}

ThresholdMap BuildThresholds(const VisImage& image, GreyRows& rows) {
  const int w = image.ImageWidth(), h = image.ImageHeight();
  ThresholdMap map;
  map.cellsX = w / kCell;
  map.cellsY = h / kCell;
  if (map.cellsX == 0 || map.cellsY == 0) return map;
  const int tilesX = (map.cellsX + kTile - 1) / kTile, tilesY = (map.cellsY + kTile - 1) / kTile;
  const std::size_t tiles = static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY);
  std::vector<std::array<std::uint32_t, 256>> meanHist(tiles);
  std::vector<std::array<std::uint32_t, kSpreadBins>> spreadHist(tiles);
  for (auto& a : meanHist) a.fill(0);
  for (auto& a : spreadHist) a.fill(0);

  // Cell sums of four rows at a time.
  std::vector<std::uint32_t> sum(static_cast<std::size_t>(map.cellsX)), sumSq(static_cast<std::size_t>(map.cellsX));
  for (int cy = 0; cy < map.cellsY; ++cy) {
    std::fill(sum.begin(), sum.end(), 0u);
    std::fill(sumSq.begin(), sumSq.end(), 0u);
    for (int k = 0; k < kCell; ++k) {
      const BYTE* row = rows.Row(cy * kCell + k);
      for (int cx = 0; cx < map.cellsX; ++cx) {
        const BYTE* p = row + cx * kCell;
        std::uint32_t s = 0, q = 0;
        for (int i = 0; i < kCell; ++i) {
          s += p[i];
          q += static_cast<std::uint32_t>(p[i]) * p[i];
        }
        sum[static_cast<std::size_t>(cx)] += s;
        sumSq[static_cast<std::size_t>(cx)] += q;
      }
    }
    const int ty = cy / kTile;
    for (int cx = 0; cx < map.cellsX; ++cx) {
      const double n = kCell * kCell;
      const double mean = sum[static_cast<std::size_t>(cx)] / n;
      const double var = std::max(0.0, sumSq[static_cast<std::size_t>(cx)] / n - mean * mean) * n / (n - 1);
      const std::size_t t = static_cast<std::size_t>(ty) * tilesX + static_cast<std::size_t>(cx / kTile);
      ++meanHist[t][static_cast<std::size_t>(std::lround(mean))];
      ++spreadHist[t][static_cast<std::size_t>(std::min<long>(kSpreadBins - 1, std::lround(std::sqrt(var))))];
    }
  }

  // Levels of each tile's neighbourhood.
  std::vector<double> mid(tiles, 0.0);
  std::vector<std::uint8_t> tileValid(tiles, 0);
  std::array<std::uint32_t, 256> means{};
  std::array<std::uint32_t, kSpreadBins> spreads{};
  for (int ty = 0; ty < tilesY; ++ty) {
    for (int tx = 0; tx < tilesX; ++tx) {
      means.fill(0);
      spreads.fill(0);
      std::uint64_t total = 0;
      for (int ny = std::max(0, ty - 1); ny <= std::min(tilesY - 1, ty + 1); ++ny) {
        for (int nx = std::max(0, tx - 1); nx <= std::min(tilesX - 1, tx + 1); ++nx) {
          const std::size_t t = static_cast<std::size_t>(ny) * tilesX + static_cast<std::size_t>(nx);
          for (int b = 0; b < 256; ++b) {
            means[static_cast<std::size_t>(b)] += meanHist[t][static_cast<std::size_t>(b)];
            total += meanHist[t][static_cast<std::size_t>(b)];
          }
          for (int b = 0; b < kSpreadBins; ++b)
            spreads[static_cast<std::size_t>(b)] += spreadHist[t][static_cast<std::size_t>(b)];
        }
      }
      const int lo = Quantile(means.data(), 256, total, kLevelFraction);
      const int hi = Quantile(means.data(), 256, total, 1.0 - kLevelFraction);
      const int noise = Quantile(spreads.data(), kSpreadBins, total, kNoiseQuantile);
      const std::size_t t = static_cast<std::size_t>(ty) * tilesX + static_cast<std::size_t>(tx);
      mid[t] = 0.5 * (lo + hi);
      tileValid[t] = hi - lo >= std::max<double>(kMinContrast, kMinContrastToNoise * noise) ? 1 : 0;
    }
  }

  // Cell thresholds: the valid tiles' levels interpolated between tile
  // centres, so that no step in the threshold cuts a disc.
  const std::size_t cells = static_cast<std::size_t>(map.cellsX) * static_cast<std::size_t>(map.cellsY);
  map.threshold.assign(cells, 0);
  map.valid.assign(cells, 0);
  for (int cy = 0; cy < map.cellsY; ++cy) {
    const double fy = (cy + 0.5) / kTile - 0.5;
    const int ty0 = std::clamp(static_cast<int>(std::floor(fy)), 0, tilesY - 1);
    const int ty1 = std::min(ty0 + 1, tilesY - 1);
    const double wy = std::clamp(fy - ty0, 0.0, 1.0);
    for (int cx = 0; cx < map.cellsX; ++cx) {
      const std::size_t own = static_cast<std::size_t>(cy / kTile) * tilesX + static_cast<std::size_t>(cx / kTile);
      if (!tileValid[own]) continue;
      const double fx = (cx + 0.5) / kTile - 0.5;
      const int tx0 = std::clamp(static_cast<int>(std::floor(fx)), 0, tilesX - 1);
      const int tx1 = std::min(tx0 + 1, tilesX - 1);
      const double wx = std::clamp(fx - tx0, 0.0, 1.0);
      double acc = 0, weight = 0;
      const int tyv[2] = {ty0, ty1}, txv[2] = {tx0, tx1};
      const double wyv[2] = {1 - wy, wy}, wxv[2] = {1 - wx, wx};
      for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
          const std::size_t t = static_cast<std::size_t>(tyv[j]) * tilesX + static_cast<std::size_t>(txv[i]);
          if (!tileValid[t]) continue;
          acc += wyv[j] * wxv[i] * mid[t];
          weight += wyv[j] * wxv[i];
        }
      }
      const double level = weight > 0 ? acc / weight : mid[own];
      const std::size_t c = static_cast<std::size_t>(cy) * map.cellsX + static_cast<std::size_t>(cx);
      map.threshold[c] = static_cast<std::uint8_t>(std::clamp(std::lround(level), 1L, 255L));
      map.valid[c] = 1;
    }
  }
  return map;
}

// Streaming connected components of the dark and the light pixels (4-
// connected), one row of runs at a time: a blob's moments are summed as its
// runs arrive and it is judged as soon as a row no longer continues it. Only
// the blobs that touch the current or the last row are held, at most two per
// run of those rows, so memory is a few times the width.
class BlobLabeller {
 public:
  BlobLabeller(int width, int height, int limit, std::vector<GridCandidate>& out)
      : m_width(width), m_height(height), m_limit(limit), m_out(out) {
    const std::size_t capacity = 2 * static_cast<std::size_t>(width) + 8;
    m_pool.resize(capacity);
    m_free.reserve(capacity);
    for (std::size_t i = capacity; i-- > 0;) m_free.push_back(static_cast<int>(i));
    m_prev.reserve(static_cast<std::size_t>(width));
    m_cur.reserve(static_cast<std::size_t>(width));
    m_garbage.reserve(capacity);
  }

  // cls: one byte per pixel of row y, kNone, kDark or kLight.
  void AddRow(const std::uint8_t* cls, int y) {
    m_cur.clear();
    const bool edgeRow = y == 0 || y == m_height - 1;
    for (int x = 0; x < m_width;) {
      const std::uint8_t c = cls[x];
      int e = x + 1;
      while (e < m_width && cls[e] == c) ++e;
      if (c != kNone) {
        const bool touch = edgeRow || x == 0 || e == m_width || cls[x - 1] == kNone || cls[e] == kNone;
        m_cur.push_back({x, e, c, -1, touch});
      }
      x = e;
    }
    // Join each run to the runs of the row above that it overlaps.
    std::size_t j = 0;
    for (Run& r : m_cur) {
      while (j < m_prev.size() && m_prev[j].x1 <= r.x0) ++j;
      for (std::size_t k = j; k < m_prev.size() && m_prev[k].x0 < r.x1; ++k) {
        if (m_prev[k].cls != r.cls) continue;
        const int root = Find(m_prev[k].label);
        r.label = r.label < 0 ? root : Union(r.label, root);
      }
      if (r.label < 0) r.label = NewBlob(r.cls == kDark);
      Blob& b = m_pool[static_cast<std::size_t>(Find(r.label))];
      Accumulate(b, r, y);
    }
    const int stamp = y + 1;
    for (Run& r : m_cur) m_pool[static_cast<std::size_t>(Find(r.label))].live = stamp;
    // Every slot is the label of a run of the last or this row: walk from
    // each to its root; merged slots are freed, roots no run continues are
    // finished blobs.
    m_garbage.clear();
    auto sweep = [&](int label) {
      for (int n = label;;) {
        Blob& b = m_pool[static_cast<std::size_t>(n)];
        if (b.seen == stamp) return;
        b.seen = stamp;
        if (b.parent != n) {
          m_garbage.push_back(n);
          n = b.parent;
          continue;
        }
        if (b.live != stamp) {
          Finish(b);
          m_garbage.push_back(n);
        }
        return;
      }
    };
    for (const Run& r : m_prev) sweep(r.label);
    for (const Run& r : m_cur) sweep(r.label);
    for (Run& r : m_cur) r.label = Find(r.label);
    for (int n : m_garbage) m_free.push_back(n);
    std::swap(m_prev, m_cur);
  }

  void Close() {
    const int stamp = m_height + 2;
    for (const Run& r : m_prev) {
      Blob& b = m_pool[static_cast<std::size_t>(Find(r.label))];
      if (b.seen == stamp) continue;
      b.seen = stamp;
      Finish(b);
    }
    m_prev.clear();
  }

  bool Overflowed() const { return m_overflow; }

 private:
  struct Run {
    int x0, x1;  // columns x0 .. x1 - 1
    std::uint8_t cls;
    int label;
    bool touch;  // at the image border or beside pixels of no threshold
  };
  struct Blob {
    int parent = 0;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    bool dark = false, touch = false;
    int live = 0, seen = 0;
  };

  int NewBlob(bool dark) {
    const int id = m_free.back();
    m_free.pop_back();
    Blob& b = m_pool[static_cast<std::size_t>(id)];
    b = Blob{};
    b.parent = id;
    b.dark = dark;
    b.live = b.seen = -1;
    return id;
  }
  int Find(int n) {
    int root = n;
    while (m_pool[static_cast<std::size_t>(root)].parent != root) root = m_pool[static_cast<std::size_t>(root)].parent;
    while (m_pool[static_cast<std::size_t>(n)].parent != root) {
      const int next = m_pool[static_cast<std::size_t>(n)].parent;
      m_pool[static_cast<std::size_t>(n)].parent = root;
      n = next;
    }
    return root;
  }
  // Roots a and b merged into a; returns a.
  int Union(int a, int b) {
    if (a == b) return a;
    Blob& A = m_pool[static_cast<std::size_t>(a)];
    Blob& B = m_pool[static_cast<std::size_t>(b)];
    A.n += B.n;
    A.sx += B.sx;
    A.sy += B.sy;
    A.sxx += B.sxx;
    A.sxy += B.sxy;
    A.syy += B.syy;
    A.touch = A.touch || B.touch;
    B.parent = a;
    return a;
  }
  static void Accumulate(Blob& b, const Run& r, int y) {
    const double n = r.x1 - r.x0;
    const double x0 = r.x0, x1 = r.x1 - 1.0;
    const double sx = 0.5 * n * (x0 + x1);
    auto squares = [](double k) { return k * (k + 1) * (2 * k + 1) / 6; };  // 0^2 + ... + k^2
    b.n += n;
    b.sx += sx;
    b.sy += n * y;
    b.sxx += squares(x1) - squares(x0 - 1);
    b.sxy += sx * y;
    b.syy += n * static_cast<double>(y) * y;
    b.touch = b.touch || r.touch;
  }
  void Finish(const Blob& b) {
    constexpr double kMinArea = std::numbers::pi * kMinCandidateRadius * kMinCandidateRadius;
    constexpr double kMaxArea = std::numbers::pi * kMaxCandidateRadius * kMaxCandidateRadius;
    if (b.touch || b.n < kMinArea || b.n > kMaxArea) return;
    const double mx = b.sx / b.n, my = b.sy / b.n;
    // Moments of the blob's area (each pixel a unit square: + its box's variance).
    const double cxx = b.sxx / b.n - mx * mx + kPixelVariance, cyy = b.syy / b.n - my * my + kPixelVariance;
    const double cxy = b.sxy / b.n - mx * my;
    const double half = 0.5 * (cxx + cyy), d = std::sqrt(0.25 * (cxx - cyy) * (cxx - cyy) + cxy * cxy);
    const double l1 = half + d, l2 = half - d;
    if (l2 <= 0) return;
    const double fill = b.n / (4 * std::numbers::pi * std::sqrt(l1 * l2));
    if (fill < kMinFill || fill > kMaxFill || std::sqrt(l1 / l2) > kMaxAxisRatio) return;
    if (static_cast<int>(m_out.size()) >= m_limit) {
      m_overflow = true;
      return;
    }
    m_out.push_back({mx, my, std::sqrt(b.n / std::numbers::pi), 2 * std::sqrt(l1), 2 * std::sqrt(l2), b.dark});
  }

  int m_width, m_height, m_limit;
  std::vector<GridCandidate>& m_out;
  std::vector<Blob> m_pool;
  std::vector<int> m_free;
  std::vector<Run> m_prev, m_cur;
  std::vector<int> m_garbage;
  bool m_overflow = false;
};

}  // namespace

bool FindGridCandidates(const VisImage& image, int limit, std::vector<GridCandidate>& out) {
  const int w = image.ImageWidth(), h = image.ImageHeight();
  const int bpp = image.ImageBitCount();
  if (w <= 0 || h <= 0 || (bpp != 8 && bpp != 24) || image.ImageBits() == nullptr) return true;
  GreyRows rows(image);
  const ThresholdMap map = BuildThresholds(image, rows);
  if (map.cellsX == 0 || map.cellsY == 0) return true;
  if (std::find(map.valid.begin(), map.valid.end(), 1) == map.valid.end()) return true;

  BlobLabeller labeller(w, h, limit, out);
  std::vector<std::uint8_t> threshold(static_cast<std::size_t>(w)), valid(static_cast<std::size_t>(w));
  std::vector<std::uint8_t> cls(static_cast<std::size_t>(w));
  int cellRow = -1;
  for (int y = 0; y < h; ++y) {
    const int cy = std::min(y / kCell, map.cellsY - 1);
    if (cy != cellRow) {
      cellRow = cy;
      const std::size_t base = static_cast<std::size_t>(cy) * map.cellsX;
      for (int x = 0; x < w; ++x) {
        const std::size_t c = base + static_cast<std::size_t>(std::min(x / kCell, map.cellsX - 1));
        threshold[static_cast<std::size_t>(x)] = map.threshold[c];
        valid[static_cast<std::size_t>(x)] = map.valid[c];
      }
    }
    const BYTE* row = rows.Row(y);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(x);
      const std::uint8_t side = row[i] < threshold[i] ? kDark : kLight;
      cls[i] = valid[i] ? side : kNone;
    }
    labeller.AddRow(cls.data(), y);
  }
  labeller.Close();
  return !labeller.Overflowed();
}

}  // namespace mensura::vision::detail
