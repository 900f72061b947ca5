// The export and the extended export, loaded by file name at run time as a
// host loads them, and driven from inside the dialog's modal loop.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mensura/calibration.h>
#include <mensura/mensura.h>  // the declaration the symbol must match
#include <mensura/platform/test_seams.h>
#include <mensura/platform/ui_qt.h>
#include <mensura/platform_ui.h>

#include <QApplication>
#include <QTest>

namespace mensura::test {

class ExportTest : public ::testing::Test {
 protected:
  using ShowFn = decltype(&Show_MensuraWindow);
  using ShowExFn = decltype(&Show_MensuraWindowEx);

  void SetUp() override {
    m_library = dlopen(MENSURA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_library, nullptr) << dlerror();
    m_show = reinterpret_cast<ShowFn>(dlsym(m_library, "Show_MensuraWindow"));
    ASSERT_NE(m_show, nullptr) << dlerror();
    m_showEx = reinterpret_cast<ShowExFn>(dlsym(m_library, "Show_MensuraWindowEx"));
    ASSERT_NE(m_showEx, nullptr) << dlerror();
    mensura::ui::test::SetModalTimeout(20000);
  }
  void TearDown() override {
    mensura::ui::test::SetModalTimeout(0);
    mensura::ui::test::WithdrawModalActions();
    mensura::ui::test::WithdrawFileDialogAnswer();
    // The library stays loaded: Qt keeps pointers into it (its widgets' vtables).
  }
  // A click on the control id of the dialog now running.
  static void Click(int id) {
    CWnd* dialog = mensura::ui::test::ActiveModalDialog();
    ASSERT_NE(dialog, nullptr);
    CWnd* button = mensura::ui::test::ChildById(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(mensura::ui::WidgetOf(button), Qt::LeftButton);
  }
  static void AddRecord(CalibrationSet& set, int px, int py, double wx, double wy, CRect region = CRect()) {
    CalibrationItem item;
    item.ptPixel = CPoint(px, py);
    item.dWorldX = wx;
    item.dWorldY = wy;
    set.AddItem(item);
    set.m_vecCalibrationItems.back()->rcRegion = region;  // AddItem leaves it empty
  }

  void* m_library = nullptr;
  ShowFn m_show = nullptr;
  ShowExFn m_showEx = nullptr;
};

}  // namespace mensura::test
