/*
 * Loads Qt's base translations for the outermost scope and removes them when that scope ends,
 * using a depth count and one translator pointer that all scopes share.
 */
#include "platform_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "mensura/platform/trace.h"

namespace mensura::ui::detail {
namespace {

// The language of the module's dialog texts.
constexpr char kLanguage[] = "zh_CN";

int& Depth() {
  static int depth = 0;
  return depth;
}

QTranslator*& Installed() {
  static QTranslator* translator = nullptr;
  return translator;
}

}  // namespace

PlatformTextsScope::PlatformTextsScope() {
  // The depth rises even when this returns early, because the destructor lowers it in every case.
  if (Depth()++ > 0 || !QCoreApplication::instance()) return;
  auto* translator = new QTranslator;
  if (!translator->load(QString("qtbase_") + kLanguage, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    TRACE("Qt's translations for %s are not installed: the platform's dialogs speak English\n", kLanguage);
    delete translator;
    return;
  }
  QCoreApplication::installTranslator(translator);
  Installed() = translator;
}

PlatformTextsScope::~PlatformTextsScope() {
  if (--Depth() > 0 || !Installed()) return;
  QCoreApplication::removeTranslator(Installed());
  delete Installed();
  // Null tells a later outermost scope whose load fails that it has nothing to remove.
  Installed() = nullptr;
}

}  // namespace mensura::ui::detail
