// The screen that GetDeviceCaps describes.
#pragma once

namespace mensura::gdi {

struct ScreenMetrics {
  int width;   // pixels (HORZRES)
  int height;  // pixels (VERTRES)
  int dpiX;    // LOGPIXELSX
  int dpiY;    // LOGPIXELSY
};

// Replaces the screen's metrics for every context until cleared with null
// (tests stand on a 1920 × 1080 screen at 96 dpi this way). The values are copied.
void SetScreenMetricsOverride(const ScreenMetrics* metrics);

// The override if one is set; else the primary screen when a Qt GUI
// application exists; else 1920 × 1080 at 96 dpi.
ScreenMetrics GetScreenMetrics();

}  // namespace mensura::gdi
