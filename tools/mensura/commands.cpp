/*
 * Carries out calibrate, show and map on requests that are already parsed. Calibrate takes a
 * record file through reading, checks, estimation and residuals, stores the set if asked and then
 * prints the report. Show prints a stored set as it is, while Map loads one, estimates again what
 * the archive does not keep and maps a single point. Results go to the console's out, and failures
 * leave through Fail with a line on err. The checks stand before the estimation and the printing,
 * so a refused input gives a reason and not a number.
 */
#include "commands.h"

#include <mensura/calibration.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "calibration_report.h"
#include "degenerate.h"
#include "file_checks.h"
#include "record_reader.h"
#include "set_file.h"

namespace mensura::tools {
namespace {

using mensura::tools::LoadSetFile;
using mensura::tools::PrintMatrix;
using mensura::tools::PrintParameters;
using mensura::tools::StoreSetFile;

// A residual counts as suspect above this many times the RMS: the usual sign
// of a mistyped point.
constexpr double kSuspectFactor = 3.0;

// to_chars without a precision gives the fewest digits that read back as the same float, and 32
// characters are ample for that. It writes no terminating zero, so the string is built from the
// two pointers.
std::string Shortest(float v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

// Keeps the order and number of the records, so that result i of the estimation's residuals
// belongs to record i. The line number is left behind.
std::vector<calibration::PointPair> Pairs(const std::vector<Record>& records) {
  std::vector<calibration::PointPair> pairs;
  pairs.reserve(records.size());
  for (const Record& rec : records) pairs.push_back({rec.px, rec.py, rec.wx, rec.wy});
  return pairs;
}

// world, pixel and the records they were measured from share one index, and suspects holds such
// indices in rising order.
struct RecordResiduals {
  std::vector<double> world, pixel;  // per record
  double rmsWorld = 0, rmsPixel = 0;
  std::vector<size_t> suspects;  // records whose pixel->world residual is above kSuspectFactor x RMS
};

// Reduces each residual vector to its length and marks the suspects. Two passes are needed,
// because the limit depends on the largest world coordinate of all the records.
RecordResiduals Measure(const std::vector<Record>& records, const calibration::Fit& fit) {
  const calibration::Residuals all = calibration::ComputeResiduals(Pairs(records), fit);
  RecordResiduals r;
  r.rmsWorld = all.rmsWorld;
  r.rmsPixel = all.rmsPixel;
  double extent = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    r.world.push_back(all.world[i].Length());
    r.pixel.push_back(all.pixel[i].Length());
    extent = std::max({extent, std::fabs(records[i].wx), std::fabs(records[i].wy)});
  }
  // Below the single-precision rounding of the parameters nothing is a mistake.
  const double floor = 1e-5 * std::max(extent, 1.0);
  // A residual must pass both limits. With coordinates up to 200 the floor is 0.002: at an RMS of
  // 0.01 a residual of 0.05 is marked, being above 0.03, while at an RMS of 0.00001 one of 0.0001
  // is over three times the RMS but stays below the floor. That keeps an almost perfect fit from
  // reporting rounding noise.
  for (size_t i = 0; i < records.size(); ++i)
    if (r.world[i] > kSuspectFactor * r.rmsWorld && r.world[i] > floor) r.suspects.push_back(i);
  return r;
}

// Expects r to come from Measure on these same records, since both are read with one index.
// subpixel only sets the decimals of the pixel columns: three with it, none for whole pixels.
void PrintResiduals(std::FILE* out, const std::vector<Record>& records, const RecordResiduals& r, bool subpixel) {
  std::fprintf(out, "Residuals (pixel->world in world units, world->pixel in pixels)\n");
  std::fprintf(out, "  %6s %6s %12s %12s %14s %14s %14s %12s\n", "record", "line", "pixel x", "pixel y", "world x",
               "world y", "pix->world", "world->pix");
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& rec = records[i];
    const bool suspect = std::find(r.suspects.begin(), r.suspects.end(), i) != r.suspects.end();
    // A record without a line number of its own gets a dash, as line numbers in a file start at 1.
    const std::string line = rec.line > 0 ? std::to_string(rec.line) : "-";
    std::fprintf(out, "  %6zu %6s %12.*f %12.*f %14.6f %14.6f %14.6g %12.6g%s\n", i, line.c_str(), subpixel ? 3 : 0,
                 rec.px, subpixel ? 3 : 0, rec.py, rec.wx, rec.wy, r.world[i], r.pixel[i],
                 suspect ? "  <- above 3 x RMS" : "");
  }
}

// Printed under --quiet too, so the suspects are still named when the table that marks them is
// left out.
void PrintSummary(std::FILE* out, const std::vector<Record>& records, const RecordResiduals& r,
                  const std::string& path) {
  std::fprintf(out, "%zu records from %s: RMS pixel->world %.6g world units, world->pixel %.6g pixels\n",
               records.size(), path.c_str(), r.rmsWorld, r.rmsPixel);
  if (!r.suspects.empty())
    std::fprintf(out, "Check %s: residual above three times the RMS, the usual sign of a mistyped point\n",
                 NameRecords(records, r.suspects).c_str());
}

}  // namespace

// Returns the failing status so that a command can print and leave in one statement. The message
// should be a single line without its own line end, which is added here.
int Fail(const Console& console, const std::string& message) {
  std::fprintf(console.err, "mensura: %s\n", message.c_str());
  return kFailed;
}

// The steps depend on their order: the pixels are cut before the checks, so the checks see the
// values the estimation will use, and the set file is written before the report is printed.
int Calibrate(const Console& console, const CalibrateRequest& request) {
  const std::string& path = request.recordsPath;
  std::string error;
  if (!CheckReadable(path, "record file", error)) return Fail(console, error);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(console, "cannot open record file '" + path + "': " + std::strerror(errno));
  std::vector<Record> records;
  if (request.lenient) {
    records = ReadRecordsLenient(in);
    // The lenient reader hands back no error, because it takes unreadable words as 0, so only the
    // state of the stream can tell that reading broke off.
    if (in.bad()) return Fail(console, "cannot read record file '" + path + "'");
  } else if (!ReadRecordsStrict(in, path, records, error)) {
    return Fail(console, error);
  }
  if (!request.subpixel)
    for (Record& rec : records) {  // whole pixels, cut as the dialog's import cuts them
      // Cuts towards zero and does not round: 12.9 becomes 12 and -3.7 becomes -3. Two points that
      // differ only in their fractions therefore fall on the same pixel before the checks below.
      rec.px = std::trunc(rec.px);
      rec.py = std::trunc(rec.py);
    }
  if (records.size() < 3)
    return Fail(console, "record file '" + path + "' has " + std::to_string(records.size()) +
                             " records; at least three are needed");
  // An empty text means the records are usable; otherwise it holds the reason. It must come before
  // the estimation, which needs points that determine a mapping.
  const std::string degenerate = DescribeDegenerate(records);
  if (!degenerate.empty()) return Fail(console, "the records of '" + path + "' are degenerate: " + degenerate);
  // A contradiction is refused in the strict reading; the lenient one reads
  // as the dialog imports, whose two-word lines repeat the world point of the
  // line before by design, and only warns.
  const std::string contradiction = DescribeContradiction(records);
  if (!contradiction.empty() && !request.lenient)
    return Fail(console, "the records of '" + path + "' contradict each other: " + contradiction);
  if (!contradiction.empty()) std::fprintf(console.err, "mensura: warning: %s\n", contradiction.c_str());
  for (const std::string& repeat : DescribeRepeats(records))
    std::fprintf(console.err, "mensura: warning: %s\n", repeat.c_str());

  // The set stores whole pixels: with --subpixel each point is rounded to
  // the pixel that holds it; both parameter sets come from the points as read.
  CalibrationSet set;
  for (const Record& rec : records) {
    CalibrationItem item;
    // Changes a value only with --subpixel; without it the pixels are whole by now.
    item.ptPixel = CPoint(calibration::NearestWholePixel(rec.px), calibration::NearestWholePixel(rec.py));
    item.dWorldX = rec.wx;
    item.dWorldY = rec.wy;
    set.AddItem(item);
  }
  calibration::Fit fit;
  // Estimates from the records as read and not from the set, whose items have lost their
  // fractions. The result is then copied into the set, so its parameters can be finer than its own
  // records would give.
  calibration::EstimateFit(Pairs(records), fit);
  std::copy(fit.pixToWorld.begin(), fit.pixToWorld.end(), set.m_fPixToWorld);
  std::copy(fit.worldToPix.begin(), fit.worldToPix.end(), set.m_fWorldToPix);
  // Both directions have to be usable, although the archive keeps only one, because the report and
  // the residuals use both.
  if (!UsableParameters(set.m_fPixToWorld) || !UsableParameters(set.m_fWorldToPix))
    return Fail(console,
                "the estimation from '" + path + "' gave no usable parameters (a scale of 0 or a value not finite)");
  // Comes after both parameter arrays are filled and checked, so that the matrices printed below
  // belong to this fit.
  set.BuildMatrices();
  // Measured against the same points the fit was made from, so with --subpixel the rounding in the
  // set does not show up as a residual.
  const RecordResiduals residuals = Measure(records, fit);
  // Write first, so that a failure leaves one line on stderr and nothing half-printed.
  if (request.outPath && !StoreSetFile(*request.outPath, set, error)) return Fail(console, error);

  if (!request.quiet) {
    std::fprintf(console.out, "Records: %zu from %s%s\n\n", records.size(), path.c_str(),
                 request.subpixel ? " (sub-pixel)" : "");
    PrintParameters(console.out, "Pixel to world", set.m_fPixToWorld);
    PrintParameters(console.out, "World to pixel", set.m_fWorldToPix);
    std::fprintf(console.out, "\n");
    PrintMatrix(console.out, "Pixel-to-world matrix", set.m_matPixToWorld);
    PrintMatrix(console.out, "World-to-pixel matrix", set.m_matWorldToPix);
    std::fprintf(console.out, "\n");
    PrintResiduals(console.out, records, residuals, request.subpixel);
    std::fprintf(console.out, "\n");
  }
  PrintSummary(console.out, records, residuals, path);
  if (request.outPath) {
    std::fprintf(console.out, "Wrote %s", request.outPath->c_str());
    if (request.subpixel)
      std::fprintf(console.out,
                   " (the records in whole pixels, rounded; both parameter sets from the sub-pixel points, of which"
                   " the archive keeps the pixel-to-world one)");
    std::fprintf(console.out, "\n");
  }
  return kOk;
}

// Estimates nothing and judges nothing: a set that was never calibrated is shown with the values
// it holds. Floats are printed with nine significant digits, enough to read back the same float.
int Show(const Console& console, const std::string& setPath) {
  CalibrationSet set;
  std::string error;
  if (!LoadSetFile(setPath, set, error)) return Fail(console, error);
  std::fprintf(console.out, "Name:            %s\n", set.m_strName.GetString());
  std::fprintf(console.out, "Image path:      %s\n", set.m_strImagePath.GetString());
  std::fprintf(console.out, "Numeric:         %s, value %.9g\n", set.m_bNumeric ? "on" : "off", set.m_fNumericValue);
  PrintParameters(console.out, "Pixel to world (stored)", set.m_fPixToWorld);
  std::fprintf(console.out, "Auxiliary values\n");
  // The position in this table is the index into m_fAux. Entries 0 to 6 have no name and print
  // with their index alone. Map relies on 10 and 11 as the offsets, so the names must stay on
  // their places.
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
  for (int i = 0; i < 13; ++i) std::fprintf(console.out, "  [%2d] %-18s %.9g\n", i, kAuxNames[i], set.m_fAux[i]);
  std::fprintf(console.out, "Records: %d\n", set.GetItemCount());
  int index = 0;
  for (const CalibrationItem* item : set.GetItems())
    std::fprintf(console.out, "  %4d pixel (%d, %d) world (%.9g, %.9g) region (%d, %d, %d, %d)\n", index++,
                 item->ptPixel.x, item->ptPixel.y, item->dWorldX, item->dWorldY, item->rcRegion.left,
                 item->rcRegion.top, item->rcRegion.right, item->rcRegion.bottom);
  std::fprintf(console.out, "Points: %d\n", set.GetPointCount());
  // The points are numbered from 0 again, apart from the records above them.
  index = 0;
  for (const CPoint& p : set.GetPoints()) std::fprintf(console.out, "  %4d (%d, %d)\n", index++, p.x, p.y);
  return kOk;
}

// Brings the set into a complete state first, with both parameter arrays and the matrices, and
// only then looks at the mode to map the one point.
int Map(const Console& console, const MapRequest& request) {
  CalibrationSet set;
  std::string error;
  if (!LoadSetFile(request.setPath, set, error)) return Fail(console, error);
  if (set.GetItemCount() < 3)
    return Fail(console, "set '" + request.setPath + "' has " + std::to_string(set.GetItemCount()) +
                             " records; at least three are needed");
  // The archive keeps the pixel-to-world parameters, which a host maps with;
  // the world-to-pixel values and the matrices are not archived and are
  // estimated again from the records (whole pixels). A set stored before any
  // estimation gets its pixel-to-world parameters from the records too.
  // Either way a set without a calibration maps nothing: zeros out would
  // read as a result.
  float stored[5];
  // A copy is needed because EstimateParameters below overwrites the array in the set.
  std::copy(set.m_fPixToWorld, set.m_fPixToWorld + 5, stored);
  // Five zeros mean that no estimation was ever stored; one value other than 0 is enough to count
  // as estimated.
  const bool estimated = std::any_of(stored, stored + 5, [](float v) { return v != 0.0f; });
  const std::vector<Record> records = RecordsOf(set);
  std::string degenerate = DescribeDegenerate(records);
  // Looks for a contradiction only if the records are not degenerate, so the message gives the
  // first reason found.
  if (degenerate.empty()) degenerate = DescribeContradiction(records);
  // Bad records matter only if the answer depends on them. A set with stored parameters and all
  // its points on one line still maps by the parameters or numerically, but is refused for
  // --to-pixel and --matrix, whose values come from the records.
  const bool needRecords = !estimated || request.mode == MapMode::ToPixel || request.mode == MapMode::Matrix;
  if (needRecords && !degenerate.empty())
    return Fail(console, "set '" + request.setPath + "' holds no calibration: " + degenerate);
  if (estimated && !UsableParameters(stored))
    return Fail(console, "set '" + request.setPath +
                             "' holds no calibration: its pixel-to-world parameters have a scale of 0 or a value "
                             "that is not finite");
  // Fills both directions from the records. The stored pixel-to-world values are then put back, so
  // that the mapping matches what the set was saved with, and the matrices are built last to agree
  // with them.
  set.EstimateParameters();
  if (estimated) std::copy(stored, stored + 5, set.m_fPixToWorld);
  set.BuildMatrices();
  // Tested again after the estimation, as the records may pass the checks and still give no usable
  // scale. The world-to-pixel side counts only when the mode needs the records.
  if (!UsableParameters(set.m_fPixToWorld) || (needRecords && !UsableParameters(set.m_fWorldToPix)))
    return Fail(console, "set '" + request.setPath +
                             "' holds no calibration: the estimation from its records gave no "
                             "usable parameters");

  const float x = request.x, y = request.y, a = request.angle;
  // The point and angle as typed: the shortest text that reads back as the
  // same float, so that 0.1 is echoed as 0.1, not 0.100000001.
  const std::string tx = Shortest(x), ty = Shortest(y), ta = Shortest(a);
  float ox = 0, oy = 0, oa = 0;
  switch (request.mode) {
    case MapMode::Parameters:
      // Takes the angle in radians and gives it back in degrees, as the printed units say.
      set.MapPoint(x, y, a, &ox, &oy, &oa);
      std::fprintf(console.out, "pixel (%s, %s) angle %s rad -> world (%.9g, %.9g) angle %.9g deg\n", tx.c_str(),
                   ty.c_str(), ta.c_str(), ox, oy, oa);
      break;
    case MapMode::Numeric:
      set.MapPointEx(x, y, a, &ox, &oy, &oa);
      std::fprintf(
          console.out, "pixel (%s, %s) angle %s rad -> world (%.9g, %.9g) angle %.9g deg (%s)\n", tx.c_str(),
          ty.c_str(), ta.c_str(), ox, oy, oa,
          set.m_bNumeric ? "numeric calibration" : "numeric calibration is off in this set: the parameter mapping");
      break;
    case MapMode::Matrix:
      // Gives a moved point only, so no angle is asked for and none is printed.
      set.MapPointByMatrix(x, y, a, &ox, &oy, nullptr);
      std::fprintf(console.out,
                   "point (%s, %s) angle %s rad -> moved by the rotated world-to-pixel translation (%.9g, %.9g)\n",
                   tx.c_str(), ty.c_str(), ta.c_str(), ox, oy);
      break;
    case MapMode::ToPixel: {
      // The inverse of the parameter mapping: the offsets it subtracts are
      // added back before the world-to-pixel parameters apply.
      double px = 0, py = 0;
      // With an offset x of 2.5, a world x of 10 enters the parameters as 12.5. Leaving the
      // offsets out would shift the pixel for every set where they are not 0.
      calibration::MapWith(calibration::FitOf(set).worldToPix, x + set.m_fAux[10], y + set.m_fAux[11], px, py);
      std::fprintf(console.out, "world (%s, %s) -> pixel (%.9g, %.9g)\n", tx.c_str(), ty.c_str(), px, py);
      break;
    }
  }
  return kOk;
}

}  // namespace mensura::tools
