// Driving the calibration dialog as an operator does: real clicks, keys and
// drags on the offscreen platform, from inside the dialog's modal loop.
#pragma once

#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <mensura/dialog.h>
#include <mensura/korvocommon.h>
#include <mensura/korvovis.h>
#include <mensura/platform/test_seams.h>
#include <mensura/platform/ui_qt.h>
#include <mensura/platform_ui.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mensura::test {

namespace test = mensura::ui::test;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the dialog on set (may be null) with action inside its loop; the
  // action ends the dialog (a watchdog ends it after 20 s otherwise).
  INT_PTR Run(CalibrationSet* set, const std::function<void(CCalibrationDlg&)>& action);
  // The same with the extended export's features turned on.
  INT_PTR Run(CalibrationSet* set, const CCalibrationDlg::Extensions& extensions,
              const std::function<void(CCalibrationDlg&)>& action);

  static CWnd* Control(CCalibrationDlg& dlg, int id);
  static void Click(CCalibrationDlg& dlg, int id);
  // A click in the middle of a list cell (list client rectangle of the cell).
  static void ClickCell(CCalibrationDlg& dlg, int row, int col, Qt::KeyboardModifiers mods = Qt::NoModifier);
  static void Type(CWnd* wnd, const char* text);
  static void Key(CWnd* wnd, Qt::Key key);
  // Mouse in the view, at client points.
  static void Drag(CCalibrationDlg& dlg, CPoint from, CPoint to);
  static void ClickView(CCalibrationDlg& dlg, CPoint at);
  // Client point of an image point at the view's current zoom and origin.
  static CPoint ImageToClient(CCalibrationDlg& dlg, CPoint image);
  static std::vector<std::string> Row(CCalibrationDlg& dlg, int row);
  // Saves what the operator sees to <build>/tests/dialog/<name>.png.
  static void Screenshot(CCalibrationDlg& dlg, const std::string& name);
  static std::string TempPath(const std::string& name);
  static void WriteFile(const std::string& path, const std::string& text);

  static void AddRecord(CalibrationSet& set, int px, int py, double wx, double wy, CRect region = CRect());

 private:
  std::unique_ptr<AFX_MAINTAIN_STATE2> m_state;
};

// An independently rendered target: dark discs on a light ground, each
// pixel's value from the exact disc area it covers (pixel (x, y) spans
// x +- 0.5, y +- 0.5), saved as a 24-bit BMP by Qt's writer.
struct Disc {
  double cx, cy, r;
};
QImage RenderTarget(int width, int height, const std::vector<Disc>& discs);
bool SaveBmp24(const QImage& image, const std::string& path);

}  // namespace mensura::test
