#include "commands.h"

#include <mensura/calibration.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "calibration_report.h"
#include "set_file.h"

namespace mensura::cli {
namespace {

using namespace mensura::tools;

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
  if (ParametersDegenerate(set))
    return Fail("the records of '" + recordsPath + "' are degenerate: the points repeat or lie on one line");
  set.BuildMatrices();
  // Write first, so that a failure leaves one line on stderr and nothing half-printed.
  if (outPath && !StoreSetFile(*outPath, set, error)) return Fail(error);

  std::printf("Records: %d from %s\n\n", set.GetItemCount(), recordsPath.c_str());
  PrintCalibration(stdout, set);
  if (outPath) std::printf("\nWrote %s\n", outPath->c_str());
  return kOk;
}

int Show(const std::string& setPath) {
  CalibrationSet set;
  std::string error;
  if (!LoadSetFile(setPath, set, error)) return Fail(error);
  std::printf("Name:            %s\n", set.m_strName.GetString());
  std::printf("Image path:      %s\n", set.m_strImagePath.GetString());
  std::printf("Numeric:         %s, value %.9g\n", set.m_bNumeric ? "on" : "off", set.m_fNumericValue);
  PrintParameters(stdout, "Pixel to world (stored)", set.m_fPixToWorld);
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
  if (!LoadSetFile(request.setPath, set, error)) return Fail(error);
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
