#include <mensura/dialog/numeric_locale.h>

namespace {

locale_t CLocale() {
  // Made once and kept for the process: uselocale needs it alive while in use.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

CNumericLocaleScope::CNumericLocaleScope() : m_previous(CLocale() ? uselocale(CLocale()) : nullptr) {}

CNumericLocaleScope::~CNumericLocaleScope() {
  if (m_previous) uselocale(m_previous);
}
