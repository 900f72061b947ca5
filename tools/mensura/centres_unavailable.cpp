// centres in a build without the GUI layers, which hold the image reader.
#include "commands.h"

namespace mensura::tools {

int Centres(const Console& console, const CentresRequest&) {
  return Fail(console, "centres needs the image reader of the GUI layers; this build has none (MENSURA_BUILD_GUI=OFF)");
}

}  // namespace mensura::tools
