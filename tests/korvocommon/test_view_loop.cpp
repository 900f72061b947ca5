// A hundred views, each on a 20-megapixel image with marks over it, drawn at
// a few zooms and closed: what a view takes goes back with it. In the
// sanitizer build the leak checker looks for lost blocks at exit as well.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "leak_loop.h"
#include "test_support.h"

namespace {

using namespace mensura::test;

// A 20-megapixel camera's picture, 8-bit grey like the dialog's targets.
constexpr int kWidth = 5472;
constexpr int kHeight = 3648;
constexpr BYTE kDark = 40, kLight = 200;

// Squares of 64 pixels, dark and light, so that every zoom shows the image.
std::string WriteLargeImage() {
  std::vector<std::uint8_t> grey(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      grey[static_cast<size_t>(y) * kWidth + x] = ((x / 64 + y / 64) % 2) != 0 ? kLight : kDark;
  const std::string path = TempPath("view_loop_20mp.bmp");
  std::ofstream(path, std::ios::binary) << GreyBmp(kWidth, kHeight, grey);
  return path;
}

// One view's life: the image loaded from the file and fitted into the view
// as the dialog fits it, five marks (one selected, so that its tracker is
// drawn), a paint at the fitting zoom, three wheel notches in and a paint,
// a paint at zoom 1, and the view, its document and the image gone again.
// Returns what the first paint showed.
QImage OpenDrawAndClose(const std::string& path) {
  // What a host's event loop does between one view and the next: the
  // events posted to the windows while they were shown are delivered, and
  // the widgets of closed windows, which the window layer deletes from the
  // loop (Qt may still be inside one of their handlers), go.
  struct EventLoopTurn {
    ~EventLoopTurn() {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  } eventLoopTurn;
  ViewHost host;
  VisImage* loaded = nullptr;
  EXPECT_EQ(CGraphicsView::LoadImageFile(&loaded, path.c_str()), 1);
  std::unique_ptr<VisImage> image(loaded);
  if (!image) return {};
  CRect client;
  host.view->GetClientRect(&client);
  host.doc->m_zoom =
      std::min(static_cast<double>(client.Width()) / kWidth, static_cast<double>(client.Height()) / kHeight);
  EXPECT_NE(host.view->AddImageObject(CRect(), image.get(), 0, 0, 0, 0), nullptr);
  image.reset();  // the bitmap object holds its own copy

  host.view->DisplayRectangle(CRect(500, 400, 1500, 1200), RGB(255, 0, 0), FALSE, 0, FALSE);
  CGraphicsObj* ellipse = host.view->DisplayEllipse(2700, 1800, 600, 400, 0.3, RGB(0, 200, 0));
  host.view->DisplayLine(100, 3500, 5300, 200, RGB(0, 0, 255));
  host.view->DisplayCross(4500, 2800, 300, RGB(255, 255, 0));
  host.view->DisplayText("20 MP", CRect(200, 2600, 1400, 3000), RGB(255, 255, 255), FALSE);
  host.view->SelectGraphic(ellipse, FALSE);
  const QImage fitted = host.Render();

  const CPoint centre = client.CenterPoint();
  for (int notch = 0; notch < 3; ++notch) host.Wheel(centre, 120);
  host.Render(false);
  host.doc->m_zoom = 1.0;
  host.Render();
  return fitted;
}

TEST(ViewLoop, AHundredViewsOfA20MegapixelImageGiveBackWhatTheyTook) {
  EnsureGuiEnvironment();
  const std::string path = WriteLargeImage();

  StartWorkerThreads();
  // The first rounds fill what lives for the process (the font and glyph
  // caches, the window classes, the cursors).
  constexpr int kWarmUp = 3;
  const QImage first = OpenDrawAndClose(path);
  ASSERT_FALSE(first.isNull());
  first.save(QString::fromStdString(OutputPath("view_loop.png")));
  // The image is painted: both of its shades show near the middle of the view.
  bool dark = false, light = false;
  for (int x = first.width() / 2 - 40; x < first.width() / 2 + 40; ++x) {
    const int g = QColor(first.pixel(x, first.height() / 2 + 20)).green();
    dark = dark || g == kDark;
    light = light || g == kLight;
  }
  EXPECT_TRUE(dark && light);
  for (int round = 1; round < kWarmUp; ++round) OpenDrawAndClose(path);

  const MemoryUse before = MeasureMemoryUse();
  const int views = LoopRounds(100);
  for (int round = 0; round < views && !HasFailure(); ++round) OpenDrawAndClose(path);
  const MemoryUse after = MeasureMemoryUse();
  std::filesystem::remove(path);
  ExpectNoGrowth(before, after, views, "views");
}

}  // namespace
