// The options structure of Show_MensuraWindowEx from arbitrary bytes, as a
// host of any version fills it: its size field anywhere from nothing to more
// than this build knows (never more than the bytes the host hands over),
// any flags, any RMS limit (NaN, infinities, negatives, subnormals). The
// dialog opens on a set naming a small plate with a search region over each
// circle (the centres are found while it opens), and is confirmed,
// cancelled, or confirmed after a record was given a wrong world point (an
// outlier for the warning); message boxes are answered "确定" or "取消".
// The call must return 0 or 1 and leave a set that archives and loads back
// whole, with its records in place.
//
// The first byte chooses what the operator does; the rest is the structure
// (none: a null options pointer).
// With MENSURA_FUZZ_SEEDS=DIR set, the target writes its seeds instead:
// structures filled as hosts fill them, of this build's size and of smaller
// (older) ones.
#include <mensura/calibration.h>
#include <mensura/dialog.h>
#include <mensura/korvocommon.h>
#include <mensura/mensura.h>
#include <mensura/platform/test_seams.h>
#include <mensura/platform/ui_qt.h>
#include <unistd.h>

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "fuzz_seeds.h"
#include "sample_target.h"
#include "scratch_folder.h"

namespace {

namespace seams = mensura::ui::test;

const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

constexpr int kConfirm = 1003;  // "确定"

struct Plate {
  mensura::tools::TargetSpec target;
  std::string path;
};

// 5 x 4 discs 24 px apart on a 160 x 120 image, written once per process.
const Plate& ThePlate() {
  static const Plate plate = [] {
    Plate p;
    p.target.width = 160;
    p.target.height = 120;
    p.target.columns = 5;
    p.target.rows = 4;
    p.target.regionSize = 20;
    p.target.transform.angle = 0.03;
    p.target.transform.scaleX = 10.0 / 24;
    p.target.transform.scaleY = -10.0 / 24;
    p.target.transform.translationX = -20 * p.target.transform.scaleX;
    p.target.transform.translationY = -100 * p.target.transform.scaleY;
    p.path = mensura::test::ScratchPath("fuzz_mensura_options", "plate.bmp");
    if (!mensura::tools::WriteBmp24(p.path, p.target.width, p.target.height, mensura::tools::RenderTarget(p.target)))
      std::abort();
    return p;
  }();
  return plate;
}

void Require(bool ok, const char* promise) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_mensura_options: broken promise: %s\n", promise);
  std::abort();
}

void Click(int id) {
  CWnd* dialog = seams::ActiveModalDialog();
  CWnd* button = dialog != nullptr ? seams::ChildById(dialog, id) : nullptr;
  if (button != nullptr) QTest::mouseClick(mensura::ui::WidgetOf(button), Qt::LeftButton);
}

void WriteSeed(const std::string& path, std::uint8_t action, const MensuraOptions& o, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(action));
  out.write(reinterpret_cast<const char*>(&o), static_cast<std::streamsize>(size));
}

void WriteSeeds(const std::string& dir) {
  int n = 0;
  auto seed = [&](std::uint8_t action, const MensuraOptions& o, std::size_t size) {
    WriteSeed(dir + "/seed" + std::to_string(n++), action, o, size);
  };
  MensuraOptions all{};
  all.size = sizeof all;
  all.subPixel = all.showResiduals = all.warnBeforeConfirm = 1;
  all.maxRmsWorld = 0.05;
  for (std::uint8_t action : {0, 1, 2}) seed(action, all, sizeof all);
  for (double limit : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::denorm_min(), 1e300}) {
    MensuraOptions o = all;
    o.maxRmsWorld = limit;
    seed(2, o, sizeof o);
  }
  // Hosts compiled with the structure as it was: only the size and the
  // first fields, and nothing at all (a null pointer).
  for (std::size_t size : {offsetof(MensuraOptions, subPixel), offsetof(MensuraOptions, showResiduals),
                           offsetof(MensuraOptions, warnBeforeConfirm), offsetof(MensuraOptions, maxRmsWorld)}) {
    MensuraOptions o = all;
    o.size = static_cast<std::uint32_t>(size);
    seed(2, o, size);
  }
  WriteSeed(dir + "/seed" + std::to_string(n++), 0, all, 0);
}

}  // namespace

// fontconfig keeps its caches for the life of the process (the dialog's
// fonts); the leak checker is not to report them.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mensura::test::WriteSeedsWhenAsked(WriteSeeds);
  seams::SetModalTimeout(20000);
  ThePlate();
  // Registered after the plate, so that it runs before the plate is destroyed.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(ThePlate().path).parent_path(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned action = data[0];
  // The structure in a block of exactly the bytes given, so that a read past
  // them is caught; its size field claims no more than that.
  const std::size_t bytes = size - 1;
  std::unique_ptr<std::uint8_t[]> block(bytes > 0 ? new std::uint8_t[bytes] : nullptr);
  if (bytes > 0) std::memcpy(block.get(), data + 1, bytes);
  const MensuraOptions* options = nullptr;
  if (bytes >= sizeof(std::uint32_t)) {
    std::uint32_t claimed = 0;
    std::memcpy(&claimed, block.get(), sizeof claimed);
    if (claimed > bytes) claimed = static_cast<std::uint32_t>(bytes);
    std::memcpy(block.get(), &claimed, sizeof claimed);
    options = reinterpret_cast<const MensuraOptions*>(block.get());
  } else if (bytes > 0) {
    return 0;  // not even a size field: no host hands that over
  }

  const Plate& plate = ThePlate();
  CalibrationSet set;
  mensura::tools::FillSampleSet(plate.target, plate.path, set);
  const int records = set.GetItemCount();
  seams::MessageBoxSink boxes(action & 4 ? IDCANCEL : IDOK);
  CalibrationSet* pointer = &set;
  seams::RunInNextModalLoop([action] {
    if ((action & 3) == 1) {
      QTest::keyClick(mensura::ui::WidgetOf(seams::ActiveModalDialog()), Qt::Key_Escape);
      return;
    }
    if ((action & 3) == 2) {
      // A wrong world point in the first row: an outlier, a large RMS.
      auto* dlg = dynamic_cast<CCalibrationDlg*>(seams::ActiveModalDialog());
      if (dlg != nullptr && dlg->m_listRecords.GetItemCount() > 0)
        dlg->CommitCellEdit(&dlg->m_listRecords, "37.5", 0, 3);
    }
    QWidget* dialog = mensura::ui::WidgetOf(seams::ActiveModalDialog());
    Click(kConfirm);
    // A refused or warned "确定" leaves the dialog open: cancel it then (the
    // timer goes with the dialog when it has closed).
    QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
  });
  const int result = Show_MensuraWindowEx(&pointer, options);
  seams::WithdrawModalActions();
  Require(result == 0 || result == 1, "the export returns 0 or 1");
  Require(set.GetItemCount() == records, "the records stay in the set");
  CalibrationSet loaded;
  mensura::test::LoadBytes(loaded, mensura::test::StoreBytes(set));
  Require(loaded.GetItemCount() == records, "the set archives and loads back whole");
  return 0;
}
