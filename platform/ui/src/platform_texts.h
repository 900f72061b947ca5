// The texts Qt itself shows in the platform's file dialogs and message boxes
// ("Open", "Cancel", "Files of type"), in the language of the module's own
// texts, Simplified Chinese.
#pragma once

namespace mensura::ui::detail {

// Installs Qt's own translations for the module's language while it lives
// (nested scopes share one), so that a host's own windows outside the
// module's dialogs keep the host's language. Without the translations
// installed (Debian's qt6-translations-l10n) the texts stay English.
class PlatformTextsScope {
 public:
  PlatformTextsScope();
  ~PlatformTextsScope();
  PlatformTextsScope(const PlatformTextsScope&) = delete;
  PlatformTextsScope& operator=(const PlatformTextsScope&) = delete;
};

}  // namespace mensura::ui::detail
