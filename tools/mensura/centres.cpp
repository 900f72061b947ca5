// centres: the circle centre in every search region of a file, found as the
// calibration dialog finds it (the image file reader, the vision library's
// circle search with filter 2), printed as the first half of a record line
// on the console's out; the centre and radius of every region are reported
// on its err.
#include <mensura/korvovis.h>
#include <mensura/platform/read_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "commands.h"
#include "file_checks.h"
#include "record_reader.h"

namespace mensura::tools {
namespace {

// The dialog's smoothing of the coarse circle search.
constexpr int kFilter = mensura::vision::kCircleFilterRadius;

struct Region {
  int left, top, right, bottom;
  int line;
};

bool ReadRegions(const std::string& path, std::vector<Region>& regions, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open region file '" + path + "'";
    return false;
  }
  std::string line, why;
  std::vector<double> v;
  for (int number = 1; ReadTextLine(in, line); ++number) {
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (IsBlank(line)) continue;
    bool ok = ParseNumbers(line, 4, v, why);
    if (ok && !std::all_of(v.begin(), v.end(), [](double d) { return d == std::trunc(d) && std::fabs(d) < 1e9; })) {
      ok = false;
      why = "the values are not whole pixels";
    } else if (ok && (v[0] > v[2] || v[1] > v[3])) {
      ok = false;
      why = v[0] > v[2] ? "left is greater than right" : "top is greater than bottom";
    }
    if (!ok) {
      error = path + ":" + std::to_string(number) + ": " + QuoteLine(line) + ": " + why +
              " (each line holds: left top right bottom)";
      return false;
    }
    regions.push_back(
        {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]), number});
  }
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  if (regions.empty()) {
    error = "region file '" + path + "' holds no region (each line holds: left top right bottom)";
    return false;
  }
  return true;
}

// Why the search found nothing: the search's own reason, with the region's
// place in the image where the region is too small.
std::string WhyNone(const VisImage& image, const Region& r) {
  switch (mensura::vision::WhyNoCircle(&image, r.left, r.top, r.right, r.bottom, &kFilter)) {
    case mensura::vision::CircleMiss::kSeveralDiscs:
      return "the region holds more than one circle (make it hold one)";
    case mensura::vision::CircleMiss::kNoFit:
      return "no circle fits what the region holds (too faint, too blurred or too small)";
    case mensura::vision::CircleMiss::kBadImage:
      return "the image is neither 8-bit grey nor 24-bit colour";
    case mensura::vision::CircleMiss::kRegionTooSmall: {
      const int width = image.ImageWidth(), height = image.ImageHeight();
      const int l = std::max(r.left, 0), t = std::max(r.top, 0);
      const int w = std::min(r.right, width) - l, h = std::min(r.bottom, height) - t;
      if (w <= 0 || h <= 0) return "the region lies outside the image";
      return "the region is smaller than 8 x 8 pixels inside the image";
    }
    case mensura::vision::CircleMiss::kNoBlob:
    case mensura::vision::CircleMiss::kFound:
      break;
  }
  return "the region is blank or noisy, or the circle touches its border";
}

}  // namespace

int Centres(const Console& console, const CentresRequest& request) {
  std::string error;
  if (!CheckReadable(request.imagePath, "image file", error)) return Fail(console, error);
  if (!CheckReadable(request.regionsPath, "region file", error)) return Fail(console, error);
  std::vector<Region> regions;
  if (!ReadRegions(request.regionsPath, regions, error)) return Fail(console, error);
  const std::unique_ptr<VisImage> image = mensura::gdi::ReadImageFile(request.imagePath.c_str());
  if (!image)
    return Fail(console, "cannot read image file '" + request.imagePath + "': not an image this program can decode");

  int missing = 0;
  for (size_t i = 0; i < regions.size(); ++i) {
    const Region& r = regions[i];
    float cx = 0, cy = 0, radius = 0;
    const int found = circle_center_extrt(image.get(), r.left, r.top, r.right, r.bottom, &kFilter, &cx, &cy, &radius);
    if (!request.quiet) std::fprintf(console.err, "region %zu (%d, %d, %d, %d): ", i, r.left, r.top, r.right, r.bottom);
    if (found) {
      std::fprintf(console.out, "%.3f %.3f\n", cx, cy);
      if (!request.quiet) std::fprintf(console.err, "centre (%.3f, %.3f), radius %.3f px\n", cx, cy, radius);
    } else {
      // A line calibrate refuses, in place of the record, so that no world
      // point gets paired with the wrong centre.
      ++missing;
      const std::string why = WhyNone(*image, r);
      std::fprintf(console.out, "no circle in region %zu (line %d): %s\n", i, r.line, why.c_str());
      if (!request.quiet) std::fprintf(console.err, "no circle: %s\n", why.c_str());
    }
  }
  if (missing > 0)
    return Fail(console, std::to_string(missing) + " of " + std::to_string(regions.size()) + " regions hold no circle");
  return kOk;
}

}  // namespace mensura::tools
