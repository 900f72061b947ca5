// The dialog storm: rounds of the calibration dialog opened on a set with an
// image and search regions, each thrown random operator input until "确定"
// or a cancel ends it, with the set checked after every round. Half the
// rounds open the extended dialog with random options ("自动识别" among them).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mensura::test {

struct DialogStormResult {
  long events = 0;
  long rounds = 0;
  long confirmed = 0;
  // Rounds of the extended dialog (sub-pixel estimate, residuals, the
  // warning before "确定", in any combination).
  long extendedRounds = 0;
  long detections = 0;  // "自动识别" pressed
  long viewEvents = 0;
  // The dialog's own events by sort, and what answered its boxes.
  long buttons = 0, cellClicks = 0, cellTexts = 0, fieldTexts = 0, keys = 0, grabs = 0, fileDialogs = 0,
       messageBoxes = 0;
  // What was found wrong, with the round and event where it showed.
  std::vector<std::string> problems;
};

// Runs rounds of the dialog until about events events have been sent.
// trace, when set, gets a line for every event.
DialogStormResult RunDialogStorm(long events, std::uint32_t seed,
                                 const std::function<void(const std::string&)>& trace = nullptr);

}  // namespace mensura::test
