// The sample calibration target: a grid of dark discs on a light ground,
// photographed under a known pixel-to-world transform. The rendering is
// geometric (pixel coverage of each disc by supersampling, then a Gaussian
// blur and sensor noise) and knows nothing of how the vision library models
// a circle, so the centres it finds can be checked against the truth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CalibrationSet;

namespace mensura::tools {

// world = R(angle) * diag(scaleX, scaleY) * pixel + (translationX, translationY),
// R a counter-clockwise rotation, pixel (x, y) centred at (x, y) with y down.
// The five values are those the solver's pixel-to-world parameters estimate.
struct Transform {
  double angle = 0;  // radians
  double scaleX = 1, scaleY = 1;
  double translationX = 0, translationY = 0;

  void PixelToWorld(double px, double py, double& wx, double& wy) const;
  void WorldToPixel(double wx, double wy, double& px, double& py) const;
};

struct TargetSpec {
  int width = 1024, height = 768;  // image size in pixels
  int columns = 7, rows = 5;       // circles of the grid
  double pitch = 10.0;             // world units (mm) between neighbouring circles
  double radius = 2.6;             // disc radius in world units
  Transform transform;
  int regionSize = 100;          // side of the square search region about each circle
  double ground = 205.0;         // grey level around the discs
  double disc = 45.0;            // grey level of the discs
  double blurSigma = 1.2;        // Gaussian blur, pixels
  double noiseSigma = 2.5;       // Gaussian sensor noise, grey levels
  std::uint32_t noiseSeed = 15;  // the image is the same on every run
  int supersampling = 16;        // samples per pixel side at disc edges

  // The sample that ships with the project.
  static TargetSpec Default();
};

struct Circle {
  double worldX, worldY;  // the grid point
  double pixelX, pixelY;  // where the transform puts it in the image
};

// The circles in row-major order from the world origin (world x grows along
// a row, world y from one row to the next).
std::vector<Circle> KnownCircles(const TargetSpec& layout);

// Grey levels, width * height, top row first.
std::vector<std::uint8_t> RenderTarget(const TargetSpec& layout);

// The search region of a circle: regionSize square about the centre's pixel.
struct Region {
  int left, top, right, bottom;
};
Region RegionAbout(const TargetSpec& layout, const Circle& circle);

// Writes grey pixels as a 24-bit bottom-up BMP. False when the file cannot
// be written.
bool WriteBmp24(const std::string& path, int width, int height, const std::vector<std::uint8_t>& grey);

// Fills a set for the target: name, image path, one record per circle with
// its search region and world point; the pixel points stay 0 until the
// circles are found.
void FillSampleSet(const TargetSpec& layout, const std::string& imagePath, CalibrationSet& set);

// "px py wx wy" per circle, the pixel point rounded to the nearest pixel.
std::string RecordFileText(const TargetSpec& layout);

// The known transform as "key value" lines, read back by ReadTransform.
std::string TransformText(const Transform& t);
// False when a key is missing or a value is not a number.
bool ReadTransform(const std::string& text, Transform& t);

// How far estimated pixel-to-world parameters (angle, scale x, scale y,
// translation y, translation x, the solver's order) lie from a known
// transform over a width x height image.
struct Agreement {
  double angle = 0;                           // estimated minus known, radians
  double scaleX = 0, scaleY = 0;              // relative: estimated / known - 1
  double translationX = 0, translationY = 0;  // estimated minus known, world units
  // Largest distance between the two mappings of one pixel of the image
  // (an affine difference is largest at a corner), in world units and in
  // pixels of the known transform.
  double largestWorld = 0, largestPixels = 0;
};
Agreement CompareWithKnown(const Transform& known, const float estimated[5], int width, int height);

}  // namespace mensura::tools
