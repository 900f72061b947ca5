// The calibration as the project's programs print it: both parameter sets,
// both matrices and the residual of every record, with their RMS.
#pragma once

#include <cstdio>

class CalibrationSet;

namespace mensura::tools {

struct Residuals {
  double rmsWorld = 0;  // pixel->world, world units
  double rmsPixel = 0;  // world->pixel, pixels
};

// The residuals of the set's records under its current parameters; zero for
// a set without records.
Residuals ComputeResiduals(const CalibrationSet& set);

// True when five parameters (angle, scales, translations) can be a
// calibration: all finite and neither scale 0 (degenerate records leave a
// new set's parameters at zero).
bool UsableParameters(const float p[5]);

// True when either of the set's parameter sets is not usable.
bool ParametersDegenerate(const CalibrationSet& set);

void PrintParameters(std::FILE* out, const char* title, const float p[5]);
void PrintMatrix(std::FILE* out, const char* title, const float m[9]);
// One line per record, then the RMS line.
void PrintResiduals(std::FILE* out, const CalibrationSet& set);
// Parameters, matrices and residuals, in that order.
void PrintCalibration(std::FILE* out, const CalibrationSet& set);

}  // namespace mensura::tools
