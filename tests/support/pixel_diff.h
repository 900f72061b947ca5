// The count of pixels in which two pictures differ, for the tests and
// benchmarks that prove a picture unchanged or compare it with a peer's.
#pragma once

#include <QImage>

namespace mensura::test {

// Pixels whose colour differs between a and b; -1 when their sizes differ.
inline long DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  long differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
  return differ;
}

}  // namespace mensura::test
