// detect: the circles of a calibration plate's grid found in an image (the
// shared image file reader, the vision library's grid detector), printed as
// record lines, or written as a set archive with a search region per circle
// or as a record file.
#include <mensura/calibration.h>
#include <mensura/korvovis.h>
#include <mensura/platform/read_image.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "commands.h"
#include "file_checks.h"
#include "set_file.h"

namespace mensura::tools {
namespace {

std::string Line(const vision::GridCircle& c, bool subpixel) {
  char line[160];
  if (subpixel)
    std::snprintf(line, sizeof line, "%.4f %.4f %.10g %.10g\n", c.cx, c.cy, c.worldX, c.worldY);
  else
    std::snprintf(line, sizeof line, "%ld %ld %.10g %.10g\n", std::lround(c.cx), std::lround(c.cy), c.worldX, c.worldY);
  return line;
}

// Through a temporary file renamed into place, as the set files are written.
bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    error = "cannot write record file '" + path + "': " + std::strerror(errno);
    std::remove(temp.c_str());
  }
  return ok;
}

}  // namespace

int Detect(const Console& console, const DetectRequest& request) {
  std::string error;
  if (!CheckReadable(request.imagePath, "image file", error)) return Fail(console, error);
  const std::unique_ptr<VisImage> image = mensura::gdi::ReadImageFile(request.imagePath.c_str());
  if (!image)
    return Fail(console, "cannot read image file '" + request.imagePath + "': not an image this program can decode");

  const vision::GridResult grid =
      vision::FindCircleGrid(*image, {request.columns, request.rows, request.pitchX, request.pitchY});
  const std::string size = std::to_string(grid.columns) + " x " + std::to_string(grid.rows);
  if (!grid.found) {
    const std::string asked =
        request.columns == 0 ? "no complete grid"
                             : "no " + std::to_string(request.columns) + " x " + std::to_string(request.rows) + " grid";
    return Fail(console, asked + " in '" + request.imagePath + "': " + grid.reason);
  }
  if (request.columns == 0) std::fprintf(console.err, "mensura: found a %s grid\n", size.c_str());
  // World points a record file cannot hold would make a file calibrate refuses.
  const double farthest = std::max((grid.columns - 1) * request.pitchX, (grid.rows - 1) * request.pitchY);
  if (!(farthest <= calibration::kWorldLimit)) {
    char limit[160];
    std::snprintf(limit, sizeof limit, "--pitch puts the grid's far circles at %g, beyond the records' limit of %.0f",
                  farthest, calibration::kWorldLimit);
    return Fail(console, limit);
  }

  if (request.recordsPath) {
    std::string text;
    for (const vision::GridCircle& c : grid.circles) text += Line(c, request.subpixel);
    if (!WriteText(*request.recordsPath, text, error)) return Fail(console, error);
  }
  if (request.setPath) {
    CalibrationSet set;
    set.m_strName = "detected grid";
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(request.imagePath, ec);
    set.m_strImagePath = (ec ? request.imagePath : full.string()).c_str();
    for (const vision::GridCircle& c : grid.circles) {
      CalibrationItem item;
      item.dWorldX = c.worldX;
      item.dWorldY = c.worldY;
      set.AddItem(item);
      // AddItem leaves the pixel point and the region empty; the archive carries both.
      CalibrationItem& added = *set.m_vecCalibrationItems.back();
      added.ptPixel = CPoint(static_cast<int>(std::lround(c.cx)), static_cast<int>(std::lround(c.cy)));
      added.rcRegion = CRect(c.left, c.top, c.right, c.bottom);
    }
    if (!StoreSetFile(*request.setPath, set, error)) return Fail(console, error);
  }
  if (request.setPath || request.recordsPath) {
    std::fprintf(console.out, "%s grid: %zu circles written to %s\n", size.c_str(), grid.circles.size(),
                 (request.setPath ? *request.setPath : *request.recordsPath).c_str());
    return kOk;
  }
  for (const vision::GridCircle& c : grid.circles) std::fputs(Line(c, true).c_str(), console.out);
  return kOk;
}

}  // namespace mensura::tools
