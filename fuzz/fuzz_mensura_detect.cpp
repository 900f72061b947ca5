// `mensura detect`'s command line from arbitrary bytes: one argument a line,
// run exactly as the program parses it, with the output going to /dev/null.
// The words @plate, @bad, @none, @set and @txt stand for a small plate image
// drawn by the sample target's renderer, a file that is no image, a file
// that does not exist and two output files; any other word is passed as it
// is, but never one naming a path, and an output file is always one of the
// target's own directory. The
// command must end with 0, 1 or 2, and a success must leave what it
// promised: a set archive that loads with a record per circle for -o, a
// record file read strictly for --records.
//
// With MENSURA_FUZZ_SEEDS=DIR set, the target writes its seeds instead:
// command lines of the tool's usage, good and bad.
#include <mensura/calibration.h>
#include <sys/stat.h>
#include <unistd.h>  // mkdtemp

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "command_promise.h"
#include "fuzz_seeds.h"
#include "sample_target.h"
#include "set_file.h"

namespace {

using mensura::tools::Console;
using mensura::tools::RunCommandLine;

constexpr std::size_t kMostWords = 12;
constexpr std::size_t kLongestWord = 64;

struct Target {
  std::filesystem::path dir;  // the files every input may name, in memory where it can be
  Console console;
};

Target& TheTarget() {
  static Target target;
  return target;
}

void RemoveDir() {
  std::error_code ignored;
  std::filesystem::remove_all(TheTarget().dir, ignored);
}

// 5 x 4 discs 24 px apart on a 160 x 120 image, slightly turned.
void WritePlate(const std::string& path) {
  mensura::tools::TargetSpec s;
  s.width = 160;
  s.height = 120;
  s.columns = 5;
  s.rows = 4;
  s.transform.angle = 0.03;
  s.transform.scaleX = 10.0 / 24;
  s.transform.scaleY = -10.0 / 24;
  s.transform.translationX = -20 * s.transform.scaleX;
  s.transform.translationY = -100 * s.transform.scaleY;
  if (!mensura::tools::WriteBmp24(path, s.width, s.height, mensura::tools::RenderTarget(s))) std::abort();
}

void OpenTarget() {
  Target& t = TheTarget();
  std::string base = "/tmp";
  struct stat st {};
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode)) base = "/dev/shm";
  std::string name = base + "/fuzz_mensura_detect_XXXXXX";
  if (mkdtemp(name.data()) == nullptr) {
    std::perror("fuzz_mensura_detect: cannot make its directory");
    std::abort();
  }
  t.dir = name;
  std::atexit(RemoveDir);
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  t.console = Console{sink, sink};
}

// The fixed inputs, written again before every input: a command may have
// written over them.
void ResetFiles() {
  const Target& t = TheTarget();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(t.dir, ignored))
    if (entry.path().filename() != "plate.bmp") std::filesystem::remove_all(entry.path(), ignored);
  static std::uintmax_t plateSize = 0;
  const std::string plate = (t.dir / "plate.bmp").string();
  if (plateSize == 0 || std::filesystem::file_size(plate, ignored) != plateSize) {
    WritePlate(plate);
    plateSize = std::filesystem::file_size(plate);
  }
  std::ofstream((t.dir / "bad.bmp").string()) << "BM, but no bitmap\n";
}

// The arguments of one input, or false for a word that may not be run.
bool ReadWords(const std::uint8_t* data, std::size_t size, std::vector<std::string>& words) {
  const Target& t = TheTarget();
  std::string word;
  auto add = [&]() {
    if (word == "@plate" || word == "@bad")
      word = (t.dir / (word.substr(1) + ".bmp")).string();
    else if (word == "@none")
      word = (t.dir / "none.bmp").string();
    else if (word == "@set")
      word = (t.dir / "out.set").string();
    else if (word == "@txt")
      word = (t.dir / "out.txt").string();
    else if (word.find('/') != std::string::npos || word.size() > kLongestWord)
      return false;  // a path of its own could name any file
    else if (word.find('\0') != std::string::npos)
      return false;  // no command line carries one: an argument ends there
    else if (!words.empty() && (words.back() == "-o" || words.back() == "--records"))
      word = (t.dir / word).string();  // an output goes to the directory, whatever its name
    words.push_back(word);
    word.clear();
    return words.size() <= kMostWords;
  };
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      if (!add()) return false;
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  return word.empty() || add();
}

// The value after the last `option`.
std::string LastValue(const std::vector<std::string>& words, const char* option) {
  std::string value;
  for (std::size_t i = 1; i + 1 < words.size(); ++i)
    if (words[i] == option) value = words[++i];
  return value;
}

void Check(bool holds, const char* promise, const std::vector<std::string>& args) {
  mensura::test::CheckCommand("fuzz_mensura_detect", holds, promise, args);
}

void WriteSeeds(const std::string& dir) {
  const char* const lines[] = {
      "@plate\n--grid\n5x4\n--pitch\n10",
      "@plate\n--grid\nauto\n--pitch\n2.5,3\n-o\n@set",
      "@plate\n--grid\n5x4\n--pitch\n10\n--records\n@txt\n--subpixel",
      "@plate\n--grid\n5X4\n--pitch\n10\n-o\n@set\n--records\n@txt",
      "@plate\n--grid\n7x5\n--pitch\n10",
      "@bad\n--grid\n5x4\n--pitch\n10",
      "@none\n--grid\nauto\n--pitch\n1",
      "@plate\n--grid\n5x4\n--pitch\n10\n-o\n@plate",
      "@plate\n--grid\n5x4\n--pitch\n10\n-o\n@set\n--records\n@set",
      "@plate\n--grid\n0x4\n--pitch\n-1",
      "@plate\n--subpixel\n--grid\nauto\n--pitch\n1e40",
      "--grid\n5x4\n--help",
      // Once written as a record file calibrate refused (world points past its limit).
      "@plate\n--grid\n5x4\n--pitch\n4.4e33\n--records\n@txt\n--subpixel",
  };
  int n = 0;
  for (const char* line : lines) std::ofstream(dir + "/seed" + std::to_string(n++), std::ios::binary) << line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mensura::test::WriteSeedsWhenAsked(WriteSeeds);
  OpenTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = {"detect"};
  if (!ReadWords(data, size, args)) return 0;
  ResetFiles();
  const int status = RunCommandLine(TheTarget().console, args);
  Check(status == mensura::tools::kOk || status == mensura::tools::kFailed || status == mensura::tools::kUsage,
        "detect ends with 0, 1 or 2", args);
  bool help = false;
  for (const std::string& a : args) help = help || a == "--help" || a == "-h";
  if (status != mensura::tools::kOk || help) return 0;
  if (const std::string set = LastValue(args, "-o"); !set.empty()) {
    CalibrationSet loaded;
    std::string error;
    Check(mensura::tools::LoadSetFile(set, loaded, error) && loaded.GetItemCount() >= 4,
          "-o leaves a set that loads with a record per circle", args);
  }
  if (const std::string records = LastValue(args, "--records"); !records.empty()) {
    std::ifstream in(records);
    std::vector<mensura::calibration::Record> read;
    std::string error;
    Check(in && mensura::calibration::ReadRecordsStrict(in, records, read, error) && read.size() >= 4,
          "--records leaves a record file that reads strictly", args);
  }
  return 0;
}
