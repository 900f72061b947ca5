// Number conversions in the C locale whatever the process's locale: a Qt
// application adopts the environment's LC_NUMERIC, and a decimal comma would
// then reach printf and atof.
#pragma once

#include <locale.h>

class CNumericLocaleScope {
 public:
  // Switches this thread to the C locale until destruction.
  CNumericLocaleScope();
  ~CNumericLocaleScope();
  CNumericLocaleScope(const CNumericLocaleScope&) = delete;
  CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

 private:
  locale_t m_previous;
};
