// The start of a fuzz target that writes its own seeds: fuzz.sh runs every
// target once with MENSURA_FUZZ_SEEDS=DIR to seed its corpus from the
// project's own writers, before it fuzzes.
#pragma once

#include <cstdlib>
#include <string>

namespace mensura::test {

// With MENSURA_FUZZ_SEEDS=DIR set, writes the target's seeds into DIR and
// ends the process; otherwise returns, and the target fuzzes.
inline void WriteSeedsWhenAsked(void (*writeSeeds)(const std::string& dir)) {
  if (const char* dir = std::getenv("MENSURA_FUZZ_SEEDS")) {
    writeSeeds(dir);
    std::exit(0);
  }
}

}  // namespace mensura::test
