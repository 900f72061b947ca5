// calibhost: a host program for the calibration dialog, as a machine-vision
// station would call it.
//
//   calibhost [SET] [-o OUT] [--auto] [--subpixel] [--residuals] [--screenshot PNG] [--expect TRANSFORM]
//             [--verbose] [--detect COLSxROWS --pitch P[,PY]]
//
// Opens the set archive SET (or starts an empty set), shows the dialog with
// it and, when the operator confirms, writes the set back to OUT (default:
// SET) and prints the calibration: both parameter sets, both matrices and the
// residual of every record with their RMS.
//
// Without a display (QT_QPA_PLATFORM=offscreen or minimal, or neither
// DISPLAY nor WAYLAND_DISPLAY set) or with --auto the session runs by
// itself: the dialog opens, finds the circle centres of the set's regions,
// a screenshot of it is written (--screenshot; ignored when an operator
// works in the dialog) and "确定" is pressed.
// --expect compares the estimated pixel-to-world parameters with a known
// transform (targetgen's target_transform.txt) and fails when they disagree
// by more than the whole-pixel records allow.
// --subpixel calls Show_MensuraWindowEx, which estimates from the sub-pixel
// centres on "确定"; --expect then compares both: the whole-pixel estimate
// from the stored records and the sub-pixel one stored. --residuals shows
// the residuals and the outliers in the dialog. --verbose also says on which
// Qt platform the dialog ran and where its keyboard focus was.
// --detect finds the whole grid of circles in the set's image first (the
// grid detector, as "自动识别" does) and replaces the set's records with one
// per circle, its search region and world point (P, PY the pitch); the
// dialog then finds the centres as ever, and shows "自动识别".
//
// An image the set names that cannot be read is said on stderr and, in the
// dialog, by a message box. A confirmed dialog without a calibration (fewer
// than three records, or records that repeat, contradict each other or lie
// on one line) is said with its reason, and nothing is written.
//
// Exit status: 0 confirmed (and written, and as expected); 1 an input or
// output failed or the calibration missed the expectation; 2 a bad command
// line; 3 the dialog was cancelled (nothing is written).
#include <mensura/calibration.h>
#include <mensura/korvovis/grid_detect.h>
#include <mensura/korvovis/image.h>
#include <mensura/mensura.h>
#include <mensura/platform/controls.h>
#include <mensura/platform/image_file.h>
#include <mensura/platform/read_image.h>
#include <mensura/platform/test_seams.h>
#include <mensura/platform/ui_qt.h>
#include <mensura/platform/winapp.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "calibration_report.h"
#include "degenerate.h"
#include "record.h"
#include "sample_target.h"
#include "set_file.h"

namespace {

namespace seams = mensura::ui::test;

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;
constexpr int kStatusCancelled = 3;
constexpr int kConfirmButton = 1003;  // "确定"
// An automatic session that has not ended after this long is cancelled.
constexpr int kAutoTimeoutMs = 120000;
// How long a picture of the dialog waits for the window system to show it.
constexpr int kExposeTimeoutMs = 5000;
constexpr int kSettleMs = 300;
// Whole-pixel records put each point up to half a pixel off; over 35 records
// the fitted mapping stays well inside half a pixel everywhere in the image.
constexpr double kExpectedPixels = 0.5;
// Sub-pixel centres are good to a few hundredths of a pixel at worst.
constexpr double kExpectedSubPixels = 0.05;

struct Options {
  std::optional<std::string> setPath, outPath, screenshotPath, expectPath;
  bool automatic = false;
  bool subPixel = false;
  bool residuals = false;
  bool verbose = false;
  bool help = false;
  // --detect COLSxROWS --pitch P[,PY]
  std::optional<std::string> detectGrid, detectPitch;
  int columns = 0, rows = 0;
  double pitchX = 0, pitchY = 0;
};

const char kUsageText[] =
    "usage: calibhost [SET] [-o OUT] [--auto] [--subpixel] [--residuals] [--screenshot PNG]\n"
    "                 [--expect TRANSFORM] [--verbose] [--detect COLSxROWS --pitch P[,PY]]\n"
    "  Shows the calibration dialog on the set archive SET (or an empty set); on\n"
    "  confirmation writes the set to OUT (default SET) and prints the calibration.\n"
    "  Without a display, or with --auto, the dialog confirms itself once it has\n"
    "  found the circle centres; --screenshot writes a picture of it first.\n"
    "  --expect compares the calibration with a known transform (targetgen's\n"
    "  target_transform.txt).\n"
    "  --subpixel estimates from the sub-pixel centres (the records stay whole\n"
    "  pixels); --residuals shows every record's residual and the outliers.\n"
    "  --verbose says where the dialog ran and where its keyboard focus was.\n"
    "  --detect finds the whole COLS x ROWS grid of circles in the set's image and\n"
    "  replaces the records with one per circle (search region, world point at\n"
    "  pitch P along x and PY along y, default P) before the dialog opens.\n"
    "Exit status: 0 confirmed, 1 an input or output failed, the dialog ended\n"
    "without a calibration (nothing is written) or the calibration missed the\n"
    "expectation, 2 a bad command line, 3 cancelled.\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "calibhost: %s\n%s", why.c_str(), kUsageText);
  return kStatusUsage;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "calibhost: %s\n", message.c_str());
  return kStatusFailed;
}

// Empty when the arguments are good; else what is wrong with them, naming
// the argument.
std::string ParseArguments(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::optional<std::string>& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (a == "-o") {
      if (!value(o.outPath)) return "-o needs a file name";
    } else if (a == "--screenshot") {
      if (!value(o.screenshotPath)) return "--screenshot needs a file name";
    } else if (a == "--expect") {
      if (!value(o.expectPath)) return "--expect needs a file name";
    } else if (a == "--detect") {
      if (!value(o.detectGrid)) return "--detect needs COLSxROWS";
    } else if (a == "--pitch") {
      if (!value(o.detectPitch)) return "--pitch needs P or P,PY";
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--auto") {
      o.automatic = true;
    } else if (a == "--subpixel") {
      o.subPixel = true;
    } else if (a == "--residuals") {
      o.residuals = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a.empty()) {
      return "an empty argument";
    } else if (a[0] == '-') {
      return "unknown option '" + a + "'";
    } else if (o.setPath) {
      return "one set only: '" + a + "' is one too many";
    } else {
      o.setPath = a;
    }
  }
  if (o.detectGrid && !o.detectPitch) return "--detect needs --pitch P[,PY]";
  if (o.detectPitch && !o.detectGrid) return "--pitch goes with --detect";
  if (o.detectGrid) {
    char x = 0, rest = 0;
    if (std::sscanf(o.detectGrid->c_str(), "%d%c%d%c", &o.columns, &x, &o.rows, &rest) != 3 || (x != 'x' && x != 'X') ||
        o.columns < 2 || o.rows < 2 || o.columns > 10000 || o.rows > 10000)
      return "--detect takes COLSxROWS of 2 to 10000 each, not '" + *o.detectGrid + "'";
    const int n = std::sscanf(o.detectPitch->c_str(), "%lf%c%lf%c", &o.pitchX, &x, &o.pitchY, &rest);
    if (n == 1) o.pitchY = o.pitchX;
    if ((n != 1 && (n != 3 || x != ',')) || !(o.pitchX > 0) || !(o.pitchY > 0) || !std::isfinite(o.pitchX) ||
        !std::isfinite(o.pitchY))
      return "--pitch takes a positive number P or P,PY, not '" + *o.detectPitch + "'";
  }
  return "";
}

// --detect: the set's records replaced by the grid found in its image.
bool DetectGrid(const Options& o, CalibrationSet& set, std::string& error) {
  const std::string path = set.m_strImagePath.GetString();
  const std::unique_ptr<VisImage> image = mensura::gdi::ReadImageFile(path.c_str());
  if (!image) {
    error = "--detect: cannot read the set's image '" + path + "'";
    return false;
  }
  const mensura::vision::GridResult grid =
      mensura::vision::FindCircleGrid(*image, {o.columns, o.rows, o.pitchX, o.pitchY});
  if (!grid.found) {
    error = "--detect: no " + *o.detectGrid + " grid in '" + path + "': " + grid.reason;
    return false;
  }
  while (set.GetItemCount() > 0) set.DeleteItem(set.GetItemCount() - 1);
  for (const mensura::vision::GridCircle& c : grid.circles) {
    CalibrationItem item;
    item.dWorldX = c.worldX;
    item.dWorldY = c.worldY;
    set.AddItem(item);
    set.m_vecCalibrationItems.back()->rcRegion = CRect(c.left, c.top, c.right, c.bottom);  // AddItem leaves it empty
  }
  std::printf("Detected the %d x %d grid in %s: %zu records with their search regions and world points\n", grid.columns,
              grid.rows, path.c_str(), grid.circles.size());
  return true;
}

// The same rule the window layer applies when it makes the application.
bool HaveDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform)
    return std::strncmp(platform, "offscreen", 9) != 0 && std::strncmp(platform, "minimal", 7) != 0;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// What the automatic session saw from inside the dialog.
struct AutoSession {
  std::string error;
  std::string platform;  // the Qt platform the dialog ran on
  std::string focus;     // where the keyboard focus was when "确定" was pressed
  bool confirmed = false;
};

// What the screen shows of the dialog. On a real display that is read back
// from the window system once the window is shown and painted; off screen
// there is no screen to read, and the widget is rendered instead.
QPixmap Picture(QWidget* widget) {
  QWindow* window = widget->windowHandle();
  if (QGuiApplication::platformName() == "offscreen" || !window || !widget->screen()) return widget->grab();
  QElapsedTimer waited;
  waited.start();
  while (!window->isExposed() && waited.elapsed() < kExposeTimeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Let the window system deliver what the showing asked for (activation,
  // focus, the paint of the exposed area) before reading the screen back.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < kSettleMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  widget->repaint();
  return widget->screen()->grabWindow(widget->winId());
}

void ConfirmFromInside(const Options& o, AutoSession& session) {
  session.platform = QGuiApplication::platformName().toStdString();
  CWnd* dialog = seams::ActiveModalDialog();
  if (!dialog) {
    session.error = "the running dialog could not be found";
    return;  // the modal timeout ends the loop
  }
  // The dialog has found the centres while it opened: its view shows the
  // regions with a red circle on every centre found.
  if (o.screenshotPath) {
    QWidget* widget = mensura::ui::WidgetOf(dialog);
    if (!widget || !Picture(widget).save(QString::fromLocal8Bit(o.screenshotPath->c_str()), "PNG"))
      session.error = "cannot write the screenshot " + *o.screenshotPath;
  }
  CWnd* focused = CWnd::GetFocus();
  CWnd* top = focused;
  while (top && top != dialog) top = top->GetParent();
  session.focus = !focused ? "nowhere"
                  : top    ? "control " + std::to_string(focused->GetDlgCtrlID()) + " of the dialog"
                           : "outside the dialog";
  CWnd* ok = seams::ChildById(dialog, kConfirmButton);
  if (!ok) {
    session.error = "the dialog has no button \"确定\"";
    return;
  }
  ok->SendMessage(BM_CLICK);
  session.confirmed = true;
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

// Compares pixel-to-world parameters with the known transform over the
// image; false when they disagree by more than limit pixels.
bool CheckExpectation(const char* title, const float p[5], const mensura::tools::Transform& known, int width,
                      int height, double limit) {
  const auto a = mensura::tools::CompareWithKnown(known, p, width, height);
  std::printf("\n%s\n", title);
  std::printf("  angle         %+.3g rad\n", a.angle);
  std::printf("  scale x       %+.3g (relative)\n", a.scaleX);
  std::printf("  scale y       %+.3g (relative)\n", a.scaleY);
  std::printf("  translation x %+.3g world units\n", a.translationX);
  std::printf("  translation y %+.3g world units\n", a.translationY);
  std::printf("  largest difference over the image %.3g world units (%.3g pixels)\n", a.largestWorld, a.largestPixels);
  const bool ok = a.largestPixels <= limit;
  std::printf("  %s (limit %.2g pixels)\n", ok ? "recovers the known transform" : "DOES NOT match the known transform",
              limit);
  return ok;
}

// The size of the set's image; false when it names none or it cannot be read.
bool ReadImageSize(const CalibrationSet& set, int& width, int& height) {
  if (set.m_strImagePath.IsEmpty()) return false;
  CImage image;
  if (image.Load(set.m_strImagePath.GetString()) != S_OK) return false;
  width = image.GetWidth();
  height = image.GetHeight();
  return true;
}

// Why the confirmed set holds no calibration, or empty when it holds one.
std::string NoCalibration(const CalibrationSet& set, bool imageRead) {
  std::string why;
  const std::vector<mensura::tools::Record> records = mensura::tools::RecordsOf(set);
  if (set.GetItemCount() < 3)
    why = "the set has " + std::to_string(set.GetItemCount()) + " records; at least three are needed";
  if (why.empty()) why = mensura::tools::DescribeDegenerate(records);
  if (why.empty()) why = mensura::tools::DescribeContradiction(records);
  if (why.empty() && mensura::tools::ParametersDegenerate(set))
    why = "the estimation gave no usable parameters (a scale of 0 or a value not finite)";
  if (!why.empty() && !imageRead && !set.m_strImagePath.IsEmpty())
    why += " (the image '" + set.m_strImagePath.str() + "' could not be read, so no circle centre was found)";
  return why;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const std::string why = ParseArguments(argc, argv, o); !why.empty()) return Usage(why);
  if (o.help) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  const bool headless = !HaveDisplay();
  // The window layer runs off screen on a machine without a display.
  if (headless && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A display that does not answer is said before anything is read.
  if (std::string why; !mensura::ui::EnsureApplication(&why)) return Fail(why);
  const bool automatic = o.automatic || headless;
  // An operator's session has no moment to take the picture at.
  if (!automatic) o.screenshotPath.reset();

  std::optional<mensura::tools::Transform> known;
  if (o.expectPath) {
    std::string text;
    mensura::tools::Transform t;
    if (!ReadText(*o.expectPath, text)) return Fail("cannot read " + *o.expectPath);
    if (!mensura::tools::ReadTransform(text, t)) return Fail(*o.expectPath + " does not hold a transform");
    known = t;
  }

  CalibrationSet set;
  std::string error;
  if (o.setPath && !mensura::tools::LoadSetFile(*o.setPath, set, error)) return Fail(error);
  if (o.detectGrid && !DetectGrid(o, set, error)) return Fail(error);
  const std::optional<std::string> writePath = o.outPath ? o.outPath : o.setPath;
  // An image the dialog cannot show is said here too: the dialog names it in
  // a message box, which an automatic session answers by itself.
  int imageWidth = 0, imageHeight = 0;
  const bool imageRead = ReadImageSize(set, imageWidth, imageHeight);
  if (!imageRead && !set.m_strImagePath.IsEmpty())
    std::fprintf(stderr, "calibhost: cannot read the image '%s' that the set names\n", set.m_strImagePath.GetString());

  AutoSession session;
  std::optional<seams::MessageBoxSink> boxes;
  if (automatic) {
    std::printf("Automatic session%s: the dialog confirms itself once it has found the circle centres\n",
                headless ? " (no display)" : "");
    // Message boxes are answered and reported instead of waiting for a click.
    boxes.emplace(IDOK);
    seams::SetModalTimeout(kAutoTimeoutMs);
    seams::RunInNextModalLoop([&] { ConfirmFromInside(o, session); });
  }

  CalibrationSet* host = &set;
  MensuraOptions options{};
  options.size = sizeof options;
  options.subPixel = o.subPixel ? 1 : 0;
  options.showResiduals = o.residuals ? 1 : 0;
  options.reportImageErrors = 1;
  options.autoDetect = o.detectGrid ? 1 : 0;
  const int result = Show_MensuraWindowEx(&host, &options);

  if (boxes)
    for (const std::string& text : boxes->Texts())
      std::fprintf(stderr, "calibhost: the dialog said \"%s\"\n", text.c_str());
  if (o.verbose && !session.platform.empty())
    std::printf("Dialog ran on the Qt platform %s; keyboard focus %s\n", session.platform.c_str(),
                session.focus.c_str());
  if (!session.error.empty()) return Fail(session.error);
  if (result != 1) {
    std::printf("Not confirmed: nothing written.\n");
    return automatic ? kStatusFailed : kStatusCancelled;
  }
  // A set without a calibration is not written: a host would map with zeros.
  const bool imageReadNow = ReadImageSize(set, imageWidth, imageHeight);
  if (const std::string why = NoCalibration(set, imageReadNow); !why.empty())
    return Fail("no calibration: " + why + "; nothing written");
  for (const std::string& repeat : mensura::tools::DescribeRepeats(mensura::tools::RecordsOf(set)))
    std::fprintf(stderr, "calibhost: warning: %s\n", repeat.c_str());
  if (writePath && !mensura::tools::StoreSetFile(*writePath, set, error)) return Fail(error);

  std::printf("Calibration \"%s\", %d records, image %s\n\n", set.m_strName.GetString(), set.GetItemCount(),
              set.m_strImagePath.GetString());
  if (o.subPixel)
    std::printf(
        "Sub-pixel calibration: the parameters come from the centres found; the records and their\n"
        "residuals below are in whole pixels.\n\n");
  mensura::tools::PrintCalibration(stdout, set);
  if (writePath) std::printf("\nWrote %s\n", writePath->c_str());
  if (o.screenshotPath) std::printf("Screenshot %s\n", o.screenshotPath->c_str());

  if (known) {
    // The comparison spans the image; without one, the sample's size.
    const auto layout = mensura::tools::TargetSpec::Default();
    const int width = imageReadNow ? imageWidth : layout.width, height = imageReadNow ? imageHeight : layout.height;
    if (!imageReadNow)
      std::printf("\nThe set's image cannot be read: the comparison spans the sample's %d x %d pixels.\n", width,
                  height);
    if (!o.subPixel)
      return CheckExpectation("Against the known transform", set.m_fPixToWorld, *known, width, height, kExpectedPixels)
                 ? 0
                 : kStatusFailed;
    // What the records alone give (as a host that re-estimates gets it), then what was stored.
    mensura::calibration::Fit whole = mensura::calibration::FitOf(set);
    mensura::calibration::EstimateFit(mensura::calibration::RecordPairs(set), whole);
    CheckExpectation("Against the known transform: whole pixels (the records as stored)", whole.pixToWorld.data(),
                     *known, width, height, kExpectedPixels);
    if (!CheckExpectation("Against the known transform: sub-pixel (the calibration stored)", set.m_fPixToWorld, *known,
                          width, height, kExpectedSubPixels))
      return kStatusFailed;
  }
  return 0;
}
