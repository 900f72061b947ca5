// Record files from arbitrary bytes, read as the dialog's import reads them
// into a calibration set, which is then estimated.
#include <mensura/calibration.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  CalibrationSet set;
  ReadRecordFile(in, &set);
  set.EstimateParameters();
  return 0;
}
