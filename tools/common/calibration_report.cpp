/*
 * Prints a calibration set's parameters, matrices and residuals, and judges whether its parameters
 * are usable. Residuals are not stored: the summary and the table each compute them afresh from
 * the set's records and its current fit. The printing functions write to the caller's stream and
 * leave it open.
 */
#include "calibration_report.h"

#include <mensura/calibration.h>

#include <cmath>

namespace mensura::tools {

Residuals ComputeResiduals(const CalibrationSet& set) {
  const auto r = calibration::ComputeResiduals(calibration::RecordPairs(set), calibration::FitOf(set));
  return {r.rmsWorld, r.rmsPixel};
}

bool UsableParameters(const float p[5]) {
  // NaN compares unequal to 0, so the scale test after the loop would let it through; it has to be
  // caught here.
  for (int i = 0; i < 5; ++i)
    if (!std::isfinite(p[i])) return false;
  return p[1] != 0.0f && p[2] != 0.0f;
}

bool ParametersDegenerate(const CalibrationSet& set) {
  return !UsableParameters(set.m_fPixToWorld) || !UsableParameters(set.m_fWorldToPix);
}

void PrintParameters(std::FILE* out, const char* title, const float p[5]) {
  std::fprintf(out, "%s\n", title);
  std::fprintf(out, "  angle         %.9g rad (%.6f deg)\n", p[0], p[0] * 180.0 / M_PI);
  std::fprintf(out, "  scale x       %.9g\n", p[1]);
  std::fprintf(out, "  scale y       %.9g\n", p[2]);
  std::fprintf(out, "  translation y %.9g\n", p[3]);
  std::fprintf(out, "  translation x %.9g\n", p[4]);
}

void PrintMatrix(std::FILE* out, const char* title, const float m[9]) {
  std::fprintf(out, "%s\n", title);
  // The matrix is stored row by row: row 1 prints m[3], m[4] and m[5].
  for (int r = 0; r < 3; ++r) std::fprintf(out, "  [ %15.9g %15.9g %15.9g ]\n", m[3 * r], m[3 * r + 1], m[3 * r + 2]);
}

void PrintResiduals(std::FILE* out, const CalibrationSet& set) {
  std::fprintf(out, "Residuals\n");
  std::fprintf(out, "  %4s %10s %10s %14s %14s %14s %12s\n", "#", "pixel x", "pixel y", "world x", "world y",
               "pix->world", "world->pix");
  // The loop below looks residuals up by position, so RecordPairs must yield one pair per item, in
  // GetItems order.
  const auto r = calibration::ComputeResiduals(calibration::RecordPairs(set), calibration::FitOf(set));
  int index = 0;
  for (const CalibrationItem* item : set.GetItems()) {
    // Copied before the call because index++ is among its arguments, whose evaluation order is
    // unspecified.
    const size_t i = static_cast<size_t>(index);
    std::fprintf(out, "  %4d %10d %10d %14.6f %14.6f %14.6g %12.6g\n", index++, item->ptPixel.x, item->ptPixel.y,
                 item->dWorldX, item->dWorldY, r.world[i].Length(), r.pixel[i].Length());
  }
  std::fprintf(out, "  RMS pixel->world %.6g world units, world->pixel %.6g pixels\n", r.rmsWorld, r.rmsPixel);
}

void PrintCalibration(std::FILE* out, const CalibrationSet& set) {
  PrintParameters(out, "Pixel to world", set.m_fPixToWorld);
  PrintParameters(out, "World to pixel", set.m_fWorldToPix);
  std::fprintf(out, "\n");
  PrintMatrix(out, "Pixel-to-world matrix", set.m_matPixToWorld);
  PrintMatrix(out, "World-to-pixel matrix", set.m_matWorldToPix);
  std::fprintf(out, "\n");
  PrintResiduals(out, set);
}

}  // namespace mensura::tools
