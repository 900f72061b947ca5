// A process locale whose decimal separator is a comma, for the tests that
// check that reading numbers does not follow the locale.
#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace mensura::test {

// Switches LC_NUMERIC to de_DE.UTF-8 for the object's lifetime and back at
// its end. When the system has no such locale compiled, one is built with
// localedef (from the C library's locale sources) into a scratch folder that
// LOCPATH then names, so that the tests run on any machine with those sources.
class DecimalCommaLocale {
 public:
  DecimalCommaLocale() {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    m_saved = old ? old : "C";
    if (!Switch()) {
      m_built = "/tmp/mensura_locale_" + std::to_string(getpid());
      std::error_code ignored;
      std::filesystem::create_directories(m_built, ignored);
      const std::string cmd = "localedef -i de_DE -f UTF-8 '" + m_built + "/de_DE.UTF-8' >/dev/null 2>&1";
      if (std::system(cmd.c_str()) == 0) {
        setenv("LOCPATH", m_built.c_str(), 1);
        Switch();
      }
    }
  }
  ~DecimalCommaLocale() {
    std::setlocale(LC_NUMERIC, m_saved.c_str());
    if (!m_built.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(m_built, ignored);
    }
  }
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // True when the process now formats 3.25 as "3,25".
  bool Active() const { return m_active; }

 private:
  bool Switch() {
    m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr && *std::localeconv()->decimal_point == ',';
    return m_active;
  }

  std::string m_saved;
  std::string m_built;  // the scratch folder of a locale built here
  bool m_active = false;
};

}  // namespace mensura::test
