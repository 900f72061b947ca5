// A benchmark program's options of its own, taken from its command line
// before the benchmark library reads the rest (which it refuses when it does
// not know them).
#pragma once

#include <cstring>

namespace mensura::test {

// Removes from argv every argument after the program's name that take(arg)
// accepts (returns true for), leaving the others in their order.
template <class Take>
void TakeOwnOptions(int& argc, char** argv, Take take) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (!take(static_cast<const char*>(argv[i]))) argv[kept++] = argv[i];
  }
  argc = kept;
}

// The value of arg when it is "NAME=VALUE" (name "--table_seed" for
// "--table_seed=7"), else null.
inline const char* OptionValue(const char* arg, const char* name) {
  const std::size_t n = std::strlen(name);
  return std::strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : nullptr;
}

}  // namespace mensura::test
