// Shapes drawn into a caller's byte mask.
//
// The mask is bufWidth x bufHeight bytes, row-major; the byte for image pixel
// (x, y) is buffer[(y - originY) * bufWidth + (x - originX)]. The bytes of
// the pixels inside the shape (the pixel rule of region.h: centre inside,
// full width and height about (cx, cy), phi counter-clockwise on the screen)
// are set to 1; others are left alone; pixels outside the mask are clipped.
// Returns 1, or 0 without writing when a pointer is null, a mask size or a
// shape size is not positive, or phi is not finite.
#pragma once

#include <mensura/platform/types.h>

int rectangle2binregion(const int* cx, const int* cy, const double* phi, const int* width, const int* height,
                        BYTE* buffer, int bufWidth, int bufHeight, int originX, int originY);

int ellipse2binregion(const int* cx, const int* cy, const double* phi, const int* width, const int* height,
                      BYTE* buffer, int bufWidth, int bufHeight, int originX, int originY);
