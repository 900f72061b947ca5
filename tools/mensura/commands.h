// The subcommands of the mensura command-line tool. Each returns the process
// exit status and reports failures as one line on stderr.
#pragma once

#include <optional>
#include <string>

namespace mensura::cli {

enum class MapMode { Parameters, Numeric, Matrix };

struct MapRequest {
  std::string setPath;
  float x = 0, y = 0, angle = 0;
  MapMode mode = MapMode::Parameters;
};

int Calibrate(const std::string& recordsPath, const std::optional<std::string>& outPath);
int Show(const std::string& setPath);
int Map(const MapRequest& request);

// Exit statuses.
constexpr int kOk = 0;
constexpr int kFailed = 1;  // unreadable, missing or corrupt input, too few records
constexpr int kUsage = 2;   // bad command line

}  // namespace mensura::cli
