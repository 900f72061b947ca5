// One calibration record: a pixel point paired with the world point it shows,
// and the search region that produced the pixel point.
#pragma once

#include <mensura/platform/geometry.h>

class CGraphicsObj;

struct CalibrationItem {
  CPoint ptPixel;        // circle centre in the image, whole pixels
  double dWorldX = 0.0;  // world coordinates of the same point
  double dWorldY = 0.0;
  CRect rcRegion;  // normalised search rectangle in image pixels
  // The rectangle object marking the search region in the calibration view.
  // Not owned, never archived, and valid only while that dialog is open.
  CGraphicsObj* pRegion = nullptr;
};
