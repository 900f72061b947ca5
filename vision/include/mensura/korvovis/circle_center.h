// Sub-pixel centre and radius of one circle in a search rectangle.
#pragma once

#include "image.h"

// Finds the one circle (a dark disc on a light ground or a light disc on a
// dark ground) inside the search rectangle of `image` and writes its centre
// (*cx, *cy) in image coordinates (pixel (x, y) centred at (x, y)) and its
// radius *radius in pixels. Returns 1 when a circle was found.
//
// The rectangle covers columns left .. right - 1 and rows top .. bottom - 1
// and is clipped to the image. A colour image is searched in its BT.601 grey.
//
// Method: a coarse blob search, then a least-squares fit to the unsmoothed
// grey values of every pixel of the rectangle of a disc integrated over the
// square pixel and blurred by a Gaussian: centre, radius, blur, ground and
// disc levels, and a linear fall-off of the illumination on the target that
// scales ground and disc alike (uneven lighting). The edge model holds from
// sharp focus (no blur: the pixel-area ramp alone) to strong blur, and the
// fit iterates to convergence. With Gaussian sensor noise the centre comes
// close to its Cramer-Rao bound. The radius is that of the sharp disc (the
// half-level contour of a blurred curved edge lies s^2 / (2 r) further in; s
// is the fitted edge spread, blur and pixel together). On a small disc under
// heavy blur and noise, radius, blur and contrast can hardly be told apart;
// when the fit fails there, or ends with a vanishing radius or an edge wider
// than every limit, it is done once more with the edge spread held at 3 px
// (a held spread moves the centre of a round disc nowhere), and then the
// radius is only roughly that of the disc.
//
// `filter` is the radius in pixels of the box filter that smooths the image
// for the coarse search only: the blob is thresholded on the image averaged
// over (2 * filter + 1)^2 pixels, less a plane fitted to the rectangle's
// border (uneven lighting of the ground), half-way between its extremes. Smoothing
// the fit's input would only throw information away, so the fit never sees
// it. 0 or a null pointer searches the raw image; values are limited to
// 0 .. 7; 2 suits noisy images, and the result barely depends on it.
//
// Returns 0 and writes nothing when: image or an out-pointer is null; the
// image is empty or not 8/24-bit; the clipped rectangle is smaller than
// 8 x 8 pixels (also when it is empty, inverted or outside the image); the
// rectangle holds no blob of at least 12 pixels that stays clear of its
// border (a blank region, pure noise, or a circle cut by the border); or the
// fit does not converge to a disc of radius >= 2 px, of the blob's polarity,
// whose contrast is at least 3 times the residual noise, whose edge spread is
// at most its radius (or 3 px), and which lies inside the rectangle. A disc
// detected beyond doubt (a matched-filter signal-to-noise ratio of 15 or
// more) may fall short by a third on the contrast and a quarter on the edge.
// Writes only through cx, cy and radius; reentrant; uses per-thread scratch
// buffers that grow with the rectangle, no allocation per pixel.
int circle_center_extrt(const VisImage* image, int left, int top, int right, int bottom, const int* filter, float* cx,
                        float* cy, float* radius);
