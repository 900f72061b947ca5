/*
 * Turns one target layout into a synthetic photograph and the data that describes it. KnownCircles
 * maps the grid through the transform, and the renderer, the calibration set and the record text
 * all start from its list, so they agree on order and position. Rendering goes from disc coverage
 * through blur to noisy grey levels, which the BMP writer then stores. The transform can also be
 * written as text, read back, and compared with an estimate.
 */
#include "sample_target.h"

#include <mensura/calibration.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace mensura::tools {

void Transform::PixelToWorld(double px, double py, double& wx, double& wy) const {
  const double c = std::cos(angle), s = std::sin(angle);
  const double x = scaleX * px, y = scaleY * py;
  wx = c * x - s * y + translationX;
  wy = s * x + c * y + translationY;
}

// Inverts PixelToWorld step by step: subtract the translation, rotate by the transpose, divide by
// the scales, which must not be 0. With the default transform, world (0, 0) lands near pixel
// (106.8, 651.1).
void Transform::WorldToPixel(double wx, double wy, double& px, double& py) const {
  const double c = std::cos(angle), s = std::sin(angle);
  const double dx = wx - translationX, dy = wy - translationY;
  px = (c * dx + s * dy) / scaleX;
  py = (-s * dx + c * dy) / scaleY;
}

TargetSpec TargetSpec::Default() {
  TargetSpec layout;
  // About 13 pixels per millimetre, turned by 2 degrees, the two axes 2 %
  // apart, image y down and world y up.
  layout.transform.angle = 0.035;
  layout.transform.scaleX = 0.075;
  layout.transform.scaleY = -0.0765;
  // The translation is the world point of pixel (0, 0). The default grid spans x 0 to 60 and y 0
  // to 40, so that pixel lies to the left of it and above it.
  layout.transform.translationX = -9.75;
  layout.transform.translationY = 49.5;
  return layout;
}

std::vector<Circle> KnownCircles(const TargetSpec& layout) {
  std::vector<Circle> circles;
  for (int r = 0; r < layout.rows; ++r)
    for (int c = 0; c < layout.columns; ++c) {
      // The pixel fields are placeholders until WorldToPixel fills them. Circle (r, c) ends up at
      // index r * columns + c: with 7 columns, r = 1 and c = 2 give index 9 at world (20, 10).
      Circle circle{c * layout.pitch, r * layout.pitch, 0, 0};
      layout.transform.WorldToPixel(circle.worldX, circle.worldY, circle.pixelX, circle.pixelY);
      circles.push_back(circle);
    }
  return circles;
}

namespace {

// Fraction of the pixel (x, y) that lies inside the disc of `circle`:
// exact 0 or 1 away from the edge, a supersampled count near it.
double Coverage(const TargetSpec& layout, const Circle& circle, int x, int y) {
  const Transform& t = layout.transform;
  const double r2 = layout.radius * layout.radius;
  // Samples are tested in world space, where the disc is a true circle; in the image, unequal
  // scales make it an ellipse.
  auto inside = [&](double px, double py) {
    double wx, wy;
    t.PixelToWorld(px, py, wx, wy);
    const double dx = wx - circle.worldX, dy = wy - circle.worldY;
    return dx * dx + dy * dy < r2;
  };
  // A pixel is at most half a diagonal from its centre; the largest scale
  // turns that into a world distance.
  const double reach = 0.7072 * std::max(std::abs(t.scaleX), std::abs(t.scaleY));
  double wx, wy;
  t.PixelToWorld(x, y, wx, wy);
  const double d = std::hypot(wx - circle.worldX, wy - circle.worldY);
  // With the default layout reach is 0.7072 * 0.0765, about 0.054, so only pixels whose centres
  // lie roughly 2.546 to 2.654 from the disc centre are supersampled.
  if (d + reach < layout.radius) return 1.0;
  if (d - reach > layout.radius) return 0.0;
  const int n = layout.supersampling;
  int hits = 0;
  // Samples sit at the centres of n x n cells, symmetric about the pixel centre: for n = 16 the
  // offsets run from -0.46875 to 0.46875.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) hits += inside(x - 0.5 + (i + 0.5) / n, y - 0.5 + (j + 0.5) / n);
  return static_cast<double>(hits) / (n * n);
}

// Separable Gaussian blur, the image continued by its edge pixels.
void Blur(std::vector<double>& image, int width, int height, double sigma) {
  if (sigma <= 0) return;
  // A sigma of 1.2 gives ceil(4.2) = 5, hence 11 weights.
  const int radius = static_cast<int>(std::ceil(3.5 * sigma));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int k = -radius; k <= radius; ++k) sum += kernel[k + radius] = std::exp(-0.5 * k * k / (sigma * sigma));
  // Weights that sum to 1 leave flat areas unchanged and keep coverage within 0 to 1, apart from
  // rounding.
  for (double& k : kernel) k /= sum;
  // Each pass needs its neighbours unblurred in its own direction, so the row pass writes to tmp
  // and the column pass writes back.
  std::vector<double> tmp(image.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 0;
      for (int k = -radius; k <= radius; ++k)
        v += kernel[k + radius] * image[static_cast<size_t>(y) * width + std::clamp(x + k, 0, width - 1)];
      tmp[static_cast<size_t>(y) * width + x] = v;
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 0;
      for (int k = -radius; k <= radius; ++k)
        v += kernel[k + radius] * tmp[static_cast<size_t>(std::clamp(y + k, 0, height - 1)) * width + x];
      image[static_cast<size_t>(y) * width + x] = v;
    }
}

// Standard normal deviates by Box-Muller from mt19937, whose sequence the
// standard fixes, so the noise is the same with every library.
class Gaussian {
 public:
  explicit Gaussian(std::uint32_t seed) : m_engine(seed) {}
  // Each pair of uniform draws yields two deviates: the cosine one is returned now and the sine
  // one is kept for the next call.
  double Next() {
    if (m_hasSpare) {
      m_hasSpare = false;
      return m_spare;
    }
    // Adding 1 keeps u1 above 0, where the logarithm would be infinite. Separate statements fix
    // the order of the two draws, on which the repeatable sequence depends.
    const double u1 = (m_engine() + 1.0) / 4294967297.0;  // (0, 1)
    const double u2 = m_engine() / 4294967296.0;
    const double r = std::sqrt(-2.0 * std::log(u1));
    m_spare = r * std::sin(2.0 * M_PI * u2);
    m_hasSpare = true;
    return r * std::cos(2.0 * M_PI * u2);
  }

 private:
  std::mt19937 m_engine;
  double m_spare = 0;
  bool m_hasSpare = false;
};

// Appends the low bytes of v, lowest first, whatever the byte order of the host: 54 in 4 bytes
// becomes 36 00 00 00 in hex.
void PutLE(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::vector<std::uint8_t> RenderTarget(const TargetSpec& layout) {
  const int w = layout.width, h = layout.height;
  std::vector<double> coverage(static_cast<size_t>(w) * h, 0.0);
  // The smaller scale gives the longer radius in pixels, so the box holds the whole ellipse: 2.6 /
  // 0.075 + 2 is about 36.7 by default.
  const double extent =
      layout.radius / std::min(std::abs(layout.transform.scaleX), std::abs(layout.transform.scaleY)) + 2;
  for (const Circle& c : KnownCircles(layout)) {
    // Clipping to the image draws only the visible part of a disc; one wholly outside gives an
    // empty range.
    const int x0 = std::max(0, static_cast<int>(std::floor(c.pixelX - extent)));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(c.pixelX + extent)));
    const int y0 = std::max(0, static_cast<int>(std::floor(c.pixelY - extent)));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(c.pixelY + extent)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double& v = coverage[static_cast<size_t>(y) * w + x];
        // The cap keeps overlapping discs from becoming darker than a single disc.
        v = std::min(1.0, v + Coverage(layout, c, x, y));
      }
  }
  // Blurring comes before the noise is added, so the noise stays independent from pixel to pixel.
  Blur(coverage, w, h, layout.blurSigma);
  Gaussian noise(layout.noiseSeed);
  std::vector<std::uint8_t> grey(coverage.size());
  for (size_t i = 0; i < grey.size(); ++i) {
    // Coverage blends the two levels: by default 0 gives 205, 0.5 gives 125 and 1 gives 45, before
    // noise. One deviate is drawn per pixel in row order, so changing the loop order changes the
    // image.
    const double v = layout.ground + (layout.disc - layout.ground) * coverage[i] + layout.noiseSigma * noise.Next();
    // Clamping comes before the narrowing cast, which would otherwise wrap 256 to 0.
    grey[i] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return grey;
}

Region RegionAbout(const TargetSpec& layout, const Circle& circle) {
  const int half = layout.regionSize / 2;
  const int cx = static_cast<int>(std::lround(circle.pixelX)), cy = static_cast<int>(std::lround(circle.pixelY));
  // Adding regionSize to the left and top edges keeps the size exact for odd values too: 5 gives
  // cx - 2 to cx + 3. The region is not clipped to the image.
  return {cx - half, cy - half, cx - half + layout.regionSize, cy - half + layout.regionSize};
}

bool WriteBmp24(const std::string& path, int width, int height, const std::vector<std::uint8_t>& grey) {
  if (width <= 0 || height <= 0 || grey.size() != static_cast<size_t>(width) * height) return false;
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const std::uint32_t stride = (3u * width + 3u) & ~3u;
  const std::uint32_t pixelBytes = stride * height;
  std::string out;
  // The pixels start after a 14-byte file header and a 40-byte info header, 54 bytes in all.
  out.reserve(54 + pixelBytes);
  // File header
  out += "BM";
  PutLE(out, 54 + pixelBytes, 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);  // offset of the pixels
  // Info header
  PutLE(out, 40, 4);
  PutLE(out, width, 4);
  PutLE(out, height, 4);  // positive: rows bottom-up
  PutLE(out, 1, 2);       // planes
  PutLE(out, 24, 2);      // bits per pixel
  PutLE(out, 0, 4);       // uncompressed
  PutLE(out, pixelBytes, 4);
  PutLE(out, 2835, 4);  // 72 dpi
  PutLE(out, 2835, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  for (int y = height - 1; y >= 0; --y) {
    const std::uint8_t* row = grey.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) out.append(3, static_cast<char>(row[x]));
    out.append(stride - 3u * width, '\0');
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Closing before the test makes a failed final flush count as a failure.
  file.close();
  return static_cast<bool>(file);
}

void FillSampleSet(const TargetSpec& layout, const std::string& imagePath, CalibrationSet& set) {
  set.m_strName = "sample target";
  set.m_strImagePath = imagePath.c_str();
  for (const Circle& c : KnownCircles(layout)) {
    const Region r = RegionAbout(layout, c);
    CalibrationItem item;
    item.dWorldX = c.worldX;
    item.dWorldY = c.worldY;
    // The region is set through back(), so this relies on AddItem putting the new record last.
    set.AddItem(item);
    // AddItem leaves the region empty; the archive carries it.
    set.m_vecCalibrationItems.back()->rcRegion = CRect(r.left, r.top, r.right, r.bottom);
  }
}

std::string RecordFileText(const TargetSpec& layout) {
  std::string text;
  char line[128];
  for (const Circle& c : KnownCircles(layout)) {
    // The default layout's first line is "107 651 0 0".
    std::snprintf(line, sizeof line, "%ld %ld %.6g %.6g\n", std::lround(c.pixelX), std::lround(c.pixelY), c.worldX,
                  c.worldY);
    text += line;
  }
  return text;
}

namespace {
// Shared by the writer and the reader; the order must match both values in TransformText and
// fields in ReadTransform.
constexpr const char* kKeys[5] = {"angle", "scale_x", "scale_y", "translation_x", "translation_y"};
}

std::string TransformText(const Transform& t) {
  const double values[5] = {t.angle, t.scaleX, t.scaleY, t.translationX, t.translationY};
  std::string text = "# pixel to world: world = R(angle) diag(scale_x, scale_y) pixel + translation\n";
  char line[96];
  for (int i = 0; i < 5; ++i) {
    // Seventeen significant digits are enough to recover the same double on reading.
    std::snprintf(line, sizeof line, "%s %.17g\n", kKeys[i], values[i]);
    text += line;
  }
  return text;
}

bool ReadTransform(const std::string& text, Transform& t) {
  std::map<std::string, double> values;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    words.imbue(std::locale::classic());
    std::string key;
    double v;
    // Lines that do not parse and non-finite values are passed over, unknown keys have no effect,
    // and a repeated key keeps its last valid value.
    if (words >> key >> v && std::isfinite(v)) values[key] = v;
  }
  // Values are gathered in a local first, so t stays unchanged when a key is missing.
  Transform read;
  double* fields[5] = {&read.angle, &read.scaleX, &read.scaleY, &read.translationX, &read.translationY};
  for (int i = 0; i < 5; ++i) {
    auto it = values.find(kKeys[i]);
    if (it == values.end()) return false;
    *fields[i] = it->second;
  }
  t = read;
  return true;
}

Agreement CompareWithKnown(const Transform& known, const float estimated[5], int width, int height) {
  Transform e;
  e.angle = estimated[0];
  e.scaleX = estimated[1];
  e.scaleY = estimated[2];
  // The estimate holds the y translation before the x one, unlike kKeys.
  e.translationY = estimated[3];
  e.translationX = estimated[4];
  Agreement a;
  a.angle = e.angle - known.angle;
  // A relative error needs non-zero known scales: 0.0765 against 0.075 gives 0.02.
  a.scaleX = e.scaleX / known.scaleX - 1;
  a.scaleY = e.scaleY / known.scaleY - 1;
  a.translationX = e.translationX - known.translationX;
  a.translationY = e.translationY - known.translationY;
  // Pixel corners of the image: pixel (x, y) covers x - 0.5 .. x + 0.5.
  for (double px : {-0.5, width - 0.5})
    for (double py : {-0.5, height - 0.5}) {
      double kx, ky, ex, ey;
      known.PixelToWorld(px, py, kx, ky);
      e.PixelToWorld(px, py, ex, ey);
      a.largestWorld = std::max(a.largestWorld, std::hypot(ex - kx, ey - ky));
    }
  // The geometric mean of the two scales serves as the pixel size, with abs because scaleY may be
  // negative. By default it is about 0.0757, so an error of that many world units counts as one
  // pixel.
  a.largestPixels = a.largestWorld / std::sqrt(std::abs(known.scaleX * known.scaleY));
  return a;
}

}  // namespace mensura::tools
