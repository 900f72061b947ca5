// Accuracy and speed of circle_center_extrt on rendered calibration circles,
// against OpenCV pipelines on the same regions in the same run.
//
// Every condition renders kCircles 100 x 100 regions (the dialog's search
// rectangle) with random sub-pixel centres; the table gives the 2-D RMS
// centre error of each method next to the Cramer-Rao bound, how many circles
// each method found, and the time per region from the benchmarks below.
#include <benchmark/benchmark.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "synthetic_circle.h"

#ifdef MENSURA_HAVE_OPENCV
// OpenCV 4.6's headers mix enumeration types, which C++20 deprecates.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int kSide = 100;
constexpr int kCircles = 300;
constexpr int kTimedRegions = 32;

struct Condition {
  const char* name;
  double radius, blur, noise, contrast;
  bool dark;
  bool uneven;  // lighting falls off by about 20 % across the region
};

// clang-format off
const Condition kConditions[] = {
  {"R20 s1.0 A200 dark",          20, 1.0,  0, 200, true,  false},
  {"R20 s1.0 A200 dark",          20, 1.0,  2, 200, true,  false},
  {"R20 s1.0 A200 dark",          20, 1.0,  5, 200, true,  false},
  {"R20 s1.0 A200 dark",          20, 1.0, 10, 200, true,  false},
  {"R6 s0.7 A160 light",           6, 0.7,  0, 160, false, false},
  {"R6 s0.7 A160 light",           6, 0.7,  2, 160, false, false},
  {"R6 s0.7 A160 light",           6, 0.7,  5, 160, false, false},
  {"R6 s0.7 A160 light",           6, 0.7, 10, 160, false, false},
  {"R6 s1.5 A200 dark",            6, 1.5,  0, 200, true,  false},
  {"R6 s1.5 A200 dark",            6, 1.5, 10, 200, true,  false},
  {"R12 s0.7 A180 light uneven",  12, 0.7,  0, 180, false, true},
  {"R12 s0.7 A180 light uneven",  12, 0.7,  2, 180, false, true},
  {"R12 s0.7 A180 light uneven",  12, 0.7,  5, 180, false, true},
  {"R12 s0.7 A180 light uneven",  12, 0.7, 10, 180, false, true},
  {"R40 s0.7 A200 light",         40, 0.7,  0, 200, false, false},
  {"R40 s0.7 A200 light",         40, 0.7,  2, 200, false, false},
  {"R40 s0.7 A200 light",         40, 0.7,  5, 200, false, false},
  {"R40 s0.7 A200 light",         40, 0.7, 10, 200, false, false},
  {"R40 s1.5 A160 dark uneven",   40, 1.5,  0, 160, true,  true},
  {"R40 s1.5 A160 dark uneven",   40, 1.5,  2, 160, true,  true},
  {"R40 s1.5 A160 dark uneven",   40, 1.5,  5, 160, true,  true},
  {"R40 s1.5 A160 dark uneven",   40, 1.5, 10, 160, true,  true},
};
// clang-format on
constexpr int kConditionCount = static_cast<int>(std::size(kConditions));

struct Region {
  std::unique_ptr<VisImage> image;
  std::vector<std::uint8_t> pixels;
  double cx, cy;
};

std::vector<Region> RenderCondition(const Condition& c, int count, std::uint64_t seed) {
  const synthetic::DiscProfile profile(c.radius, c.blur);
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> offset(-3.0, 3.0);
  std::uniform_real_distribution<double> angle(0.0, 2 * 3.14159265358979);
  std::vector<Region> regions;
  regions.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    synthetic::Scene sc;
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
    Region r;
    r.pixels = synthetic::Render(sc, profile, rng);
    r.image = std::make_unique<VisImage>();
    r.image->SetGrayData(r.pixels.data(), kSide, kSide);
    r.cx = sc.cx;
    r.cy = sc.cy;
    regions.push_back(std::move(r));
  }
  return regions;
}

bool Ours(const Region& r, double& x, double& y) {
  const int filter = 2;
  float cx = 0, cy = 0, rad = 0;
  if (!circle_center_extrt(r.image.get(), 0, 0, kSide, kSide, &filter, &cx, &cy, &rad)) return false;
  x = cx;
  y = cy;
  return true;
}

#ifdef MENSURA_HAVE_OPENCV
// Otsu threshold, the largest outer contour clear of the border, and either
// its ellipse fit, the centroid of the thresholded blob, or the ellipse fit
// after a 5 x 5 Gaussian smoothing.
enum class CvMethod { Ellipse, Moments, BlurEllipse };

bool OpenCv(const Region& r, bool dark, CvMethod method, double& x, double& y) {
  cv::Mat src(kSide, kSide, CV_8U, const_cast<std::uint8_t*>(r.pixels.data()));
  cv::Mat smooth, bin;
  if (method == CvMethod::BlurEllipse) {
    cv::GaussianBlur(src, smooth, cv::Size(5, 5), 0);
  } else {
    smooth = src;
  }
  cv::threshold(smooth, bin, 0, 255, (dark ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY) | cv::THRESH_OTSU);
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
    if (b.x == 0 || b.y == 0 || b.x + b.width == kSide || b.y + b.height == kSide || c.size() < 5) continue;
    if (best == nullptr || c.size() > best->size()) best = &c;
  }
  if (best == nullptr) return false;
  const cv::RotatedRect e = cv::fitEllipse(*best);
  x = e.center.x;
  y = e.center.y;
  return true;
}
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

// Regions for the timed benchmarks, rendered once per condition.
const std::vector<Region>& TimedRegions(int condition) {
  static std::map<int, std::vector<Region>> cache;
  auto it = cache.find(condition);
  if (it == cache.end()) {
    it = cache.emplace(condition, RenderCondition(kConditions[condition], kTimedRegions, 7000 + condition)).first;
  }
  return it->second;
}

void BM_CircleCenterExtrt(benchmark::State& state, int condition) {
  const auto& regions = TimedRegions(condition);
  size_t i = 0;
  for (auto _ : state) {
    double x, y;
    benchmark::DoNotOptimize(Ours(regions[i], x, y));
    i = (i + 1) % regions.size();
  }
}

#ifdef MENSURA_HAVE_OPENCV
void BM_OpenCvThresholdContourEllipse(benchmark::State& state, int condition) {
  const auto& regions = TimedRegions(condition);
  size_t i = 0;
  for (auto _ : state) {
    double x, y;
    benchmark::DoNotOptimize(OpenCv(regions[i], kConditions[condition].dark, CvMethod::Ellipse, x, y));
    i = (i + 1) % regions.size();
  }
}
#endif

// Ours and OpenCV alternate condition by condition, and the whole table is
// timed in three rounds, so that a change in the machine's load touches both
// alike and a slow spell spoils at most one round of a condition; the table
// takes the fastest round of each.
constexpr int kRounds = 3;

void RegisterBenchmarks() {
  for (int round = 0; round < kRounds; ++round) {
    for (int c = 0; c < kConditionCount; ++c) {
      benchmark::RegisterBenchmark(("BM_CircleCenterExtrt/" + std::to_string(c)).c_str(), BM_CircleCenterExtrt, c);
#ifdef MENSURA_HAVE_OPENCV
      benchmark::RegisterBenchmark(("BM_OpenCvThresholdContourEllipse/" + std::to_string(c)).c_str(),
                                   BM_OpenCvThresholdContourEllipse, c);
#endif
    }
  }
}

// Records the time per iteration of every benchmark run for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const double t = r.GetAdjustedRealTime();  // in the run's time unit (ns)
      const std::string name = r.run_name.function_name;
      const auto it = times.find(name);
      if (it == times.end() || t < it->second) times[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

double TimeUs(const TableReporter& rep, const std::string& bench, int condition) {
  const auto it = rep.times.find(bench + "/" + std::to_string(condition));
  return it == rep.times.end() ? NAN : it->second / 1000.0;
}

void PrintTable(const TableReporter& rep) {
  std::printf("\nCircle centres: %d regions of %d x %d per condition, 2-D RMS centre error in px\n", kCircles, kSide,
              kSide);
#ifdef MENSURA_HAVE_OPENCV
  std::printf("%-28s %4s %8s %8s %6s %5s | %8s %8s %8s %11s | %7s %7s\n", "condition", "sn", "ours", "bound", "ratio",
              "found", "cvEllip", "cvMoment", "cvBlurEl", "found e/m/b", "us ours", "us cv");
#else
  std::printf("%-28s %4s %8s %8s %6s %5s | %7s   (OpenCV not found)\n", "condition", "sn", "ours", "bound", "ratio",
              "found", "us ours");
#endif
  for (int c = 0; c < kConditionCount; ++c) {
    const Condition& cond = kConditions[c];
    const auto regions = RenderCondition(cond, kCircles, 1000 + c);
    const Accuracy ours = Measure(regions, Ours);
    const double bound = synthetic::CentreBound(cond.noise, cond.contrast, cond.blur, cond.radius);
    // Without noise the bound is 0 and the ratio means nothing.
    char ratio[16] = "-";
    if (bound > 0) std::snprintf(ratio, sizeof ratio, "%.2f", ours.rms / bound);
#ifdef MENSURA_HAVE_OPENCV
    auto cv = [&](CvMethod m) {
      return Measure(regions, [&](const Region& r, double& x, double& y) { return OpenCv(r, cond.dark, m, x, y); });
    };
    const Accuracy e = cv(CvMethod::Ellipse), mo = cv(CvMethod::Moments), be = cv(CvMethod::BlurEllipse);
    std::printf("%-28s %4.0f %8.5f %8.5f %6s %5d | %8.5f %8.5f %8.5f %3d/%3d/%3d | %7.2f %7.2f\n", cond.name,
                cond.noise, ours.rms, bound, ratio, ours.found, e.rms, mo.rms, be.rms, e.found, mo.found, be.found,
                TimeUs(rep, "BM_CircleCenterExtrt", c), TimeUs(rep, "BM_OpenCvThresholdContourEllipse", c));
#else
    std::printf("%-28s %4.0f %8.5f %8.5f %6s %5d | %7.2f\n", cond.name, cond.noise, ours.rms, bound, ratio, ours.found,
                TimeUs(rep, "BM_CircleCenterExtrt", c));
#endif
  }
  std::printf(
      "ratio: ours / bound (target <= 1.2 from sn 2 up; - without noise, where the bound is 0 and ours < 0.005 px).\n"
      "cvEllip: Otsu + contour + fitEllipse; cvMoment: Otsu + blob centroid; cvBlurEl: 5x5 Gaussian first.\n"
      "us: time per region; cv: Otsu + contour + fitEllipse.\n");
}

}  // namespace

int main(int argc, char** argv) {
  RegisterBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter);
  benchmark::Shutdown();
  return 0;
}
