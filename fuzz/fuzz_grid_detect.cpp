// The grid detector on images of every kind, made from a few bytes by the
// sample target's renderer (discs by area, blur, noise) or taken as raw grey
// pixels: flat images, pure noise, thousands of small blobs, two plates, a
// plate larger than the image, grids of one row or one column, discs that
// run into each other, any turn, scale and polarity. The detector must not
// crash or hang, must answer within a time linear in the pixels (a slow case
// is a finding: the process aborts), and keeps its promises: a grid found
// has the size asked for (or the one it says in auto), one circle per grid
// index with its world point, a finite centre inside the image and a search
// region inside the image about it; nothing found says why and holds no
// circle.
//
// With MENSURA_FUZZ_SEEDS=DIR set, the target writes its seeds instead: one
// scene of every kind above, and the sample plate as raw pixels.
#include <mensura/korvovis.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "sample_target.h"

namespace {

using mensura::tools::TargetSpec;
using mensura::vision::FindCircleGrid;
using mensura::vision::GridRequest;
using mensura::vision::GridResult;

// Under the sanitizers the detector takes up to about 4 us a pixel (a whole
// grid of small circles, each fitted on its region); a case well beyond
// linear in the pixels is a finding.
constexpr double kSecondsBase = 2.0;
constexpr double kSecondsPerPixel = 1e-5;
// What the renderer may spend: pixels visited over all the discs' boxes.
constexpr double kMostRenderedPixels = 4e6;

// The bytes of a scene, read front to back; missing bytes read as 0.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  unsigned Next() { return at < size ? data[at++] : 0u; }
  unsigned Next16() {
    const unsigned low = Next();
    return low | Next() << 8;
  }
  double Unit() { return Next() / 255.0; }
};

// A plate as the renderer draws it, from 14 bytes.
TargetSpec ReadPlate(Bytes& b, int width, int height) {
  TargetSpec s;
  s.width = width;
  s.height = height;
  s.columns = 1 + static_cast<int>(b.Next() % 96);
  s.rows = 1 + static_cast<int>(b.Next() % 64);
  s.pitch = 10.0;
  s.radius = s.pitch * (0.03 + 0.6 * b.Unit());  // past 0.5 the discs run into each other
  const double spread = b.Unit();
  const double pixelsPerPitch = 2.0 + 300.0 * spread * spread;
  const double scale = s.pitch / pixelsPerPitch;
  s.transform.angle = (b.Unit() - 0.5) * 2 * M_PI;
  s.transform.scaleX = scale * (0.8 + 0.4 * b.Unit());
  s.transform.scaleY = -scale * (0.8 + 0.4 * b.Unit());
  // Where the world origin lands, in pixels (up to an image beyond the sides).
  const double ox = (b.Unit() * 3 - 1) * width, oy = (b.Unit() * 3 - 1) * height;
  const double c = std::cos(s.transform.angle), n = std::sin(s.transform.angle);
  s.transform.translationX = -(c * s.transform.scaleX * ox - n * s.transform.scaleY * oy);
  s.transform.translationY = -(n * s.transform.scaleX * ox + c * s.transform.scaleY * oy);
  s.ground = b.Next();
  s.disc = b.Next();
  s.blurSigma = 4.0 * b.Unit();
  const double noise = b.Unit();
  s.noiseSigma = 80.0 * noise * noise;
  s.noiseSeed = b.Next();
  s.supersampling = 1 + static_cast<int>(b.Next() % 4);
  return s;
}

// Fewer discs until the renderer's work is bounded (the detector's is not
// what is bounded here).
void BoundRendering(TargetSpec& s) {
  const double extent = s.radius / std::min(std::abs(s.transform.scaleX), std::abs(s.transform.scaleY)) * 2 + 5;
  const double box = std::min(extent * extent, static_cast<double>(s.width) * s.height);
  while (s.columns * s.rows > 1 && s.columns * s.rows * box > kMostRenderedPixels) {
    if (s.columns >= s.rows)
      s.columns = std::max(1, s.columns / 2);
    else
      s.rows = std::max(1, s.rows / 2);
  }
}

struct Scene {
  int width = 0, height = 0;
  std::vector<std::uint8_t> grey;
  GridRequest request;
};

// Byte 0 even: a rendered scene (size, one or two plates, the request);
// odd: raw pixels (size, then the pixels, repeated to fill the image).
Scene ReadScene(const std::uint8_t* data, std::size_t size) {
  Bytes b{data, size};
  Scene scene;
  const unsigned kind = b.Next();
  scene.width = 8 + static_cast<int>(b.Next16() % 1017);
  scene.height = 8 + static_cast<int>(b.Next16() % 761);
  const size_t pixels = static_cast<size_t>(scene.width) * scene.height;
  if (kind & 1) {
    scene.request = {static_cast<int>(b.Next() % 12), static_cast<int>(b.Next() % 12), 1.0, 1.0};
    scene.grey.resize(pixels, 128);
    const size_t from = b.at;
    if (from < size)
      for (size_t i = 0; i < pixels; ++i) scene.grey[i] = data[from + i % (size - from)];
    return scene;
  }
  TargetSpec first = ReadPlate(b, scene.width, scene.height);
  BoundRendering(first);
  scene.grey = mensura::tools::RenderTarget(first);
  if (kind & 2) {  // a second plate: the darker of the two wins
    TargetSpec second = ReadPlate(b, scene.width, scene.height);
    BoundRendering(second);
    const std::vector<std::uint8_t> other = mensura::tools::RenderTarget(second);
    for (size_t i = 0; i < pixels; ++i) scene.grey[i] = std::min(scene.grey[i], other[i]);
  }
  // Asked for the plate's size, a neighbouring one, or the largest in view.
  const unsigned ask = b.Next() % 4;
  scene.request.pitchX = 0.1 + 20 * b.Unit();
  scene.request.pitchY = 0.1 + 20 * b.Unit();
  if (ask == 1) {
    scene.request.columns = first.columns;
    scene.request.rows = first.rows;
  } else if (ask == 2) {
    scene.request.columns = first.columns + 1;
    scene.request.rows = std::max(1, first.rows - 1);
  } else if (ask == 3) {
    scene.request.columns = static_cast<int>(b.Next() % 200) - 10;
    scene.request.rows = static_cast<int>(b.Next() % 200) - 10;
  }
  return scene;
}

void Require(bool ok, const char* promise, const Scene& scene) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_grid_detect: %s (image %d x %d, asked %d x %d)\n", promise, scene.width, scene.height,
               scene.request.columns, scene.request.rows);
  std::abort();
}

void Check(const Scene& scene, const GridResult& r) {
  if (!r.found) {
    Require(r.circles.empty(), "nothing found holds no circle", scene);
    Require(!r.reason.empty(), "nothing found says why", scene);
    return;
  }
  const GridRequest& q = scene.request;
  if (q.columns != 0 || q.rows != 0)
    Require(r.columns == q.columns && r.rows == q.rows, "the grid found has the size asked for", scene);
  Require(r.columns >= 2 && r.rows >= 1 && r.circles.size() == static_cast<size_t>(r.columns) * r.rows,
          "a grid found has one circle per index", scene);
  std::vector<char> seen(r.circles.size(), 0);
  for (const auto& c : r.circles) {
    Require(c.column >= 0 && c.column < r.columns && c.row >= 0 && c.row < r.rows, "grid indices in range", scene);
    char& s = seen[static_cast<size_t>(c.row) * r.columns + c.column];
    Require(!s, "every grid index once", scene);
    s = 1;
    Require(std::isfinite(c.cx) && std::isfinite(c.cy) && c.cx >= -0.5 && c.cy >= -0.5 && c.cx < scene.width - 0.5 &&
                c.cy < scene.height - 0.5 && std::isfinite(c.radius) && c.radius > 0,
            "a finite centre inside the image", scene);
    Require(c.worldX == c.column * q.pitchX && c.worldY == c.row * q.pitchY, "world point from the grid index", scene);
    Require(c.left >= 0 && c.top >= 0 && c.right <= scene.width && c.bottom <= scene.height && c.left < c.right &&
                c.top < c.bottom && c.cx >= c.left - 0.5 && c.cx < c.right - 0.5 && c.cy >= c.top - 0.5 &&
                c.cy < c.bottom - 0.5,
            "a search region inside the image about the centre", scene);
  }
}

void WriteSeed(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A rendered scene's bytes: kind, size, plate (columns, rows, radius,
// scale, angle, x and y scales, origin x, y, levels, blur, noise, seed,
// supersampling), then the request.
std::vector<std::uint8_t> SceneBytes(unsigned kind, int w, int h, std::vector<std::uint8_t> plates,
                                     std::vector<std::uint8_t> ask) {
  std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>((w - 8) & 0xFF),
                                 static_cast<std::uint8_t>((w - 8) >> 8), static_cast<std::uint8_t>((h - 8) & 0xFF),
                                 static_cast<std::uint8_t>((h - 8) >> 8)};
  b.insert(b.end(), plates.begin(), plates.end());
  b.insert(b.end(), ask.begin(), ask.end());
  return b;
}

void WriteSeeds(const std::string& dir) {
  // 7 x 5 discs of 0.26 pitch, 40 px apart, turned by 0.05, dark on light,
  // the bottom-left one at (80, 240).
  const std::vector<std::uint8_t> plate = {6, 4, 98, 91, 130, 127, 127, 102, 153, 205, 45, 76, 64, 15, 0};
  auto with = [&](std::vector<std::pair<int, int>> changes) {
    std::vector<std::uint8_t> p = plate;
    for (const auto& [at, value] : changes) p[static_cast<size_t>(at)] = static_cast<std::uint8_t>(value);
    return p;
  };
  const std::vector<std::uint8_t> ask = {1, 127, 127}, automatic = {0, 127, 127};
  std::vector<std::uint8_t> two = with({{0, 3}, {1, 2}, {7, 94}, {8, 161}});
  const std::vector<std::uint8_t> second = with({{0, 3}, {1, 2}, {7, 133}, {8, 128}, {13, 16}});
  two.insert(two.end(), second.begin(), second.end());
  const std::vector<std::vector<std::uint8_t>> scenes = {
      SceneBytes(0, 400, 300, plate, ask), SceneBytes(0, 400, 300, plate, automatic),
      SceneBytes(0, 400, 300, with({{9, 128}, {10, 128}, {12, 0}}), ask),    // flat
      SceneBytes(0, 400, 300, with({{9, 128}, {10, 128}, {12, 255}}), ask),  // pure noise
      // 80 x 55 blobs of 4 px radius, 12 px apart
      SceneBytes(0, 1000, 700, {79, 54, 136, 47, 128, 127, 127, 87, 167, 200, 40, 20, 20, 3, 0}, automatic),
      SceneBytes(2, 600, 400, two, automatic),                            // two plates of 4 x 3
      SceneBytes(0, 300, 200, with({{3, 130}, {7, 91}, {8, 161}}), ask),  // 80 px apart: larger than the image
      SceneBytes(0, 500, 120, with({{0, 11}, {1, 0}, {7, 90}, {8, 128}}), automatic),  // 12 x 1
      SceneBytes(0, 120, 500, with({{0, 0}, {1, 9}, {7, 128}, {8, 158}, {9, 40}, {10, 220}}),
                 automatic),                           // 1 x 10, light
      SceneBytes(0, 400, 300, with({{2, 200}}), ask),  // discs that touch
  };
  int n = 0;
  for (const auto& s : scenes) WriteSeed(dir + "/seed" + std::to_string(n++), s);
  // The sample plate as raw pixels, at a quarter of its size.
  TargetSpec sample = TargetSpec::Default();
  sample.width = 256;
  sample.height = 192;
  sample.transform.scaleX *= 4;
  sample.transform.scaleY *= 4;
  std::vector<std::uint8_t> raw = {1, 256 - 8, 0, 192 - 8, 0, 7, 5};
  const std::vector<std::uint8_t> grey = mensura::tools::RenderTarget(sample);
  raw.insert(raw.end(), grey.begin(), grey.end());
  WriteSeed(dir + "/seed" + std::to_string(n++), raw);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mensura::test::WriteSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scene scene = ReadScene(data, size);
  VisImage image;
  if (!image.SetGrayData(scene.grey.data(), scene.height, scene.width)) std::abort();
  const auto start = std::chrono::steady_clock::now();
  const GridResult result = FindCircleGrid(image, scene.request);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double bound = kSecondsBase + kSecondsPerPixel * scene.width * scene.height;
  if (seconds > bound) {
    std::fprintf(stderr, "fuzz_grid_detect: %.2f s on %d x %d pixels, more than the %.2f s bound\n", seconds,
                 scene.width, scene.height, bound);
    std::abort();
  }
  Check(scene, result);
  return 0;
}
