#include "commands.h"

#include <mensura/calibration.h>
#include <mensura/korvovis.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace mensura::cli {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "mensura: %s\n", message.c_str());
  return kFailed;
}

// Refuses what cannot be read as a file before opening it, so that a
// directory or a missing file gets its own message.
bool CheckReadable(const std::string& path, const char* what, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = std::string("cannot open ") + what + " '" + path + "': " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = std::string("cannot read ") + what + " '" + path + "': it is a directory";
    return false;
  }
  return true;
}

bool LoadSet(const std::string& path, CalibrationSet& set, std::string& error) {
  if (!CheckReadable(path, "set file", error)) return false;
  try {
    CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
    CArchive ar(&file, CArchive::load);
    set.Serialize(ar);
  } catch (const CArchiveException& e) {
    error = "corrupt set file '" + path + "': " + e.GetMessage().str();
    return false;
  } catch (const CException& e) {
    error = "cannot read set file '" + path + "': " + e.GetMessage().str();
    return false;
  }
  return true;
}

bool StoreSet(const std::string& path, CalibrationSet& set, std::string& error) {
  try {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    CArchive ar(&file, CArchive::store);
    set.Serialize(ar);
    ar.Close();
    file.Close();
  } catch (const CException& e) {
    error = "cannot write set file '" + path + "': " + e.GetMessage().str();
    return false;
  }
  return true;
}

void PrintParameters(const char* title, const float p[5]) {
  std::printf("%s\n", title);
  std::printf("  angle         %.9g rad (%.6f deg)\n", p[0], p[0] * 180.0 / M_PI);
  std::printf("  scale x       %.9g\n", p[1]);
  std::printf("  scale y       %.9g\n", p[2]);
  std::printf("  translation y %.9g\n", p[3]);
  std::printf("  translation x %.9g\n", p[4]);
}

void PrintMatrix(const char* title, const float m[9]) {
  std::printf("%s\n", title);
  for (int r = 0; r < 3; ++r) std::printf("  [ %15.9g %15.9g %15.9g ]\n", m[3 * r], m[3 * r + 1], m[3 * r + 2]);
}

void Apply(const float p[5], double x, double y, double& xOut, double& yOut) {
  float fx = 0, fy = 0;
  affine_trans_point_2d(static_cast<float>(x), static_cast<float>(y), &p[0], &p[1], &p[2], &p[3], &p[4], &fx, &fy);
  xOut = fx;
  yOut = fy;
}

void PrintResiduals(const CalibrationSet& set) {
  std::printf("Residuals\n");
  std::printf("  %4s %10s %10s %14s %14s %14s %12s\n", "#", "pixel x", "pixel y", "world x", "world y", "pix->world",
              "world->pix");
  double sumWorld = 0, sumPixel = 0;
  int index = 0;
  const auto items = set.GetItems();
  for (const CalibrationItem* item : items) {
    double wx, wy, px, py;
    Apply(set.m_fPixToWorld, item->ptPixel.x, item->ptPixel.y, wx, wy);
    Apply(set.m_fWorldToPix, item->dWorldX, item->dWorldY, px, py);
    const double dWorld = std::hypot(wx - item->dWorldX, wy - item->dWorldY);
    const double dPixel = std::hypot(px - item->ptPixel.x, py - item->ptPixel.y);
    sumWorld += dWorld * dWorld;
    sumPixel += dPixel * dPixel;
    std::printf("  %4d %10d %10d %14.6f %14.6f %14.6g %12.6g\n", index++, item->ptPixel.x, item->ptPixel.y,
                item->dWorldX, item->dWorldY, dWorld, dPixel);
  }
  const double n = static_cast<double>(items.size());
  std::printf("  RMS pixel->world %.6g world units, world->pixel %.6g pixels\n", std::sqrt(sumWorld / n),
              std::sqrt(sumPixel / n));
}

bool Degenerate(const CalibrationSet& set) {
  // Degenerate records leave the parameters of a new set at zero.
  for (const float* p : {set.m_fPixToWorld, set.m_fWorldToPix})
    if (p[1] == 0.0f || p[2] == 0.0f || !std::isfinite(p[1]) || !std::isfinite(p[2])) return true;
  return false;
}

}  // namespace

int Calibrate(const std::string& recordsPath, const std::optional<std::string>& outPath) {
  std::string error;
  if (!CheckReadable(recordsPath, "record file", error)) return Fail(error);
  std::ifstream in(recordsPath, std::ios::binary);
  if (!in) return Fail("cannot open record file '" + recordsPath + "': " + std::strerror(errno));
  CalibrationSet set;
  ReadRecordFile(in, &set);
  if (in.bad()) return Fail("cannot read record file '" + recordsPath + "'");
  if (set.GetItemCount() < 3)
    return Fail("record file '" + recordsPath + "' has " + std::to_string(set.GetItemCount()) +
                " records; at least three are needed");
  set.EstimateParameters();
  if (Degenerate(set))
    return Fail("the records of '" + recordsPath + "' are degenerate: the points repeat or lie on one line");
  set.BuildMatrices();
  // Write first, so that a failure leaves one line on stderr and nothing half-printed.
  if (outPath && !StoreSet(*outPath, set, error)) return Fail(error);

  std::printf("Records: %d from %s\n\n", set.GetItemCount(), recordsPath.c_str());
  PrintParameters("Pixel to world", set.m_fPixToWorld);
  PrintParameters("World to pixel", set.m_fWorldToPix);
  std::printf("\n");
  PrintMatrix("Pixel-to-world matrix", set.m_matPixToWorld);
  PrintMatrix("World-to-pixel matrix", set.m_matWorldToPix);
  std::printf("\n");
  PrintResiduals(set);
  if (outPath) std::printf("\nWrote %s\n", outPath->c_str());
  return kOk;
}

int Show(const std::string& setPath) {
  CalibrationSet set;
  std::string error;
  if (!LoadSet(setPath, set, error)) return Fail(error);
  std::printf("Name:            %s\n", set.m_strName.GetString());
  std::printf("Image path:      %s\n", set.m_strImagePath.GetString());
  std::printf("Numeric:         %s, value %.9g\n", set.m_bNumeric ? "on" : "off", set.m_fNumericValue);
  PrintParameters("Pixel to world (stored)", set.m_fPixToWorld);
  std::printf("Auxiliary values\n");
  static const char* const kAuxNames[13] = {"",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "rotation centre x",
                                            "rotation centre y",
                                            "reference angle",
                                            "offset x",
                                            "offset y",
                                            "angle offset"};
  for (int i = 0; i < 13; ++i) std::printf("  [%2d] %-18s %.9g\n", i, kAuxNames[i], set.m_fAux[i]);
  std::printf("Records: %d\n", set.GetItemCount());
  int index = 0;
  for (const CalibrationItem* item : set.GetItems())
    std::printf("  %4d pixel (%d, %d) world (%.9g, %.9g) region (%d, %d, %d, %d)\n", index++, item->ptPixel.x,
                item->ptPixel.y, item->dWorldX, item->dWorldY, item->rcRegion.left, item->rcRegion.top,
                item->rcRegion.right, item->rcRegion.bottom);
  std::printf("Points: %d\n", set.GetPointCount());
  index = 0;
  for (const CPoint& p : set.GetPoints()) std::printf("  %4d (%d, %d)\n", index++, p.x, p.y);
  return kOk;
}

int Map(const MapRequest& request) {
  CalibrationSet set;
  std::string error;
  if (!LoadSet(request.setPath, set, error)) return Fail(error);
  // World-to-pixel values and the matrices are not archived: estimate them again.
  if (set.EstimateParameters() == 0)
    return Fail("set '" + request.setPath + "' has " + std::to_string(set.GetItemCount()) +
                " records; at least three are needed");
  set.BuildMatrices();
  float x = 0, y = 0, angle = 0;
  switch (request.mode) {
    case MapMode::Parameters:
      set.MapPoint(request.x, request.y, request.angle, &x, &y, &angle);
      std::printf("%.9g %.9g %.9g\n", x, y, angle);
      break;
    case MapMode::Numeric:
      set.MapPointEx(request.x, request.y, request.angle, &x, &y, &angle);
      std::printf("%.9g %.9g %.9g\n", x, y, angle);
      break;
    case MapMode::Matrix:
      set.MapPointByMatrix(request.x, request.y, request.angle, &x, &y, nullptr);
      std::printf("%.9g %.9g\n", x, y);
      break;
  }
  return kOk;
}

}  // namespace mensura::cli
