// `mensura show` and `mensura map` on a set file of arbitrary bytes, run
// through the command line exactly as the program parses it, with the output
// going to /dev/null. Every map variant runs on a point from a list that
// holds the extreme floats too. A file that show refuses, or one of fewer
// than three records, must be refused by every map; on the others a map may
// still refuse a set that holds no calibration, but the three that map with
// the archived parameters answer alike, the two that need the records answer
// alike, and when those two map the other three do too. No command may call
// its arguments a bad command line.
// With MENSURA_FUZZ_SEEDS=DIR set, the target writes its seeds instead: set
// archives written by the project's own code (an empty set, sets made by
// `mensura calibrate` from whole and from sub-pixel records, one of many
// records and points with the numeric calibration on, one never estimated).
#include <mensura/calibration.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "command_promise.h"
#include "fuzz_seeds.h"
#include "set_file.h"

namespace {

using mensura::tools::Console;
using mensura::tools::RunCommandLine;

struct Target {
  std::string path;  // the file each input is written to
  int fd = -1;
  Console console;
};

Target& TheTarget() {
  static Target target;
  return target;
}

void RemoveInputFile() { std::remove(TheTarget().path.c_str()); }

// Opens the file each input goes to (one per process, so that parallel jobs
// keep apart) and the sink of every command's output. The file lives in
// memory where it can (/dev/shm): rewriting a file on a journalled disk for
// every input costs several times what the commands cost.
void OpenTarget() {
  Target& t = TheTarget();
  std::vector<std::string> dirs = {"/dev/shm"};
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') dirs.push_back(tmp);
  dirs.push_back("/tmp");
  for (const std::string& dir : dirs) {
    std::string name = dir + "/fuzz_mensura_cli_XXXXXX";
    t.fd = mkstemp(name.data());
    if (t.fd >= 0) {
      t.path = name;
      break;
    }
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (t.fd < 0 || sink == nullptr) {
    std::perror("fuzz_mensura_cli: cannot make its input file or open /dev/null");
    std::abort();
  }
  t.console = Console{sink, sink};
  std::atexit(RemoveInputFile);
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
  const Target& t = TheTarget();
  if (ftruncate(t.fd, 0) != 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = pwrite(t.fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

// Seeds

// A 5 x 4 grid of 10 mm pitch under a slight turn, 20 pixels to the
// millimetre; whole pixels or with the fractions the circle search gives.
std::string GridRecords(bool subpixel) {
  std::string text;
  char line[128];
  for (int i = 0; i < 20; ++i) {
    const double wx = 10.0 * (i % 5), wy = -10.0 * (i / 5);
    double px = 400 + 19.96 * wx + 0.8 * wy, py = 900 - 0.8 * wx + 19.96 * wy;
    if (!subpixel) {
      px = std::round(px);
      py = std::round(py);
    }
    std::snprintf(line, sizeof line, "%.3f %.3f %.1f %.1f\n", px, py, wx, wy);
    text += line;
  }
  return text;
}

void CalibrateSeed(const std::string& dir, const char* name, bool subpixel) {
  const std::string records = TheTarget().path + ".txt";
  const std::string text = GridRecords(subpixel);
  std::FILE* f = std::fopen(records.c_str(), "w");
  if (f == nullptr || std::fputs(text.c_str(), f) < 0 || std::fclose(f) != 0) std::abort();
  std::vector<std::string> args = {"calibrate", records, "-o", dir + "/" + name, "--quiet"};
  if (subpixel) args.push_back("--subpixel");
  const int status = RunCommandLine(Console{TheTarget().console.out, stderr}, args);
  std::remove(records.c_str());
  if (status != mensura::tools::kOk) std::abort();
}

void StoreSeed(const std::string& dir, const char* name, CalibrationSet& set) {
  std::string error;
  if (!mensura::tools::StoreSetFile(dir + "/" + name, set, error)) {
    std::fprintf(stderr, "fuzz_mensura_cli: %s\n", error.c_str());
    std::abort();
  }
}

void WriteSeeds(const std::string& dir) {
  {
    CalibrationSet empty;
    StoreSeed(dir, "empty.set", empty);
  }
  CalibrateSeed(dir, "calibrated.set", false);
  CalibrateSeed(dir, "subpixel.set", true);
  {
    // Many records with their search regions, plain points, both strings and
    // the numeric calibration about a rotation centre, with offsets.
    CalibrationSet many;
    many.m_strName = "标定 many";
    many.m_strImagePath = "/images/target 25x6.bmp";
    for (int i = 0; i < 150; ++i) {
      CalibrationItem item;
      item.ptPixel = CPoint(60 + 40 * (i % 25) + i % 3, 50 + 40 * (i / 25) - i % 2);
      item.dWorldX = 2.0 * (i % 25);
      item.dWorldY = 2.0 * (i / 25);
      many.AddItem(item);
      many.GetItems().back()->rcRegion =
          CRect(item.ptPixel.x - 15, item.ptPixel.y - 15, item.ptPixel.x + 15, item.ptPixel.y + 15);
    }
    for (int i = 0; i < 64; ++i) many.AddPoint(CPoint(7 * i, -3 * i));
    many.EstimateParameters();
    many.m_bNumeric = true;
    many.m_fNumericValue = 0.05f;
    const float aux[6] = {520.0f, 430.0f, 0.25f, 1.5f, -2.5f, 0.1f};  // centre, reference angle, offsets, angle offset
    for (int i = 0; i < 6; ++i) many.m_fAux[7 + i] = aux[i];
    StoreSeed(dir, "many.set", many);
  }
  {
    // Records never estimated: map estimates the parameters from them.
    CalibrationSet unestimated;
    const CPoint pixels[3] = {CPoint(100, 100), CPoint(300, 110), CPoint(120, 260)};
    for (int i = 0; i < 3; ++i) {
      CalibrationItem item;
      item.ptPixel = pixels[i];
      item.dWorldX = pixels[i].x / 20.0;
      item.dWorldY = pixels[i].y / 20.0;
      unestimated.AddItem(item);
    }
    StoreSeed(dir, "unestimated.set", unestimated);
  }
}

// The points every map variant runs on: ordinary ones, huge ones near the
// float range, a subnormal and a negative zero.
const char* const kPoints[][3] = {
    {"0", "0", "0"},          {"599", "895", "0.5"}, {"-1e6", "3e7", "-3.1"}, {"3.4e38", "-3.4e38", "1e4"},
    {"1e-40", "-0", "-1e38"},
};

// A broken promise is a finding: said on stderr, then the process aborts.
void Check(bool holds, const char* promise, const std::vector<std::string>& args) {
  mensura::test::CheckCommand("fuzz_mensura_cli", holds, promise, args);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenTarget();
  mensura::test::WriteSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInput(data, size);
  const Target& t = TheTarget();
  const std::vector<std::string> show = {"show", t.path};
  const int shown = RunCommandLine(t.console, show);
  Check(shown == mensura::tools::kOk || shown == mensura::tools::kFailed, "show ends with 0 or 1", show);

  CalibrationSet set;
  std::string error;
  const bool readable = mensura::tools::LoadSetFile(t.path, set, error);
  Check(readable == (shown == mensura::tools::kOk), "show succeeds exactly on the files that load", show);
  const int expected = readable && set.GetItemCount() >= 3 ? mensura::tools::kOk : mensura::tools::kFailed;

  // Every map variant on one point of the list, chosen by the input's bytes
  // so that each point meets every file; each map loads and estimates anew.
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += data[i];
  const auto& p = kPoints[sum % (sizeof kPoints / sizeof kPoints[0])];
  const std::vector<std::vector<std::string>> runs = {
      {"map", t.path, p[0], p[1]},
      {"map", t.path, p[0], p[1], p[2]},
      {"map", t.path, p[0], p[1], p[2], "--numeric"},
      {"map", "--matrix", t.path, p[0], p[1], p[2]},
      {"map", t.path, p[0], p[1], "--to-pixel"},
  };
  std::vector<int> status;
  for (const std::vector<std::string>& args : runs) {
    status.push_back(RunCommandLine(t.console, args));
    Check(status.back() == mensura::tools::kOk || status.back() == mensura::tools::kFailed, "map ends with 0 or 1",
          args);
    if (expected == mensura::tools::kFailed)
      Check(status.back() == mensura::tools::kFailed,
            "map refuses an unreadable set or one of fewer than three records", args);
  }
  Check(status[0] == status[1] && status[1] == status[2], "the maps with the archived parameters answer alike",
        runs[0]);
  Check(status[3] == status[4], "the maps that need the records answer alike", runs[3]);
  Check(status[3] != mensura::tools::kOk || status[0] == mensura::tools::kOk,
        "a set the records map is one the archived parameters map", runs[3]);
  return 0;
}
