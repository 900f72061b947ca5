// A calibration target for the tests that find its centres through the
// session or the dialog: 5 x 4 dark discs (pitch 10 world units, radius 7 px,
// blur 1 px, noise 3 grey levels), each rendered by the synthetic renderer in
// its own 40 x 40 tile of a light 270 x 200 image.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "synthetic_circle.h"

namespace mensura::test {

// Pixel = R(angle) diag(scale, -scale) world + t: square pixels, image y
// down, world y up.
struct GridCamera {
  double angle, scale, tx, ty;
  void ToPixel(double wx, double wy, double& px, double& py) const {
    const double c = std::cos(angle), s = std::sin(angle);
    px = c * scale * wx + s * scale * wy + tx;
    py = s * scale * wx - c * scale * wy + ty;
  }
};

struct DiscGrid {
  static constexpr int kCols = 5, kRows = 4, kTile = 40;
  GridCamera cam;
  int width = 270, height = 200;
  std::vector<std::uint8_t> grey;      // row-major, top row first
  std::vector<double> px, py, wx, wy;  // per disc, row by row: true centre and world point
  std::vector<int> left, top;          // per disc: its tile's top-left pixel

  // The grid seen by camera, its noise drawn from seed.
  DiscGrid(const GridCamera& camera, std::uint64_t seed) : cam(camera), grey(static_cast<size_t>(width * height), 214) {
    const synthetic::DiscProfile profile(7.0, 1.0);
    std::mt19937_64 rng(seed);
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kCols; ++i) {
        const double x = 10.0 * (i - 2), y = 10.0 * (j - 1.5);
        double cx, cy;
        cam.ToPixel(x, y, cx, cy);
        const int l = static_cast<int>(std::floor(cx)) - kTile / 2, t = static_cast<int>(std::floor(cy)) - kTile / 2;
        synthetic::Scene scene;
        scene.width = scene.height = kTile;
        scene.cx = cx - l;
        scene.cy = cy - t;
        scene.noise = 3;
        const auto tile = synthetic::Render(scene, profile, rng);
        for (int v = 0; v < kTile; ++v)
          for (int u = 0; u < kTile; ++u)
            grey[static_cast<size_t>((t + v) * width + l + u)] = tile[static_cast<size_t>(v * kTile + u)];
        px.push_back(cx);
        py.push_back(cy);
        wx.push_back(x);
        wy.push_back(y);
        left.push_back(l);
        top.push_back(t);
      }
  }
};

}  // namespace mensura::test
