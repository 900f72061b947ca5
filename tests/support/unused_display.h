// A display name no X server answers on, for tests of a stale DISPLAY.
#pragma once

#include <unistd.h>

#include <string>

namespace mensura::test {

// ":N" for the first N from 613 up that has no X server socket. The strings
// are built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about a
// literal joined to a temporary string.
inline std::string UnusedDisplay() {
  for (int n = 613;; ++n) {
    std::string socket = "/tmp/.X11-unix/X";
    socket += std::to_string(n);
    if (access(socket.c_str(), F_OK) != 0) {
      std::string display = ":";
      display += std::to_string(n);
      return display;
    }
  }
}

}  // namespace mensura::test
