// Camera-parameter estimation from point pairs and point mapping with the
// estimated parameters.
//
// The model maps a source point p to a target point q:
//   q = R(angle) * diag(sx, sy) * p + (tx, ty),  R(a) = [[cos a, -sin a], [sin a, cos a]],
// a counter-clockwise rotation in mathematical axes (x right, y up). The five
// parameters travel in the order angle, sx, sy, ty, tx: the y translation comes
// before the x translation, and every function here reads and writes them so.
#pragma once

// Fits the model to n pairs (x1[i], y1[i]) -> (x2[i], y2[i]) by least squares:
// the returned parameters minimise the sum of squared distances between the
// mapped sources and the targets over all five parameters (a closed form,
// computed in double precision, rounded to float at the end).
//
// Outputs: angle in radians in (-pi, pi] (the float nearest pi is the top),
// the scales sx and sy, the translations ty and tx. A scale may be negative:
// a mirrored frame (image y down, world y up) gives sy < 0. The angle and
// angle + pi describe the same map with both scales negated; of the two, the
// one with sx >= 0 is returned (sy >= 0 when sx is zero). When every angle
// fits equally well, angle 0 is returned. When the targets do not depend on
// the sources at all, the scales come out 0 and (tx, ty) is the targets' mean.
//
// Returns 1 on success. Returns 0 and leaves all five outputs unchanged when
// a pointer is null, *n < 3, a coordinate is NaN or infinite, the sums
// overflow, or either point set is degenerate: fewer than 3 distinct points
// or all points on one line (a set whose spread across its main direction is
// below 1e-6 of its spread along it counts as a line). The inputs are read,
// never changed; each array holds *n values.
int camera_par_est(const double* x1, const double* y1, const double* x2, const double* y2, const int* n, float* angle,
                   float* sx, float* sy, float* ty, float* tx);

// Maps (x, y) with the parameters in camera_par_est's order:
//   (xOut, yOut) = R(angle) * diag(sx, sy) * (x, y) + (tx, ty),
// evaluated in double precision. Does nothing when a pointer is null.
void affine_trans_point_2d(float x, float y, const float* angle, const float* sx, const float* sy, const float* ty,
                           const float* tx, float* xOut, float* yOut);
