/*
 * Opens the calibration dialog under fixed screen metrics and plays a test's action inside its
 * modal loop. SetUp makes the application and module state that Run relies on; Run queues the
 * action, then blocks in DoModal until the action or the time limit ends the dialog. Helpers
 * called from the action turn control ids, list cells and image points into widget positions and
 * send mouse and key events there. The remaining functions make input: records, files and rendered
 * target images.
 */
#include "dialog_test_support.h"

#include <unistd.h>

#include <QMouseEvent>
#include <QTableView>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "disc_coverage.h"
#include "scratch_folder.h"

namespace mensura::test {

void DialogTest::SetUp() {
  // A failure here skips the test body, but TearDown still runs, so it has to cope with m_state
  // being empty.
  ASSERT_TRUE(mensura::ui::EnsureApplication());
  // Static, because the override is given a pointer that must outlive this function.
  static const test::ScreenMetrics screen{1920, 1080, 96, 96};
  test::SetScreenMetricsOverride(&screen);
  // Held by a member, not a local, so that the module state stays in place for the whole test.
  m_state = std::make_unique<AFX_MAINTAIN_STATE2>(AfxGetStaticModuleState());
  test::SetModalTimeout(20000);
}

void DialogTest::TearDown() {
  // An action or file answer that the test never used would otherwise be met by the next test's
  // dialog.
  test::WithdrawModalActions();
  test::WithdrawFileDialogAnswer();
  test::SetModalTimeout(0);
  m_state.reset();
  // Objects handed to deleteLater wait for an event loop, and none runs between tests; this
  // destroys them now, whoever the receiver is.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INT_PTR DialogTest::Run(CalibrationSet* set, const std::function<void(CCalibrationDlg&)>& action) {
  return Run(set, CCalibrationDlg::Extensions{}, action);
}

INT_PTR DialogTest::Run(CalibrationSet* set, const CCalibrationDlg::Extensions& extensions,
                        const std::function<void(CCalibrationDlg&)>& action) {
  CCalibrationDlg dlg;
  dlg.m_pSet = set;
  dlg.m_extensions = extensions;
  // Queued before DoModal, which does not return until the dialog closes. Capturing by reference
  // works because dlg and action live in this frame until then.
  test::RunInNextModalLoop([&] {
    // Keys and focus need the dialog to be the active window, as on a desktop.
    QWidget* w = mensura::ui::WidgetOf(&dlg);
    w->activateWindow();
    // EXPECT, not ASSERT: the action must still run, since it is what closes the dialog.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    action(dlg);
    // An action stopped by a failed assertion leaves the dialog open: end it.
    if (::testing::Test::HasFatalFailure() && test::ActiveModalDialog() == &dlg) dlg.EndDialog(IDABORT);
  });
  return dlg.DoModal();
}

CWnd* DialogTest::Control(CCalibrationDlg& dlg, int id) { return test::ChildById(&dlg, id); }

// The ASSERT leaves only this helper; the calling action goes on unless it checks for the failure.
void DialogTest::Click(CCalibrationDlg& dlg, int id) {
  CWnd* button = Control(dlg, id);
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(mensura::ui::WidgetOf(button), Qt::LeftButton);
}

void DialogTest::ClickCell(CCalibrationDlg& dlg, int row, int col, Qt::KeyboardModifiers mods) {
  CRect cell;
  // The bounds of sub-item 0 are the whole row; its label is its cell.
  ASSERT_TRUE(dlg.m_listRecords.GetSubItemRect(row, col, col == 0 ? LVIR_LABEL : LVIR_BOUNDS, cell));
  auto* table = qobject_cast<QTableView*>(mensura::ui::WidgetOf(&dlg.m_listRecords));
  ASSERT_NE(table, nullptr);
  // The click goes to the viewport, a child of the table, so its offset comes off: with the
  // viewport at (0, 24), table point (50, 40) is (50, 16) there.
  const QPoint inViewport =
      mensura::ui::ClientToWidget(&dlg.m_listRecords, cell.CenterPoint()) - table->viewport()->pos();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, mods, inViewport);
}

void DialogTest::Type(CWnd* wnd, const char* text) { QTest::keyClicks(mensura::ui::WidgetOf(wnd), text); }

void DialogTest::Key(CWnd* wnd, Qt::Key key) { QTest::keyClick(mensura::ui::WidgetOf(wnd), key); }

namespace {

// button is the one that changed, buttons those held afterwards: a drag's move has no changed
// button but the left one held.
void SendMouse(CWnd* view, QEvent::Type type, CPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QWidget* w = mensura::ui::WidgetOf(view);
  if (!w) return;
  const QPointF local = mensura::ui::ClientToWidget(view, p);
  QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
  // Delivered synchronously: the view has handled the event on return, so it can live on the
  // stack.
  QApplication::sendEvent(w, &e);
}

}  // namespace

void DialogTest::Drag(CCalibrationDlg& dlg, CPoint from, CPoint to) {
  SendMouse(dlg.m_pView, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  constexpr int kSteps = 8;
  // Multiplying before dividing makes the last step land exactly on the target: for -6 the steps
  // are 0, -1, -2, -3, -3, -4, -5, -6.
  for (int i = 1; i <= kSteps; ++i)
    SendMouse(dlg.m_pView, QEvent::MouseMove,
              CPoint(from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps), Qt::NoButton,
              Qt::LeftButton);
  SendMouse(dlg.m_pView, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A drag of no length, so the view also gets eight moves at the same point between press and
// release.
void DialogTest::ClickView(CCalibrationDlg& dlg, CPoint at) { Drag(dlg, at, at); }

CPoint DialogTest::ImageToClient(CCalibrationDlg& dlg, CPoint image) {
  // The origin is added in logical units, before LogicalToDevice converts p in place; the other
  // order would shift the point wrongly once zoomed.
  CPoint p = image + dlg.m_pDoc->GetOrigin();
  dlg.m_pView->LogicalToDevice(p);
  return p;
}

std::vector<std::string> DialogTest::Row(CCalibrationDlg& dlg, int row) {
  std::vector<std::string> cells;
  for (int c = 0; c < 5; ++c) cells.push_back(dlg.m_listRecords.GetItemText(row, c).str());
  return cells;
}

void DialogTest::Screenshot(CCalibrationDlg& dlg, const std::string& name) {
  QWidget* w = mensura::ui::WidgetOf(&dlg);
  ASSERT_NE(w, nullptr);
  // Lets pending layout and paint events finish, so that the picture shows the current state.
  QApplication::processEvents();
  EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(MENSURA_DIALOG_SCREENSHOT_DIR "/") + name + ".png")));
}

std::string DialogTest::TempPath(const std::string& name) { return mensura::test::ScratchPath("mensura_dialog", name); }

void DialogTest::WriteFile(const std::string& path, const std::string& text) {
  // Binary keeps line ends as given; the stream closes on return, so the file is complete for the
  // caller.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

void DialogTest::AddRecord(CalibrationSet& set, int px, int py, double wx, double wy, CRect region) {
  CalibrationItem item;
  item.ptPixel = CPoint(px, py);
  item.dWorldX = wx;
  item.dWorldY = wy;
  set.AddItem(item);
  // Set on the stored record, which is the last one after AddItem.
  set.m_vecCalibrationItems.back()->rcRegion = region;
}

QImage RenderTarget(int width, int height, const std::vector<Disc>& discs) {
  std::vector<areadisc::Disc> sharp;
  for (const Disc& d : discs) sharp.push_back({d.cx, d.cy, d.r});
  const std::vector<std::uint8_t> grey = areadisc::RenderDiscs(width, height, sharp, 220.0, 30.0);
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The grey values lie row by row: at width 300, pixel (5, 2) is at 605. The casts widen
      // before multiplying.
      const int v = grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      image.setPixelColor(x, y, QColor(v, v, v));
    }
  return image;
}

bool SaveBmp24(const QImage& image, const std::string& path) {
  // The conversion fixes 24 bits per pixel, and the named format applies whatever the path's
  // extension.
  return image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "BMP");
}

}  // namespace mensura::test
