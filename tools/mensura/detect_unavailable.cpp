// detect in a build without the GUI layers, which hold the image reader.
#include "commands.h"

namespace mensura::tools {

int Detect(const Console& console, const DetectRequest&) {
  return Fail(console, "detect needs the image reader of the GUI layers; this build has none (MENSURA_BUILD_GUI=OFF)");
}

}  // namespace mensura::tools
