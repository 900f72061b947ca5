/*
 * Reports screen size and dots per inch from the override if one is set, otherwise from Qt's
 * primary screen, and from fixed defaults when Qt has no usable screen to offer.
 */
#include "mensura/platform/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>
#include <cmath>
#include <mutex>

namespace mensura::gdi {
namespace {

constexpr ScreenMetrics kDefaultScreen{1920, 1080, 96, 96};

// Guards the flag and the values together, so a reader cannot see one without the other.
std::mutex g_mutex;
bool g_hasOverride = false;
ScreenMetrics g_override{};

}  // namespace

void SetScreenMetricsOverride(const ScreenMetrics* metrics) {
  // The values are copied, so the caller's struct may go away; null removes the override.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hasOverride = metrics != nullptr;
  if (metrics) g_override = *metrics;
}

ScreenMetrics GetScreenMetrics() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_hasOverride) return g_override;
  }
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kDefaultScreen;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return kDefaultScreen;
  const QRect g = screen->geometry();
  if (g.width() <= 0 || g.height() <= 0) return kDefaultScreen;
  return {g.width(), g.height(), static_cast<int>(std::lround(screen->logicalDotsPerInchX())),
          static_cast<int>(std::lround(screen->logicalDotsPerInchY()))};
}

}  // namespace mensura::gdi
