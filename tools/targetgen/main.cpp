// targetgen: renders the sample calibration target and writes what a
// calibration of it needs.
//
//   targetgen [DIR]
//
// Writes into DIR (default: the current directory, created when missing):
//   target.bmp            the target image, 24-bit
//   target.set            a calibration set archive naming the image, with one
//                         record per circle: its search region and world point
//   target.txt            the matching record file (pixel point rounded, world point)
//   target_transform.txt  the known pixel-to-world transform
#include <mensura/calibration.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "sample_target.h"
#include "set_file.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "targetgen: %s\n", message.c_str());
  return 1;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mensura::tools;
  static const char kUsage[] =
      "usage: targetgen [DIR]\n"
      "  Renders the sample calibration target into DIR (default: the current\n"
      "  directory, created when missing): target.bmp, target.set, target.txt\n"
      "  and target_transform.txt.\n";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::fprintf(stderr, "targetgen: %s\n%s",
                 argc > 2 ? ("one folder only: '" + std::string(argv[2]) + "' is one too many").c_str()
                          : ("unknown option '" + std::string(argv[1]) + "'").c_str(),
                 kUsage);
    return 2;
  }
  const std::string dir = argc == 2 ? argv[1] : ".";
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
    return Fail("cannot create '" + dir + "': " + std::strerror(errno));
  char resolved[PATH_MAX];
  if (!realpath(dir.c_str(), resolved)) return Fail("cannot find '" + dir + "': " + std::strerror(errno));
  const std::string base = resolved;

  const TargetSpec layout = TargetSpec::Default();
  const std::string image = base + "/target.bmp";
  if (!WriteBmp24(image, layout.width, layout.height, RenderTarget(layout))) return Fail("cannot write " + image);

  // The set names the image by its full path: a host opens it from anywhere.
  CalibrationSet set;
  FillSampleSet(layout, image, set);
  std::string error;
  if (!mensura::tools::StoreSetFile(base + "/target.set", set, error)) return Fail(error);
  if (!WriteText(base + "/target.txt", RecordFileText(layout))) return Fail("cannot write " + base + "/target.txt");
  if (!WriteText(base + "/target_transform.txt", TransformText(layout.transform)))
    return Fail("cannot write " + base + "/target_transform.txt");

  std::printf("Sample target: %d x %d pixels, %d x %d circles at a %g mm pitch\n", layout.width, layout.height,
              layout.columns, layout.rows, layout.pitch);
  std::printf("  %s\n  %s/target.set\n  %s/target.txt\n  %s/target_transform.txt\n", image.c_str(), base.c_str(),
              base.c_str(), base.c_str());
  return 0;
}
