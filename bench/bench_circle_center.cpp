// Accuracy and speed of circle_center_extrt on rendered calibration circles,
// against OpenCV pipelines on the same regions in the same run.
//
// Two renderers supply the circles. The main table uses the area renderer
// (exact disc/pixel areas, then a discrete Gaussian blur, lighting, noise and
// 8-bit rounding), which shares no model with the fit; it is printed by cell
// of (blur, radius band, noise), each cell holding circles of random radius
// in the band, contrast 40 .. 200, polarity, lighting and sub-pixel centre,
// with the Cramer-Rao bound of that renderer's image model. Its noise-free
// cells are then rendered once more in the renderer's lens mode, with the
// scene blurred before the pixels integrate it, as a camera does: blurring
// the pixels instead differs from a camera by several per cent of the
// contrast near the edge below a blur of 1 px, so the noise-free goal is
// judged on the lens (at blur 0 the two are the same image). The noise-2
// cells' errors are then split into what the same circles' noise-free
// images leave (the edge model's bias against the image's) and the spread
// the noise adds. A last table uses the blurred-disc renderer of the unit
// tests on fixed conditions.
//
// Time per region is measured per radius band on a mix of all cells of the
// band, ours against Otsu + contour + fitEllipse, alternating, and reported
// as the median of the repetitions.
#include <benchmark/benchmark.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "area_disc.h"
#include "circle_search.h"
#include "run_times.h"
#include "synthetic_circle.h"

#ifdef MENSURA_HAVE_OPENCV
// OpenCV 4.6's headers mix enumeration types, which C++20 deprecates.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/imgproc.hpp>
#ifdef MENSURA_HAVE_OPENCV_FEATURES2D
#include <opencv2/features2d.hpp>
#endif
#pragma GCC diagnostic pop
#endif

namespace {

struct Region {
  std::unique_ptr<VisImage> image;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  double cx = 0, cy = 0;
  bool dark = false;
};

Region MakeRegion(std::vector<std::uint8_t> pixels, int w, int h, double cx, double cy, bool dark) {
  Region r;
  r.pixels = std::move(pixels);
  r.width = w;
  r.height = h;
  r.image = std::make_unique<VisImage>();
  r.image->SetGrayData(r.pixels.data(), h, w);
  r.cx = cx;
  r.cy = cy;
  r.dark = dark;
  return r;
}

bool Ours(const Region& r, double& x, double& y) {
  const int filter = mensura::vision::kCircleFilterRadius;
  float cx = 0, cy = 0, rad = 0;
  if (!circle_center_extrt(r.image.get(), 0, 0, r.width, r.height, &filter, &cx, &cy, &rad)) return false;
  x = cx;
  y = cy;
  return true;
}

// The same search, also telling the lighting test's weight of the fit with
// the slopes free (0: the evenly lit fit, 1: the lit one); the centre
// rounded to float as circle_center_extrt returns it.
bool OursLit(const Region& r, double& x, double& y, double& lit) {
  const int filter = mensura::vision::kCircleFilterRadius;
  mensura::vision::detail::CircleFit fit;
  if (!mensura::vision::detail::FindCircle(r.image.get(), 0, 0, r.width, r.height, &filter, fit)) return false;
  x = static_cast<float>(fit.cx);
  y = static_cast<float>(fit.cy);
  lit = fit.lighting;
  return true;
}

#ifdef MENSURA_HAVE_OPENCV
// Otsu threshold, the largest outer contour clear of the border, and either
// its ellipse fit, the centroid of the thresholded blob, or the ellipse fit
// after a 5 x 5 Gaussian smoothing; or the multi-threshold blob detector
// (SimpleBlobDetector: thresholds 50 .. 220 in steps of 10, the blob's
// centre averaged over the thresholds that find it), its largest blob.
enum class CvMethod { Ellipse, Moments, BlurEllipse, BlobDetector };

#ifdef MENSURA_HAVE_OPENCV_FEATURES2D
bool BlobDetector(const Region& r, double& x, double& y) {
  // Blobs of the disc's polarity from 10 pixels to half the region: at
  // thresholds beyond the ground's level the whole region is one blob.
  cv::SimpleBlobDetector::Params p;
  p.blobColor = r.dark ? 0 : 255;
  p.minArea = 10;
  p.maxArea = 0.5f * static_cast<float>(r.width * r.height);
  const cv::Ptr<cv::SimpleBlobDetector> d = cv::SimpleBlobDetector::create(p);
  const cv::Mat src(r.height, r.width, CV_8U, const_cast<std::uint8_t*>(r.pixels.data()));
  std::vector<cv::KeyPoint> keys;
  d->detect(src, keys);
  if (keys.empty()) return false;
  const cv::KeyPoint* best = &keys[0];
  for (const cv::KeyPoint& k : keys) {
    if (k.size > best->size) best = &k;
  }
  x = best->pt.x;
  y = best->pt.y;
  return true;
}
#endif

bool OpenCv(const Region& r, CvMethod method, double& x, double& y) {
#ifdef MENSURA_HAVE_OPENCV_FEATURES2D
  if (method == CvMethod::BlobDetector) return BlobDetector(r, x, y);
#else
  if (method == CvMethod::BlobDetector) return false;
#endif
  const cv::Mat src(r.height, r.width, CV_8U, const_cast<std::uint8_t*>(r.pixels.data()));
  cv::Mat smooth, bin;
  if (method == CvMethod::BlurEllipse) {
    cv::GaussianBlur(src, smooth, cv::Size(5, 5), 0);
  } else {
    smooth = src;
  }
  cv::threshold(smooth, bin, 0, 255, (r.dark ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY) | cv::THRESH_OTSU);
  if (method == CvMethod::Moments) {
    const cv::Moments m = cv::moments(bin, true);
    if (m.m00 <= 0) return false;
    x = m.m10 / m.m00;
    y = m.m01 / m.m00;
    return true;
  }
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(bin, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  const std::vector<cv::Point>* best = nullptr;
  for (const auto& c : contours) {
    const cv::Rect b = cv::boundingRect(c);
    if (b.x == 0 || b.y == 0 || b.x + b.width == src.cols || b.y + b.height == src.rows || c.size() < 5) continue;
    if (best == nullptr || c.size() > best->size()) best = &c;
  }
  if (best == nullptr) return false;
  const cv::RotatedRect e = cv::fitEllipse(*best);
  x = e.center.x;
  y = e.center.y;
  return true;
}
#ifdef MENSURA_HAVE_OPENCV_FEATURES2D
constexpr CvMethod kCvMethods[] = {CvMethod::Ellipse, CvMethod::Moments, CvMethod::BlurEllipse, CvMethod::BlobDetector};
#else
constexpr CvMethod kCvMethods[] = {CvMethod::Ellipse, CvMethod::Moments, CvMethod::BlurEllipse};
#endif
constexpr int kCvCount = static_cast<int>(std::size(kCvMethods));
constexpr int kCvCountOrZero = kCvCount;
#else
constexpr int kCvCountOrZero = 0;
#endif

struct Accuracy {
  double rms = 0;
  int found = 0;
};

template <class Method>
Accuracy Measure(const std::vector<Region>& regions, Method method) {
  Accuracy a;
  double sum = 0;
  for (const Region& r : regions) {
    double x, y;
    if (!method(r, x, y)) continue;
    ++a.found;
    sum += (x - r.cx) * (x - r.cx) + (y - r.cy) * (y - r.cy);
  }
  a.rms = a.found ? std::sqrt(sum / a.found) : NAN;
  return a;
}

// ---------------------------------------------------------------------------
// Cells of the area renderer

constexpr double kBlurs[] = {0, 0.3, 0.5, 0.7, 1.0, 1.5, 2.5};
struct Band {
  const char* name;
  double lo, hi;
};
constexpr Band kBands[] = {{"R4-8", 4, 8}, {"R8-16", 8, 16}, {"R16-32", 16, 32}, {"R32-60", 32, 60}};
constexpr double kNoises[] = {0, 2, 5, 10};
// Circles per cell and the first seed of the table; --table_circles=N and
// --table_seed=S change them. The RMS of a cell is good to about
// 1 / sqrt(2 N): +-3.2 % at 480 circles, where at 120 (+-6.5 %) a cell at
// the bound may read 1.2 times it by chance. --table_threads=N sets the
// threads that measure the table (default: one per processor).
int kCellCircles = 480;
std::uint64_t kTableSeed = 1;
int kTableThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
// --table_blurs=0.5,0.7 and --table_bands=R4-8,R8-16 measure only those
// cells of the table (empty: all); a cell's circles and noise are the same
// as in the whole table, so that a subset reproduces its rows.
std::vector<double> kTableBlurs;
std::vector<std::string> kTableBands;

struct Cell {
  double blur = 0;
  int band = 0;
  bool uneven = false;  // lighting falls off by 10 % from the middle to the region's edge
  double noise = 0;
};

// A tight region about the disc: each side's margin between the sharp
// disc's edge and the region's border drawn uniformly between 0.3 and 1.0
// radius (so that under blur the border often cuts the blurred edge), the
// centre's sub-pixel position following from the margins, radius and
// contrast uniform in their ranges, either polarity, and with `uneven`
// lighting that falls off by 10 % from the middle to the region's edge in a
// random direction.
mensura::test::areadisc::Scene DrawScene(double blur, int bandIndex, bool uneven, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const Band& band = kBands[bandIndex];
  mensura::test::areadisc::Scene sc;
  sc.radius = band.lo + (band.hi - band.lo) * unit(rng);
  mensura::test::areadisc::FitTightRegion(sc, [&] { return sc.radius * (0.3 + 0.7 * unit(rng)); });
  const double contrast = 40 + 160 * unit(rng);
  const bool dark = unit(rng) < 0.5;
  const double mid = 118;
  sc.ground = dark ? mid + contrast / 2 : mid - contrast / 2;
  sc.disc = dark ? mid - contrast / 2 : mid + contrast / 2;
  const double phi = 2 * std::numbers::pi * unit(rng);
  if (uneven) {
    const double slope = 0.2 / std::max(sc.width, sc.height);
    sc.shadeX = slope * std::cos(phi);
    sc.shadeY = slope * std::sin(phi);
  }
  sc.blur = blur;
  return sc;
}

// The least margin between the sharp disc's edge and the region's border.
double LeastMargin(const mensura::test::areadisc::Scene& sc) {
  return std::min({sc.cx + 0.5 - sc.radius, sc.cy + 0.5 - sc.radius, sc.width - 0.5 - sc.cx - sc.radius,
                   sc.height - 0.5 - sc.cy - sc.radius});
}

// The scenes of a (blur, band, lighting) group; its cells differ in the
// noise alone.
std::vector<mensura::test::areadisc::Scene> DrawScenes(double blur, int band, bool uneven, int count,
                                                       std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<mensura::test::areadisc::Scene> scenes;
  for (int i = 0; i < count; ++i) scenes.push_back(DrawScene(blur, band, uneven, rng));
  return scenes;
}

std::vector<Region> RenderScenes(std::vector<mensura::test::areadisc::Scene> scenes, double noise, std::uint64_t seed,
                                 bool lens = false) {
  std::mt19937_64 rng(seed);
  std::vector<Region> regions;
  for (mensura::test::areadisc::Scene& sc : scenes) {
    sc.noise = noise;
    sc.lens = lens;
    regions.push_back(
        MakeRegion(mensura::test::areadisc::Render(sc, rng), sc.width, sc.height, sc.cx, sc.cy, sc.ground > sc.disc));
  }
  return regions;
}

// Square bound of each scene's centre at unit noise variance: the bound
// scales with the noise's standard deviation, so that one computation serves
// every noise level of the same circles. Evenly lit scenes get the bound of
// an estimator that knows the lighting to be even, unevenly lit ones the
// bound with the two slopes unknown.
std::vector<double> UnitVarianceBounds2(const std::vector<mensura::test::areadisc::Scene>& scenes) {
  std::vector<double> b;
  for (mensura::test::areadisc::Scene sc : scenes) {
    const bool uneven = sc.shadeX != 0 || sc.shadeY != 0;
    sc.noise = 1;
    b.push_back(std::pow(mensura::test::areadisc::CentreBound(sc, uneven), 2) / (1 + 1.0 / 12.0));
  }
  return b;
}

constexpr bool kLightings[] = {false, true};

std::vector<Cell> AllCells() {
  std::vector<Cell> cells;
  for (double blur : kBlurs) {
    for (int b = 0; b < static_cast<int>(std::size(kBands)); ++b) {
      for (bool uneven : kLightings) {
        for (double noise : kNoises) cells.push_back({blur, b, uneven, noise});
      }
    }
  }
  return cells;
}

// Whether the cell is in the subset the command line asks for.
bool Selected(const Cell& cell) {
  const bool blur = kTableBlurs.empty() || std::any_of(kTableBlurs.begin(), kTableBlurs.end(),
                                                       [&](double b) { return std::abs(b - cell.blur) < 1e-9; });
  const bool band = kTableBands.empty() ||
                    std::find(kTableBands.begin(), kTableBands.end(), kBands[cell.band].name) != kTableBands.end();
  return blur && band;
}

// ---------------------------------------------------------------------------
// Fixed conditions of the blurred-disc renderer

constexpr int kSide = 100;
constexpr int kCircles = 300;

struct Condition {
  const char* name;
  double radius, blur, noise, contrast;
  bool dark;
  bool uneven;  // lighting falls off by about 20 % across the region
};

// clang-format off
const Condition kConditions[] = {
  {"R20 s1.0 A200 dark",          20, 1.0,  0, 200, true,  false},
  {"R20 s1.0 A200 dark",          20, 1.0,  5, 200, true,  false},
  {"R6 s0.7 A160 light",           6, 0.7,  0, 160, false, false},
  {"R6 s0.7 A160 light",           6, 0.7,  5, 160, false, false},
  {"R6 s1.5 A200 dark",            6, 1.5,  0, 200, true,  false},
  {"R6 s1.5 A200 dark",            6, 1.5, 10, 200, true,  false},
  {"R12 s0.7 A180 light uneven",  12, 0.7,  0, 180, false, true},
  {"R12 s0.7 A180 light uneven",  12, 0.7,  5, 180, false, true},
  {"R40 s0.7 A200 light",         40, 0.7,  0, 200, false, false},
  {"R40 s0.7 A200 light",         40, 0.7, 10, 200, false, false},
  {"R40 s1.5 A160 dark uneven",   40, 1.5,  0, 160, true,  true},
  {"R40 s1.5 A160 dark uneven",   40, 1.5, 10, 160, true,  true},
};
// clang-format on

std::vector<Region> RenderCondition(const Condition& c, int count, std::uint64_t seed) {
  const mensura::test::synthetic::DiscProfile profile(c.radius, c.blur);
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> offset(-3.0, 3.0);
  std::uniform_real_distribution<double> angle(0.0, 2 * std::numbers::pi);
  std::vector<Region> regions;
  regions.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    mensura::test::synthetic::Scene sc;
    sc.width = sc.height = kSide;
    sc.cx = 0.5 * (kSide - 1) + offset(rng);
    sc.cy = 0.5 * (kSide - 1) + offset(rng);
    const double mid = c.uneven ? 118 : 128;
    sc.ground = c.dark ? mid + c.contrast / 2 : mid - c.contrast / 2;
    sc.disc = c.dark ? mid - c.contrast / 2 : mid + c.contrast / 2;
    if (c.uneven) {
      const double phi = angle(rng);
      sc.shadeX = 0.0014 * std::cos(phi);  // about +-10 % at the region's edges
      sc.shadeY = 0.0014 * std::sin(phi);
    }
    sc.noise = c.noise;
    regions.push_back(
        MakeRegion(mensura::test::synthetic::Render(sc, profile, rng), kSide, kSide, sc.cx, sc.cy, c.dark));
  }
  return regions;
}

// ---------------------------------------------------------------------------
// Timing

constexpr int kTimedPerCell = 3;
// Short alternating runs: on a shared machine the load drifts within
// seconds, and many short pairs give a steadier median than a few long ones.
constexpr int kRepetitions = 15;
constexpr double kRunSeconds = 0.2;

// Regions for the timed benchmarks of a radius band: a few of every cell of
// the band, rendered once.
const std::vector<Region>& TimedRegions(int band) {
  static std::map<int, std::vector<Region>> cache;
  auto it = cache.find(band);
  if (it == cache.end()) {
    std::vector<Region> regions;
    std::uint64_t seed = 7000 + 100 * static_cast<std::uint64_t>(band);
    for (const Cell& cell : AllCells()) {
      if (cell.band != band) continue;
      for (Region& r :
           RenderScenes(DrawScenes(cell.blur, band, cell.uneven, kTimedPerCell, seed), cell.noise, seed + 1)) {
        regions.push_back(std::move(r));
      }
      seed += 2;
    }
    std::shuffle(regions.begin(), regions.end(), std::mt19937_64(band));
    it = cache.emplace(band, std::move(regions)).first;
  }
  return it->second;
}

template <class Method>
void TimeRegions(benchmark::State& state, int band, Method method) {
  const auto& regions = TimedRegions(band);
  size_t i = 0;
  for (auto _ : state) {
    double x, y;
    benchmark::DoNotOptimize(method(regions[i], x, y));
    i = (i + 1) % regions.size();
  }
}

void BM_CircleCenterExtrt(benchmark::State& state, int band) { TimeRegions(state, band, Ours); }

#ifdef MENSURA_HAVE_OPENCV
void BM_OpenCvThresholdContourEllipse(benchmark::State& state, int band) {
  TimeRegions(state, band, [](const Region& r, double& x, double& y) { return OpenCv(r, CvMethod::Ellipse, x, y); });
}
#endif

// Ours and OpenCV alternate band by band and repetition by repetition, so
// that a change in the machine's load touches both alike.
void RegisterBenchmarks() {
  for (int rep = 0; rep < kRepetitions; ++rep) {
    for (int b = 0; b < static_cast<int>(std::size(kBands)); ++b) {
      benchmark::RegisterBenchmark(("BM_CircleCenterExtrt/" + std::string(kBands[b].name)).c_str(),
                                   BM_CircleCenterExtrt, b)
          ->MinTime(kRunSeconds);
#ifdef MENSURA_HAVE_OPENCV
      benchmark::RegisterBenchmark(("BM_OpenCvThresholdContourEllipse/" + std::string(kBands[b].name)).c_str(),
                                   BM_OpenCvThresholdContourEllipse, b)
          ->MinTime(kRunSeconds);
#endif
    }
  }
}

// ---------------------------------------------------------------------------
// Tables

// Targets: below kNoiseFreeGoal px without noise; from noise 2 up at most
// kBoundGoal times the bound and below every OpenCV pipeline; every circle
// found.
constexpr double kNoiseFreeGoal = 0.003;
constexpr double kBoundGoal = 1.1;

// A noise-free cell of the lens renderer: the same circles, the scene
// blurred before the pixels integrate it.
struct LensRow {
  Cell cell;
  Accuracy ours, pixels;  // on the lens's circles, and on the blurred pixels'
  double bound = 0;
};

void PrintLensTable(const std::vector<LensRow>& rows) {
  std::printf(
      "\nLens renderer, noise-free: the same circles, the scene blurred before the pixels integrate it (as a camera "
      "does)\n");
  std::printf("%5s %-7s %-6s %8s %8s %6s %5s | %8s | %s\n", "blur", "band", "light", "lens", "bound", "ratio", "found",
              "pixels", "goal");
  int met = 0;
  double worst = 0;
  for (const LensRow& r : rows) {
    const bool ok = r.ours.found == kCellCircles && r.ours.rms < kNoiseFreeGoal;
    met += ok;
    worst = std::max(worst, r.ours.rms);
    // Where the rounding's own bound lies above the goal, no estimator that
    // takes the rounding for noise can meet it.
    const char* verdict = ok ? "met" : r.bound >= kNoiseFreeGoal ? "MISSED (the bound is above the goal)" : "MISSED";
    std::printf("%5.1f %-7s %-6s %8.5f %8.5f %6.2f %5d | %8.5f | %s\n", r.cell.blur, kBands[r.cell.band].name,
                r.cell.uneven ? "uneven" : "even", r.ours.rms, r.bound, r.ours.rms / r.bound, r.ours.found,
                r.pixels.rms, verdict);
  }
  std::printf(
      "cells under %.3f px: %d of %zu; worst %.5f px. lens: RMS on the lens's circles; pixels: on the same circles "
      "with the pixels blurred (the table above);\n"
      "bound: the 8-bit rounding's, for the circles with the pixels blurred. At blur 0 the two renderers are one.\n",
      kNoiseFreeGoal, met, rows.size(), worst);
}

// One circle's outcome, for the summaries across cells.
struct Outcome {
  bool dark = false, uneven = false;
  bool cut = false;  // the region's border lies within 3 blur sigma of the sharp edge
  double noise = 0;
  double bound2 = 0;  // square bound at this noise
  bool found = false;
  double lit = 0;  // the lighting test's weight of the lit fit
  double err2 = 0;
  bool cvFound[4] = {};
  double cvErr2[4] = {};
  double ex = 0, ey = 0;  // our centre's error
};

// The measured results of one cell.
struct CellRow {
  Cell cell;
  double bound = 0;
  Accuracy ours;
  Accuracy cv[4];
  std::vector<Outcome> outcomes;
};

// The cells of one (blur, band, lighting) group, which share their circles
// and differ in the noise alone, and with blur its noise-free cell on the
// lens. Seeds go by the group's place in the table, so that the results do
// not depend on which thread measures it.
void MeasureGroup(int group, std::vector<CellRow>& rows, std::vector<LensRow>& lensRows) {
  constexpr int kGroupCells = static_cast<int>(std::size(kNoises));
  const std::vector<Cell> cells = AllCells();
  const std::uint64_t seed = kTableSeed + static_cast<std::uint64_t>(group) * (kGroupCells + 1);
  const Cell& first = cells[static_cast<std::size_t>(group) * kGroupCells];
  const auto scenes = DrawScenes(first.blur, first.band, first.uneven, kCellCircles, seed);
  const std::vector<double> unitBounds2 = UnitVarianceBounds2(scenes);
  double meanUnitBound2 = 0;
  for (double b2 : unitBounds2) meanUnitBound2 += b2 / static_cast<double>(unitBounds2.size());
  for (int k = 0; k < kGroupCells; ++k) {
    CellRow& row = rows[static_cast<std::size_t>(group) * kGroupCells + k];
    row.cell = cells[static_cast<std::size_t>(group) * kGroupCells + k];
    const std::vector<Region> regions = RenderScenes(scenes, row.cell.noise, seed + 1 + k);
    // Without noise the rounding to 8 bits is left, which no estimator undoes.
    const double variance = row.cell.noise * row.cell.noise + 1.0 / 12.0;
    row.bound = std::sqrt(meanUnitBound2 * variance);
    row.outcomes.resize(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
      const Region& r = regions[i];
      Outcome& o = row.outcomes[i];
      o.dark = r.dark;
      o.uneven = row.cell.uneven;
      o.cut = LeastMargin(scenes[i]) < 3 * scenes[i].blur;
      o.noise = row.cell.noise;
      o.bound2 = unitBounds2[i] * variance;
      double x, y;
      o.found = OursLit(r, x, y, o.lit);
      if (o.found) o.err2 = (x - r.cx) * (x - r.cx) + (y - r.cy) * (y - r.cy);
      o.ex = o.found ? x - r.cx : 0;
      o.ey = o.found ? y - r.cy : 0;
#ifdef MENSURA_HAVE_OPENCV
      for (int m = 0; m < kCvCount; ++m) {
        o.cvFound[m] = OpenCv(r, kCvMethods[m], x, y);
        if (o.cvFound[m]) o.cvErr2[m] = (x - r.cx) * (x - r.cx) + (y - r.cy) * (y - r.cy);
      }
#endif
    }
    double sum = 0;
    for (const Outcome& o : row.outcomes) {
      row.ours.found += o.found;
      sum += o.found ? o.err2 : 0;
    }
    row.ours.rms = row.ours.found ? std::sqrt(sum / row.ours.found) : NAN;
#ifdef MENSURA_HAVE_OPENCV
    for (int m = 0; m < kCvCount; ++m) {
      sum = 0;
      for (const Outcome& o : row.outcomes) {
        row.cv[m].found += o.cvFound[m];
        sum += o.cvFound[m] ? o.cvErr2[m] : 0;
      }
      row.cv[m].rms = row.cv[m].found ? std::sqrt(sum / row.cv[m].found) : NAN;
    }
#endif
    if (k == 0 && row.cell.blur > 0) {
      LensRow& lens = lensRows[static_cast<std::size_t>(group)];
      lens.cell = row.cell;
      lens.ours = Measure(RenderScenes(scenes, 0, seed + 2, true), Ours);
      lens.pixels = row.ours;
      lens.bound = row.bound;
    }
  }
}

// RMS error over the bound's RMS of the circles that `take` selects, ours
// and each OpenCV pipeline's RMS over the same circles, and how many of them
// were found.
template <class Take>
void PrintSummaryRow(const char* name, const std::vector<CellRow>& rows, Take take) {
  double err2 = 0, bound2 = 0, cv2[4] = {};
  int n = 0, found = 0, cvFound[4] = {};
  for (const CellRow& row : rows) {
    for (const Outcome& o : row.outcomes) {
      if (!take(o)) continue;
      ++n;
      if (o.found) {
        ++found;
        err2 += o.err2;
        bound2 += o.bound2;
      }
      for (int m = 0; m < kCvCountOrZero; ++m) {
        cvFound[m] += o.cvFound[m];
        cv2[m] += o.cvFound[m] ? o.cvErr2[m] : 0;
      }
    }
  }
  if (n == 0) return;
  std::printf("%-34s %6d %6d %8.5f %8.5f %6.2f |", name, n, found, std::sqrt(err2 / found), std::sqrt(bound2 / found),
              std::sqrt(err2 / bound2));
  for (int m = 0; m < kCvCountOrZero; ++m) std::printf(" %8.5f", cvFound[m] ? std::sqrt(cv2[m] / cvFound[m]) : NAN);
  std::printf("\n");
}

void PrintSummaries(const std::vector<CellRow>& rows) {
  std::printf("\nSummaries over every cell, from noise 2 up: RMS error against the RMS of each circle's own bound\n");
  std::printf("%-34s %6s %6s %8s %8s %6s | %8s %8s %8s %8s\n", "group", "circles", "found", "ours", "bound", "ratio",
              "cvEllip", "cvMoment", "cvBlurEl", "cvBlobDt");
  for (double noise : {2.0, 5.0, 10.0}) {
    for (bool dark : {true, false}) {
      char name[64];
      std::snprintf(name, sizeof name, "noise %2.0f, %s discs", noise, dark ? "dark" : "light");
      PrintSummaryRow(name, rows, [&](const Outcome& o) { return o.noise == noise && o.dark == dark; });
    }
  }
  for (double noise : {2.0, 5.0, 10.0}) {
    for (bool uneven : kLightings) {
      char name[64];
      std::snprintf(name, sizeof name, "noise %2.0f, %s lighting", noise, uneven ? "uneven" : "even");
      PrintSummaryRow(name, rows, [&](const Outcome& o) { return o.noise == noise && o.uneven == uneven; });
    }
  }
  for (bool dark : {true, false}) {
    char name[64];
    std::snprintf(name, sizeof name, "edge cut (< 3 blur), %s, noise 2-10", dark ? "dark" : "light");
    PrintSummaryRow(name, rows, [&](const Outcome& o) { return o.noise > 0 && o.cut && o.dark == dark; });
  }
  std::printf("bound: each circle's own, even lighting known as even, uneven with the two slopes unknown.\n");

  std::printf(
      "\nLighting test: of the circles found, evenly lit ones whose centre took the lit fit (false alarms) wholly\n"
      "or in part, and unevenly lit ones (a 10 %% fall-off) whose centre took the evenly lit fit (misses) wholly or\n"
      "in part; mean: the mean weight of the lit fit\n");
  std::printf("%5s %8s | %8s %8s %8s | %8s %8s %8s %8s\n", "noise", "even", "alarms", "in part", "mean", "uneven",
              "misses", "in part", "mean");
  for (double noise : kNoises) {
    int even = 0, alarms = 0, evenPart = 0, uneven = 0, misses = 0, unevenPart = 0;
    double evenWeight = 0, unevenWeight = 0;
    for (const CellRow& row : rows) {
      for (const Outcome& o : row.outcomes) {
        if (o.noise != noise || !o.found) continue;
        const bool part = o.lit > 0 && o.lit < 1;
        if (o.uneven) {
          ++uneven;
          misses += o.lit == 0;
          unevenPart += part;
          unevenWeight += o.lit;
        } else {
          ++even;
          alarms += o.lit == 1;
          evenPart += part;
          evenWeight += o.lit;
        }
      }
    }
    std::printf("%5.0f %8d | %8d %8d %8.4f | %8d %8d %8d %8.4f\n", noise, even, alarms, evenPart,
                even ? evenWeight / even : NAN, uneven, misses, unevenPart, uneven ? unevenWeight / uneven : NAN);
  }
}

// The error of each circle at noise 2 split into the error its noise-free
// image leaves (the same circle, the same rounding: a bias of the circle's
// edge model against the image's) and the spread about that centre which
// the noise adds, each against the bound, over the circles found in both
// cells. An estimator that knows the image's model has a bias near the
// rounding's bound and a spread near 1.
void PrintBiasAndSpread(const std::vector<CellRow>& rows) {
  std::printf(
      "\nNoise 2: the error split into the noise-free image's error (bias) and the spread about it, over the bound\n");
  std::printf("%5s %-7s %-6s %6s %6s %6s\n", "blur", "band", "light", "ratio", "bias", "spread");
  constexpr std::size_t kGroupCells = std::size(kNoises);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CellRow& row = rows[i];
    const CellRow& noiseFree = rows[i - i % kGroupCells];
    if (row.outcomes.empty() || row.cell.noise != 2 || noiseFree.cell.noise != 0) continue;
    double err2 = 0, bias2 = 0, spread2 = 0, bound2 = 0;
    for (std::size_t k = 0; k < row.outcomes.size() && k < noiseFree.outcomes.size(); ++k) {
      const Outcome &o = row.outcomes[k], &o0 = noiseFree.outcomes[k];
      if (!o.found || !o0.found) continue;
      err2 += o.err2;
      bias2 += o0.err2;
      spread2 += (o.ex - o0.ex) * (o.ex - o0.ex) + (o.ey - o0.ey) * (o.ey - o0.ey);
      bound2 += o.bound2;
    }
    if (bound2 <= 0) continue;
    std::printf("%5.1f %-7s %-6s %6.2f %6.2f %6.2f\n", row.cell.blur, kBands[row.cell.band].name,
                row.cell.uneven ? "uneven" : "even", std::sqrt(err2 / bound2), std::sqrt(bias2 / bound2),
                std::sqrt(spread2 / bound2));
  }
  std::printf(
      "ratio: RMS error over the bound's RMS; bias: the noise-free cell's RMS error over it; spread: the RMS\n"
      "of each centre less the same circle's noise-free centre over it (ratio^2 is about bias^2 + spread^2).\n");
}

void PrintCellTable() {
  // The groups are measured side by side, one thread each at a time: a table
  // of hundreds of circles per cell then takes about as long as one of a
  // hundred did on one thread.
  const int groups = static_cast<int>(std::size(kBlurs) * std::size(kBands) * std::size(kLightings));
  std::vector<CellRow> rows(AllCells().size());
  std::vector<LensRow> lensRows(static_cast<std::size_t>(groups));
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  const int threads = std::clamp(kTableThreads, 1, groups);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int g = next++; g < groups; g = next++) {
        if (Selected(AllCells()[static_cast<std::size_t>(g) * std::size(kNoises)])) MeasureGroup(g, rows, lensRows);
      }
    });
  }
  for (std::thread& w : workers) w.join();

  std::printf(
      "\nArea renderer: %d circles per cell in tight regions, 2-D RMS centre error in px, and its bound over the same "
      "circles\n",
      kCellCircles);
  std::printf("%5s %-7s %-6s %3s %8s %8s %6s %5s | %8s %8s %8s %8s %15s | %s\n", "blur", "band", "light", "sn", "ours",
              "bound", "ratio", "found", "cvEllip", "cvMoment", "cvBlurEl", "cvBlobDt", "found e/m/b/d", "goal");
  int cellsMet = 0, cellCount = 0;
  double worstNoiseFree = 0, worstRatio = 0;
  for (const CellRow& row : rows) {
    if (row.outcomes.empty()) continue;  // not in the subset measured
    const Cell& cell = row.cell;
    const Accuracy& ours = row.ours;
    char ratio[16] = "-";
    if (row.bound > 0) std::snprintf(ratio, sizeof ratio, "%.2f", ours.rms / row.bound);
    bool met = ours.found == kCellCircles;
    if (cell.noise == 0) {
      met = met && ours.rms < kNoiseFreeGoal;
      worstNoiseFree = std::max(worstNoiseFree, ours.rms);
    } else {
      met = met && ours.rms <= kBoundGoal * row.bound;
      worstRatio = std::max(worstRatio, ours.rms / row.bound);
    }
    std::printf("%5.1f %-7s %-6s %3.0f %8.5f %8.5f %6s %5d |", cell.blur, kBands[cell.band].name,
                cell.uneven ? "uneven" : "even", cell.noise, ours.rms, row.bound, ratio, ours.found);
#ifdef MENSURA_HAVE_OPENCV
    for (int m = 0; m < kCvCount; ++m) {
      if (cell.noise > 0 && !(ours.rms < row.cv[m].rms)) met = false;
    }
    std::printf(" %8.5f %8.5f %8.5f %8.5f %3d/%3d/%3d/%3d |", row.cv[0].rms, row.cv[1].rms, row.cv[2].rms,
                row.cv[3].rms, row.cv[0].found, row.cv[1].found, row.cv[2].found, row.cv[3].found);
#else
    std::printf(" (OpenCV not found) |");
#endif
    const bool boundAbove = cell.noise == 0 && ours.found == kCellCircles && row.bound >= kNoiseFreeGoal;
    std::printf(" %s\n", met ? "met" : boundAbove ? "MISSED (the bound is above the goal)" : "MISSED");
    cellsMet += met;
    ++cellCount;
  }
  std::printf(
      "goal: < %.3f px without noise (here with the pixels blurred; the lens table below is the camera's); from sn 2 "
      "up\n"
      "<= %.1f x bound and below every OpenCV pipeline; all found.\n"
      "cells meeting it: %d of %d; worst noise-free RMS %.5f px; worst ratio to the bound %.2f\n"
      "bound: Cramer-Rao for the renderer's model, noise variance sn^2 + 1/12 (the rounding; at sn 0 that alone);\n"
      "evenly lit cells: lighting known to be even; unevenly lit: the two slopes unknown.\n"
      "cvEllip: Otsu + contour + fitEllipse; cvMoment: Otsu + blob centroid; cvBlurEl: 5x5 Gaussian first;\n"
      "cvBlobDt: SimpleBlobDetector (multi-threshold), its largest blob.\n",
      kNoiseFreeGoal, kBoundGoal, cellsMet, cellCount, worstNoiseFree, worstRatio);
  PrintSummaries(rows);
  std::erase_if(lensRows, [](const LensRow& r) { return r.cell.blur == 0; });  // also the cells not measured
  PrintLensTable(lensRows);
  PrintBiasAndSpread(rows);
}

// Regions of noise alone, drawn as the table's regions are (every blur,
// radius band and lighting, noise 2, 5 and 10) with the disc's level that
// of the ground: a circle found in one is a false circle.
// --noise_regions=N sets how many (default 120 000); --table_seed=S draws
// other regions for each S.
int kNoiseRegions = 120000;

void PrintNoiseAlone() {
  if (kNoiseRegions == 0) return;
  constexpr int kGroups = static_cast<int>(std::size(kBlurs) * std::size(kBands) * std::size(kLightings));
  constexpr double kRegionNoises[] = {2, 5, 10};
  constexpr int kKinds = kGroups * static_cast<int>(std::size(kRegionNoises));
  std::atomic<int> next{0}, found{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < std::clamp(kTableThreads, 1, kKinds); ++t) {
    workers.emplace_back([&] {
      for (int k = next++; k < kKinds; k = next++) {
        const int group = k % kGroups;
        const double noise = kRegionNoises[k / kGroups];
        const int count = kNoiseRegions / kKinds + (k < kNoiseRegions % kKinds ? 1 : 0);
        const double blur = kBlurs[group / (std::size(kBands) * std::size(kLightings))];
        const int band = (group / static_cast<int>(std::size(kLightings))) % static_cast<int>(std::size(kBands));
        const bool uneven = kLightings[group % std::size(kLightings)];
        const std::uint64_t kind = static_cast<std::uint64_t>(k) + 1000 * (kTableSeed - 1);
        auto scenes = DrawScenes(blur, band, uneven, count, 900000 + kind);
        for (auto& sc : scenes) sc.disc = sc.ground;
        for (const Region& r : RenderScenes(std::move(scenes), noise, 950000 + kind)) {
          double x, y;
          found += Ours(r, x, y);
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  std::printf(
      "\nNoise alone: %d regions drawn as the table's (every blur, band and lighting; noise 2, 5, 10) with no disc: "
      "%d false circles\n",
      kNoiseRegions, found.load());
}

void PrintConditionTable() {
  std::printf("\nBlurred-disc renderer: %d regions of %d x %d per condition, 2-D RMS centre error in px\n", kCircles,
              kSide, kSide);
  std::printf("%-28s %4s %8s %8s %6s %5s | %8s %8s %8s\n", "condition", "sn", "ours", "bound", "ratio", "found",
              "cvEllip", "cvMoment", "cvBlurEl");
  int c = 0;
  for (const Condition& cond : kConditions) {
    const auto regions = RenderCondition(cond, kCircles, 1000 + c++);
    const Accuracy ours = Measure(regions, Ours);
    const double bound = mensura::test::synthetic::CentreBound(cond.noise, cond.contrast, cond.blur, cond.radius);
    char ratio[16] = "-";
    if (bound > 0) std::snprintf(ratio, sizeof ratio, "%.2f", ours.rms / bound);
    std::printf("%-28s %4.0f %8.5f %8.5f %6s %5d |", cond.name, cond.noise, ours.rms, bound, ratio, ours.found);
#ifdef MENSURA_HAVE_OPENCV
    for (CvMethod m : kCvMethods) {
      std::printf(" %8.5f",
                  Measure(regions, [&](const Region& r, double& x, double& y) { return OpenCv(r, m, x, y); }).rms);
    }
#endif
    std::printf("\n");
  }
}

void PrintTimes(const mensura::test::TimesReporter& rep) {
  using mensura::test::MedianOf;
  using mensura::test::MedianPairRatio;
  std::printf("\nTime per region, median of %d repetitions, regions mixed over every cell of the band\n", kRepetitions);
  std::printf("%-7s %9s %9s %7s %7s | %9s %9s %7s %7s\n", "band", "us ours", "us cv", "ratio", "pairs", "cpu ours",
              "cpu cv", "ratio", "pairs");
  for (const Band& b : kBands) {
    const std::string ours = "BM_CircleCenterExtrt/" + std::string(b.name);
    const std::string cv = "BM_OpenCvThresholdContourEllipse/" + std::string(b.name);
    const double oursReal = 1e6 * MedianOf(rep.real, ours), cvReal = 1e6 * MedianOf(rep.real, cv);
    const double oursCpu = 1e6 * MedianOf(rep.cpu, ours), cvCpu = 1e6 * MedianOf(rep.cpu, cv);
    std::printf("%-7s %9.2f %9.2f %7.2f %7.2f | %9.2f %9.2f %7.2f %7.2f\n", b.name, oursReal, cvReal, oursReal / cvReal,
                MedianPairRatio(rep.real, ours, cv), oursCpu, cvCpu, oursCpu / cvCpu,
                MedianPairRatio(rep.cpu, ours, cv));
  }
  std::printf(
      "cv: Otsu + contour + fitEllipse; ratio: ours / cv of the medians; pairs: median of ours / cv over the\n"
      "repetitions, each pair run back to back (goal <= 0.9 in every band: when the machine's speed changes during the "
      "run, the\n"
      "medians may come from different speeds, the pairs never); us: real time, cpu: CPU time of the process\n"
      "(on a loaded machine the CPU time leaves out the waits for a processor).\n");
}

// The comma-separated items of a list.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    if (end > start) items.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// Takes an option of this program's own (the benchmark library gets the
// rest): --table_circles=N, --table_seed=S, --table_threads=N,
// --table_blurs=B,B,.. and --table_bands=NAME,.. (a subset of the table's
// cells; --benchmark_filter=^$ leaves out the timing), --noise_regions=N
// (0 leaves out the regions of noise alone) and --cv_threads=N,
// the threads OpenCV may use (default: its own choice; 1 runs it on the
// calling thread alone, as ours runs).
bool TakeOption(const char* arg) {
  using mensura::test::OptionValue;
  if (const char* v = OptionValue(arg, "--table_circles")) {
    kCellCircles = std::max(1, std::atoi(v));
  } else if (const char* v2 = OptionValue(arg, "--table_seed")) {
    kTableSeed = std::strtoull(v2, nullptr, 10);
  } else if (const char* v7 = OptionValue(arg, "--noise_regions")) {
    kNoiseRegions = std::max(0, std::atoi(v7));
  } else if (const char* v4 = OptionValue(arg, "--table_threads")) {
    kTableThreads = std::max(1, std::atoi(v4));
  } else if (const char* v5 = OptionValue(arg, "--table_blurs")) {
    for (const std::string& b : SplitList(v5)) {
      char* end = nullptr;
      const double blur = std::strtod(b.c_str(), &end);
      if (*end != '\0' ||
          std::none_of(std::begin(kBlurs), std::end(kBlurs), [&](double k) { return std::abs(k - blur) < 1e-9; })) {
        std::fprintf(stderr, "bench_circle_center: '%s' is not one of the table's blurs (0 0.3 0.5 0.7 1 1.5 2.5)\n",
                     b.c_str());
        std::exit(2);
      }
      kTableBlurs.push_back(blur);
    }
  } else if (const char* v6 = OptionValue(arg, "--table_bands")) {
    for (const std::string& b : SplitList(v6)) {
      if (std::none_of(std::begin(kBands), std::end(kBands), [&](const Band& k) { return b == k.name; })) {
        std::fprintf(stderr, "bench_circle_center: '%s' is not one of the table's bands (R4-8 R8-16 R16-32 R32-60)\n",
                     b.c_str());
        std::exit(2);
      }
      kTableBands.push_back(b);
    }
  } else if (const char* v3 = OptionValue(arg, "--cv_threads")) {
#ifdef MENSURA_HAVE_OPENCV
    cv::setNumThreads(std::atoi(v3));
#else
    (void)v3;
#endif
  } else {
    return false;
  }
  return true;
}

// What the program prints after the library's report.
void PrintAll(const mensura::test::TimesReporter& reporter) {
  PrintTimes(reporter);
  PrintCellTable();
  PrintNoiseAlone();
  PrintConditionTable();
}

}  // namespace

int main(int argc, char** argv) {
  return mensura::test::TablesMain(argc, argv, TakeOption, RegisterBenchmarks, PrintAll);
}
