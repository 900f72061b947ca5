// The peer of `mensura detect` for the process benchmark: loads an image and
// finds a symmetric grid of circles in it with OpenCV's findCirclesGrid, as a
// user calls it (dark or light blobs, no limit on their area), and prints the
// centres. Exit status 0 when the grid was found, 1 when not, 2 for a bad
// command line.
//   detect_peer IMAGE COLS ROWS [dark|light]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// OpenCV 4.6's headers mix enumeration types, which C++20 deprecates.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: detect_peer IMAGE COLS ROWS [dark|light]\n");
    return 2;
  }
  const int cols = std::atoi(argv[2]), rows = std::atoi(argv[3]);
  const bool light = argc == 5 && std::string(argv[4]) == "light";
  const cv::Mat image = cv::imread(argv[1], cv::IMREAD_GRAYSCALE);
  if (image.empty() || cols < 1 || rows < 1) {
    std::fprintf(stderr, "detect_peer: cannot read '%s'\n", argv[1]);
    return 2;
  }
  cv::SimpleBlobDetector::Params params;
  params.blobColor = light ? 255 : 0;
  params.maxArea = 1e9f;
  std::vector<cv::Point2f> centres;
  const bool found = cv::findCirclesGrid(image, cv::Size(cols, rows), centres, cv::CALIB_CB_SYMMETRIC_GRID,
                                         cv::SimpleBlobDetector::create(params));
  if (!found) {
    std::fprintf(stderr, "detect_peer: no %d x %d grid\n", cols, rows);
    return 1;
  }
  for (const cv::Point2f& c : centres) std::printf("%.4f %.4f\n", c.x, c.y);
  return 0;
}
