// eventstorm: long event storms, run by hand.
//
//   eventstorm [--events N] [--seed S] [--dialog] [--trace] [--grab PNG]
//
// Without --dialog: N random events (default 100000) from seed S (default 1)
// on a view holding a 1-megapixel image and every kind of mark, the
// invariants checked after every 100 events. With --dialog: rounds of the
// calibration dialog on a set with an image and search regions, N events in
// all, the set checked after every round. --trace prints every event on
// stderr before it is sent (the dialog is then checked after every event); --grab saves the view as the view storm left
// it. Exit status 0 when nothing was found, 1 when something was, 2 for a bad command line.
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "dialog_storm.h"
#include "test_support.h"
#include "view_storm.h"

namespace {

constexpr char kUsage[] = "usage: eventstorm [--events N] [--seed S] [--dialog] [--trace] [--grab PNG]\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "eventstorm: %s\n%s", why.c_str(), kUsage);
  return 2;
}

bool ParseCount(const char* text, long max, long* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > max) return false;
  *out = v;
  return true;
}

// Qt's offscreen platform says so on every mouse capture; the rest passes.
QtMessageHandler gPreviousHandler = nullptr;
void QuietCapture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains("does not support grabbing")) return;
  if (gPreviousHandler != nullptr)
    gPreviousHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void Trace(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

int ViewStormCommand(long events, std::uint32_t seed, bool trace, const std::string& grab) {
  const std::unique_ptr<VisImage> image = mensura::test::MakeGreyImage(1224, 816);
  mensura::test::ViewHost host;
  const int marks = mensura::test::AddStormScene(*host.view, image.get());
  mensura::test::ViewStorm storm(host.view, seed);
  if (trace) storm.trace = Trace;
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> report = mensura::test::RunViewStorm(storm, events);
  storm.Settle();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const mensura::test::StormTally& t = storm.Tally();
  std::printf("view storm, seed %u: %ld events in %.1f s on %d marks, %ld objects at the end\n", seed, t.Total(),
              seconds, marks, static_cast<long>(host.doc->m_objects.GetCount()));
  std::printf(
      "  moves %ld, presses %ld, releases %ld, double clicks %ld, wheel steps %ld, keys %ld, characters %ld, "
      "paints %ld, tool changes %ld, brush changes %ld; zoom at the end %.4f\n",
      t.moves, t.presses, t.releases, t.doubleClicks, t.wheels, t.keys, t.chars, t.paints, t.tools, t.brushes,
      host.doc->m_zoom);
  for (const std::string& line : report) std::printf("%s\n", line.c_str());
  std::printf("%s\n", report.empty() ? "no invariant broken" : "INVARIANT BROKEN");
  if (!grab.empty() && !host.Render().save(QString::fromStdString(grab))) {
    std::fprintf(stderr, "eventstorm: cannot write %s\n", grab.c_str());
    return 1;
  }
  return report.empty() ? 0 : 1;
}

int DialogStormCommand(long events, std::uint32_t seed, bool trace) {
  const auto start = std::chrono::steady_clock::now();
  const mensura::test::DialogStormResult r =
      mensura::test::RunDialogStorm(events, seed, trace ? Trace : std::function<void(const std::string&)>());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "dialog storm, seed %u: %ld events (%ld in the view) in %.1f s, %ld rounds (%ld of the extended dialog), %ld "
      "confirmed\n",
      seed, r.events, r.viewEvents, seconds, r.rounds, r.extendedRounds, r.confirmed);
  std::printf(
      "  buttons %ld (file dialogs answered %ld), cell clicks %ld, cell texts %ld, field texts %ld, keys %ld, "
      "grabs %ld, 自动识别 %ld; message boxes answered %ld\n",
      r.buttons, r.fileDialogs, r.cellClicks, r.cellTexts, r.fieldTexts, r.keys, r.grabs, r.detections, r.messageBoxes);
  for (const std::string& line : r.problems) std::printf("%s\n", line.c_str());
  std::printf("%s\n", r.problems.empty() ? "nothing found" : "PROBLEMS FOUND");
  return r.problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  long events = 100000, seed = 1;
  bool dialog = false, trace = false;
  std::string grab;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--events" && i + 1 < argc) {
      if (!ParseCount(argv[++i], 100000000L, &events))
        return Usage("--events needs a count, not '" + std::string(argv[i]) + "'");
    } else if (a == "--seed" && i + 1 < argc) {
      if (!ParseCount(argv[++i], 0xFFFFFFFFL, &seed))
        return Usage("--seed needs a number, not '" + std::string(argv[i]) + "'");
    } else if (a == "--dialog") {
      dialog = true;
    } else if (a == "--grab" && i + 1 < argc) {
      grab = argv[++i];
    } else if (a == "--trace") {
      trace = true;
    } else {
      return Usage("unknown or incomplete argument '" + a + "'");
    }
  }
  // Without a display the storm runs on Qt's offscreen platform.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  gPreviousHandler = qInstallMessageHandler(QuietCapture);
  const auto s = static_cast<std::uint32_t>(seed);
  return dialog ? DialogStormCommand(events, s, trace) : ViewStormCommand(events, s, trace, grab);
}
