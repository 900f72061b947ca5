// Homogeneous 2-D transforms as 3 x 3 matrices of floats, row-major, 9
// consecutive floats: m[0] m[1] m[2] is the first row. A point (x, y) maps to
// (m[0]*x + m[1]*y + m[2], m[3]*x + m[4]*y + m[5]); the translation is
// (m[2], m[5]).
//
// Every operation "in followed by T" returns out = T * in, so the point is
// first transformed by in, then by T. in and out may be the same array. The
// product is computed in double precision and rounded to float once.
// All return 1, or 0 without writing anything when a pointer is null.
//
// Composing identity, then scale (sx, sy) about (0, 0), then rotate (angle)
// about (0, 0), then translate (tx, ty) gives R(angle) * diag(sx, sy) * p + t,
// the model of camera_par_est.
#pragma once

// out = the identity matrix.
int hom_mat2d_identity(float out[9]);

// in followed by scaling by (sx, sy) about the fixed point (px, py).
int hom_mat2d_scale(const float in[9], const float* sx, const float* sy, const float* px, const float* py,
                    float out[9]);

// in followed by rotation by phi radians about the fixed point (px, py). The
// rotation is [[cos phi, -sin phi], [sin phi, cos phi]]: counter-clockwise in
// mathematical axes (x right, y up), so (1, 0) turns towards (0, 1).
int hom_mat2d_rotate(const float in[9], const float* phi, const float* px, const float* py, float out[9]);

// in followed by translation by (tx, ty).
int hom_mat2d_translate(const float in[9], const float* tx, const float* ty, float out[9]);
