// Speed of the grid detector (FindCircleGrid) against OpenCV's
// findCirclesGrid on the same plates, in the same run, interleaved plate by
// plate and repetition by repetition; the process `mensura detect` against
// a small process that loads the image and calls findCirclesGrid
// (detect_peer); and the detector's time on hostile images.
//
// Plates are painted by the area renderer (exact disc areas, blur 1.2 px,
// noise 2.5 grey levels, turned by 3 degrees, dark discs), 1.3 to 50
// megapixels and 35 to 2000 circles. OpenCV is called as a user would:
// symmetric grid, the polarity set, no limit on the blob area. Times are the
// medians over the repetitions; ratios are the medians of the pairs run back
// to back (on 2000 circles, where findCirclesGrid takes minutes, it runs in
// the first repetition only, and the ratio is that one pair's). A
// least-squares fit of our CPU time (one thread, so the machine's load
// leaves it alone) to a + b * megapixels + c * circles shows how closely
// the cost is linear in the two.
//
// Options: --detect_reps=N (repetitions, default 5), --detect_quick (the
// plates up to 5 MP only, and the hostile images up to 20 MP).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mensura/korvovis/grid_detect.h>
#include <mensura/korvovis/image.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "grid_plate.h"
#include "run_times.h"

#ifdef MENSURA_HAVE_CALIB3D
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#pragma GCC diagnostic pop
#endif

extern char** environ;

namespace {

using mensura::test::PlateLayout;
using mensura::test::PlateTruth;

int gReps = 5;
bool gQuick = false;

// ---------------------------------------------------------------------------
// Plates

struct PlateCase {
  const char* name;
  int width, height, columns, rows;
};

const PlateCase kPlates[] = {
    {"1.3MP_7x5", 1280, 1024, 7, 5},    {"1.3MP_11x8", 1280, 1024, 11, 8},  {"5MP_7x5", 2592, 1944, 7, 5},
    {"5MP_15x11", 2592, 1944, 15, 11},  {"5MP_30x20", 2592, 1944, 30, 20},  {"20MP_7x5", 5184, 3888, 7, 5},
    {"20MP_30x20", 5184, 3888, 30, 20}, {"20MP_50x40", 5184, 3888, 50, 40}, {"50MP_7x5", 8192, 6144, 7, 5},
    {"50MP_30x20", 8192, 6144, 30, 20}, {"50MP_50x40", 8192, 6144, 50, 40},
};

bool Quick(const PlateCase& p) { return static_cast<double>(p.width) * p.height <= 5.1e6; }

PlateLayout Layout(const PlateCase& p) {
  PlateLayout l;
  l.width = p.width;
  l.height = p.height;
  l.columns = p.columns;
  l.rows = p.rows;
  // The grid fills about 80 % of the image, its circles at most 150 px in radius.
  l.radiusFraction = 0.28;
  l.pitch = std::min({0.8 * p.width / (p.columns - 1 + 2 * l.radiusFraction),
                      0.8 * p.height / (p.rows - 1 + 2 * l.radiusFraction), 150 / l.radiusFraction});
  l.angleDeg = 3;
  l.blur = 1.2;
  l.noise = 2.5;
  l.seed = static_cast<std::uint64_t>(p.width) * 31 + static_cast<std::uint64_t>(p.columns);
  return l;
}

struct Plate {
  PlateCase plate;
  PlateTruth truth;
  std::vector<std::uint8_t> grey;
  VisImage image;
  std::string file;  // a 24-bit bitmap of it, for the process benchmark
};

std::string TempDir() {
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "bench_detect_XXXXXX").string();
    if (mkdtemp(t.data()) == nullptr) std::abort();
    return t;
  }();
  return dir;
}

Plate& GetPlate(int k) {
  static std::map<int, std::unique_ptr<Plate>> cache;
  auto it = cache.find(k);
  if (it == cache.end()) {
    auto p = std::make_unique<Plate>();
    p->plate = kPlates[k];
    p->grey = mensura::test::RenderGridPlate(Layout(p->plate), p->truth);
    p->image.SetGrayData(p->grey.data(), p->plate.height, p->plate.width);
    it = cache.emplace(k, std::move(p)).first;
  }
  return *it->second;
}

const std::string& PlateFile(int k) {
  Plate& p = GetPlate(k);
  if (p.file.empty()) {
    p.file = TempDir() + "/" + p.plate.name + ".bmp";
    std::ofstream(p.file, std::ios::binary) << mensura::test::Grey24Bmp(p.plate.width, p.plate.height, p.grey);
  }
  return p.file;
}

// Every centre within a pixel of the circle of its index.
bool OursRight(const Plate& p, const mensura::vision::GridResult& r) {
  if (!r.found || r.circles.size() != p.truth.cx.size()) return false;
  for (size_t k = 0; k < r.circles.size(); ++k) {
    if (std::hypot(r.circles[k].cx - p.truth.cx[k], r.circles[k].cy - p.truth.cy[k]) > 1) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// In process

std::map<std::string, std::string> gOutcome;  // plate -> "ours ok/FAIL, cv ok/off/FAIL"

void BM_Ours(benchmark::State& state, int k) {
  const Plate& p = GetPlate(k);
  mensura::vision::GridResult r;
  for (auto _ : state) {
    r = mensura::vision::FindCircleGrid(p.image, {p.plate.columns, p.plate.rows, 1.0, 1.0});
    benchmark::DoNotOptimize(r);
  }
  gOutcome[std::string("ours/") + p.plate.name] = OursRight(p, r) ? "ok" : "FAIL";
}

#ifdef MENSURA_HAVE_CALIB3D
bool CvFind(const Plate& p, std::vector<cv::Point2f>& centres) {
  const cv::Mat m(p.plate.height, p.plate.width, CV_8UC1, const_cast<std::uint8_t*>(p.grey.data()));
  cv::SimpleBlobDetector::Params params;
  params.blobColor = 0;
  params.maxArea = 1e9f;
  return cv::findCirclesGrid(m, cv::Size(p.plate.columns, p.plate.rows), centres, cv::CALIB_CB_SYMMETRIC_GRID,
                             cv::SimpleBlobDetector::create(params));
}

// Found, and every centre within a pixel of some circle.
bool CvRight(const Plate& p, bool found, const std::vector<cv::Point2f>& c) {
  if (!found || c.size() != p.truth.cx.size()) return false;
  for (const cv::Point2f& q : c) {
    double best = 1e9;
    for (size_t k = 0; k < p.truth.cx.size(); ++k)
      best = std::min(best, std::hypot(q.x - p.truth.cx[k], q.y - p.truth.cy[k]));
    if (best > 1) return false;
  }
  return true;
}

void BM_OpenCv(benchmark::State& state, int k) {
  const Plate& p = GetPlate(k);
  std::vector<cv::Point2f> centres;
  bool found = false;
  for (auto _ : state) {
    found = CvFind(p, centres);
    benchmark::DoNotOptimize(centres.data());
  }
  gOutcome[std::string("cv/") + p.plate.name] = CvRight(p, found, centres) ? "ok" : found ? "off" : "FAIL";
}
#endif

// ---------------------------------------------------------------------------
// Processes

int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const int kProcessPlates[] = {0, 2, 5, 6};

#ifdef MENSURA_CLI_PATH
void BM_ProcessMensura(benchmark::State& state, int k) {
  const std::string& file = PlateFile(k);
  const Plate& p = GetPlate(k);
  const std::string grid = std::to_string(p.plate.columns) + "x" + std::to_string(p.plate.rows);
  int status = 0;
  for (auto _ : state) status = Spawn({MENSURA_CLI_PATH, "detect", file, "--grid", grid, "--pitch", "1"});
  gOutcome[std::string("mensura/") + p.plate.name] = status == 0 ? "ok" : "FAIL";
}
#endif

#ifdef MENSURA_DETECT_PEER
void BM_ProcessPeer(benchmark::State& state, int k) {
  const std::string& file = PlateFile(k);
  const Plate& p = GetPlate(k);
  int status = 0;
  for (auto _ : state)
    status = Spawn({MENSURA_DETECT_PEER, file, std::to_string(p.plate.columns), std::to_string(p.plate.rows)});
  gOutcome[std::string("peer/") + p.plate.name] = status == 0 ? "ok" : "FAIL";
}
#endif

// ---------------------------------------------------------------------------
// Hostile images

struct Hostile {
  std::string name;
  int width = 0, height = 0;
  std::vector<std::uint8_t> grey;
  VisImage image;
  mensura::vision::GridRequest request;
  std::string reason;
};

std::vector<std::uint8_t> Render(const std::string& kind, int w, int h, mensura::vision::GridRequest& req) {
  std::mt19937_64 rng(11);
  req = {7, 5, 1, 1};
  std::vector<std::uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h), 128);
  if (kind == "flat") return px;
  if (kind == "noise") {
    std::mt19937 g(3);
    for (auto& v : px) v = static_cast<std::uint8_t>(g() & 0xFF);
    return px;
  }
  if (kind == "blobs") {
    // Thousands of discs of random size and level, nowhere in a lattice.
    mensura::test::areadisc::Plate p;
    p.width = w;
    p.height = h;
    p.blur = 1;
    p.noise = 2;
    std::uniform_real_distribution<double> ux(0, w), uy(0, h), ur(4, 40), ul(0, 120);
    for (int k = 0; k < 5000; ++k) p.discs.push_back({ux(rng), uy(rng), ur(rng), ul(rng)});
    return mensura::test::areadisc::RenderPlate(p, rng);
  }
  PlateLayout l;
  l.width = w;
  l.height = h;
  l.blur = 1.2;
  l.noise = 2.5;
  l.angleDeg = 3;
  PlateTruth t;
  if (kind == "two_plates") {
    l.width = w / 2;
    l.pitch = std::min(0.8 * l.width / 6.6, 0.8 * h / 4.6);
    l.pitch = std::min(l.pitch, 150 / l.radiusFraction);
    const std::vector<std::uint8_t> one = mensura::test::RenderGridPlate(l, t);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 2 * l.width; ++x)
        px[static_cast<size_t>(y) * w + x] = one[static_cast<size_t>(y) * l.width + x % l.width];
    return px;
  }
  if (kind == "plate_larger") {
    // A 7 x 5 plate whose outer circles lie past the image's edges.
    l.pitch = std::min(h / 3.0, 150 / l.radiusFraction * 1.0);
    l.columns = static_cast<int>(w / l.pitch) + 3;
    l.rows = static_cast<int>(h / l.pitch) + 3;
    return mensura::test::RenderGridPlate(l, t);
  }
  if (kind == "one_row") {
    l.columns = 30;
    l.rows = 1;
    l.pitch = std::min(0.9 * w / 30.0, 150 / l.radiusFraction);
    req = {0, 0, 1, 1};
    return mensura::test::RenderGridPlate(l, t);
  }
  return px;
}

const char* kHostileKinds[] = {"flat", "noise", "blobs", "two_plates", "plate_larger", "one_row"};
const PlateCase kHostileSizes[] = {{"5MP", 2592, 1944, 0, 0}, {"20MP", 5184, 3888, 0, 0}, {"50MP", 8192, 6144, 0, 0}};

Hostile& GetHostile(int kind, int size) {
  static std::map<int, std::unique_ptr<Hostile>> cache;
  const int key = kind * 16 + size;
  auto it = cache.find(key);
  if (it == cache.end()) {
    auto h = std::make_unique<Hostile>();
    h->name = std::string(kHostileKinds[kind]) + "/" + kHostileSizes[size].name;
    h->width = kHostileSizes[size].width;
    h->height = kHostileSizes[size].height;
    h->grey = Render(kHostileKinds[kind], h->width, h->height, h->request);
    h->image.SetGrayData(h->grey.data(), h->height, h->width);
    it = cache.emplace(key, std::move(h)).first;
  }
  return *it->second;
}

void BM_Hostile(benchmark::State& state, int kind, int size) {
  Hostile& h = GetHostile(kind, size);
  mensura::vision::GridResult r;
  for (auto _ : state) {
    r = mensura::vision::FindCircleGrid(h.image, h.request);
    benchmark::DoNotOptimize(r);
  }
  h.reason = r.found ? "FOUND (a fault)" : r.reason;
}

// ---------------------------------------------------------------------------
// Registration: ours and the peer alternate plate by plate and repetition by
// repetition, so that a change of the machine's load touches both alike.

void RegisterBenchmarks() {
  for (int rep = 0; rep < gReps; ++rep) {
    for (int k = 0; k < static_cast<int>(std::size(kPlates)); ++k) {
      if (gQuick && !Quick(kPlates[k])) continue;
      benchmark::RegisterBenchmark((std::string("Ours/") + kPlates[k].name).c_str(), BM_Ours, k)
          ->MinTime(0.1)
          ->Unit(benchmark::kMillisecond);
#ifdef MENSURA_HAVE_CALIB3D
      // On 2000 circles findCirclesGrid takes minutes: it is timed once there.
      if (rep > 0 && kPlates[k].columns * kPlates[k].rows >= 2000) continue;
      benchmark::RegisterBenchmark((std::string("OpenCv/") + kPlates[k].name).c_str(), BM_OpenCv, k)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
#endif
    }
    for (int k : kProcessPlates) {
      if (gQuick && !Quick(kPlates[k])) continue;
#ifdef MENSURA_CLI_PATH
      benchmark::RegisterBenchmark((std::string("ProcessMensura/") + kPlates[k].name).c_str(), BM_ProcessMensura, k)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
#endif
#ifdef MENSURA_DETECT_PEER
      benchmark::RegisterBenchmark((std::string("ProcessPeer/") + kPlates[k].name).c_str(), BM_ProcessPeer, k)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
#endif
    }
  }
  for (int rep = 0; rep < 3; ++rep) {
    for (int size = 0; size < static_cast<int>(std::size(kHostileSizes)); ++size) {
      if (gQuick && size == 2) continue;
      for (int kind = 0; kind < static_cast<int>(std::size(kHostileKinds)); ++kind) {
        benchmark::RegisterBenchmark(
            (std::string("Hostile/") + kHostileKinds[kind] + "/" + kHostileSizes[size].name).c_str(), BM_Hostile, kind,
            size)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

std::string Outcome(const std::string& key) {
  const auto it = gOutcome.find(key);
  return it == gOutcome.end() ? "-" : it->second;
}

void PrintTables(const mensura::test::TimesReporter& rep) {
  std::printf("\nIn process, median of %d repetitions (ms); speed-up = OpenCV / ours, median of the pairs\n", gReps);
  std::printf("%-12s %7s %8s | %9s %5s | %10s %5s | %8s %8s\n", "plate", "MP", "circles", "ours", "", "findCirc", "",
              "speed-up", "of meds");
  struct Point {
    double mp, circles, seconds;
    std::string name;
  };
  std::vector<Point> points;
  double worstSpeedUp = INFINITY;
  for (const PlateCase& p : kPlates) {
    if (gQuick && !Quick(p)) continue;
    const std::string ours = std::string("Ours/") + p.name, cv = std::string("OpenCv/") + p.name;
    const double a = mensura::test::MedianOf(rep.real, ours), b = mensura::test::MedianOf(rep.real, cv);
    const double mp = static_cast<double>(p.width) * p.height / 1e6, n = static_cast<double>(p.columns) * p.rows;
    const double pair = mensura::test::MedianPairRatio(rep.real, cv, ours);
    if (std::isfinite(pair)) worstSpeedUp = std::min(worstSpeedUp, pair);
    std::printf("%-12s %7.1f %8.0f | %9.2f %5s | %10.1f %5s | %8.1f %8.1f\n", p.name, mp, n, 1e3 * a,
                Outcome(std::string("ours/") + p.name).c_str(), 1e3 * b, Outcome(std::string("cv/") + p.name).c_str(),
                pair, b / a);
    // Ours runs on one thread: its CPU time is what a change of the machine's
    // load leaves alone, and the linear model is fitted to it.
    points.push_back({mp, n, mensura::test::MedianOf(rep.cpu, ours), p.name});
  }
  std::printf(
      "(ok: every circle found within 1 px of its own (ours: with its index); off: found, some centre more "
      "than 1 px off; FAIL: not found)\n");
  if (std::isfinite(worstSpeedUp))
    std::printf("smallest speed-up %.1f x (goal 10 x): %s\n", worstSpeedUp, worstSpeedUp >= 10 ? "met" : "MISSED");

  // Linear in pixels plus circles: a + b * MP + c * circles, least squares.
  if (points.size() >= 4) {
    Eigen::MatrixXd A(static_cast<Eigen::Index>(points.size()), 3);
    Eigen::VectorXd y(static_cast<Eigen::Index>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
      const Eigen::Index r = static_cast<Eigen::Index>(i);
      // Relative errors: each row weighted by 1 / its time.
      A(r, 0) = 1 / points[i].seconds;
      A(r, 1) = points[i].mp / points[i].seconds;
      A(r, 2) = points[i].circles / points[i].seconds;
      y(r) = 1;
    }
    const Eigen::Vector3d f = A.colPivHouseholderQr().solve(y);
    std::printf(
        "\nOur CPU time fitted as a + b * MP + c * circles: a = %.2f ms, b = %.2f ms per MP, c = %.4f ms per circle\n",
        1e3 * f(0), 1e3 * f(1), 1e3 * f(2));
    std::printf("%-12s %9s %9s %7s\n", "plate", "measured", "fitted", "off");
    double worst = 0;
    for (const Point& p : points) {
      const double fit = f(0) + f(1) * p.mp + f(2) * p.circles;
      worst = std::max(worst, std::abs(p.seconds / fit - 1));
      std::printf("%-12s %9.2f %9.2f %+6.0f%%\n", p.name.c_str(), 1e3 * p.seconds, 1e3 * fit,
                  100 * (p.seconds / fit - 1));
    }
    std::printf("largest deviation from the linear model: %.0f %%\n", 100 * worst);
  }

  std::printf("\nWhole process on a 24-bit bitmap file, median of %d runs (ms); speed-up = peer / mensura\n", gReps);
  std::printf("%-12s | %9s %5s | %9s %5s | %8s\n", "plate", "mensura", "", "peer", "", "speed-up");
  double worstProcess = INFINITY;
  for (int k : kProcessPlates) {
    const PlateCase& p = kPlates[k];
    if (gQuick && !Quick(p)) continue;
    const std::string a = std::string("ProcessMensura/") + p.name, b = std::string("ProcessPeer/") + p.name;
    const double pair = mensura::test::MedianPairRatio(rep.real, b, a);
    if (std::isfinite(pair)) worstProcess = std::min(worstProcess, pair);
    std::printf("%-12s | %9.1f %5s | %9.1f %5s | %8.1f\n", p.name, 1e3 * mensura::test::MedianOf(rep.real, a),
                Outcome(std::string("mensura/") + p.name).c_str(), 1e3 * mensura::test::MedianOf(rep.real, b),
                Outcome(std::string("peer/") + p.name).c_str(), pair);
  }
  if (std::isfinite(worstProcess))
    std::printf("smallest speed-up %.1f x (goal 3 x): %s\n", worstProcess, worstProcess >= 3 ? "met" : "MISSED");

  std::printf("\nHostile images, median of 3 runs (ms; goal: every one refused within 1000 ms)\n");
  double worstHostile = 0;
  for (int size = 0; size < static_cast<int>(std::size(kHostileSizes)); ++size) {
    if (gQuick && size == 2) continue;
    for (int kind = 0; kind < static_cast<int>(std::size(kHostileKinds)); ++kind) {
      const std::string name = std::string(kHostileKinds[kind]) + "/" + kHostileSizes[size].name;
      const double t = mensura::test::MedianOf(rep.real, "Hostile/" + name);
      if (!std::isfinite(t)) continue;
      const Hostile& h = GetHostile(kind, size);
      worstHostile = std::max(worstHostile, t);
      std::printf("%-20s %8.1f  %s\n", h.name.c_str(), 1e3 * t, h.reason.substr(0, 110).c_str());
    }
  }
  std::printf("slowest %.0f ms: %s\n", 1e3 * worstHostile, worstHostile < 1 ? "met" : "MISSED");
}

bool TakeOption(const char* arg) {
  if (const char* v = mensura::test::OptionValue(arg, "--detect_reps")) {
    gReps = std::max(1, std::atoi(v));
  } else if (std::strcmp(arg, "--detect_quick") == 0) {
    gQuick = true;
  } else {
    return false;
  }
  return true;
}

// The tables after the library's report; then the plates' files go.
void PrintTablesAndRemoveFiles(const mensura::test::TimesReporter& reporter) {
  PrintTables(reporter);
  std::error_code ec;
  std::filesystem::remove_all(TempDir(), ec);
}

}  // namespace

int main(int argc, char** argv) {
  return mensura::test::TablesMain(argc, argv, TakeOption, RegisterBenchmarks, PrintTablesAndRemoveFiles);
}
