// Seams for tests: what a test needs to drive the window layer without a
// person in front of it. Production code never asks whether it is under test;
// each seam is inert until a test uses it.
#pragma once

#include <mensura/platform/cstring.h>
#include <mensura/platform/screen_metrics.h>
#include <mensura/platform/trace.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "messages.h"

class CWnd;
class QImage;
class QWidget;

namespace mensura::ui::test {

// Screen metrics for GetDeviceCaps (HORZRES, VERTRES, LOGPIXELSX/Y).
using mensura::gdi::ScreenMetrics;
using mensura::gdi::SetScreenMetricsOverride;

// Answers AfxMessageBox while it lives (no box is shown) and records each
// call. Answers are taken from the queue in order, then defaultAnswer.
class MessageBoxSink {
 public:
  struct Call {
    std::string text;
    UINT type;
  };
  explicit MessageBoxSink(int defaultAnswer = IDOK);
  ~MessageBoxSink();
  MessageBoxSink(const MessageBoxSink&) = delete;
  MessageBoxSink& operator=(const MessageBoxSink&) = delete;

  void QueueAnswer(int answer) { m_answers.push_back(answer); }
  const std::vector<Call>& Calls() const { return m_calls; }
  std::vector<std::string> Texts() const;

  int Answer(const char* text, UINT type);

 private:
  std::vector<Call> m_calls;
  std::vector<int> m_answers;
  int m_default;
  MessageBoxSink* m_previous;
};

// What a CFileDialog asked for.
struct FileDialogRequest {
  bool open = true;
  std::string defaultExtension;
  std::string fileName;
  std::string filter;  // as given, '|'-separated
  DWORD flags = 0;
  // The filter as offered: a label and its patterns, case variants included.
  std::vector<std::pair<std::string, std::vector<std::string>>> offered;
};
// The next CFileDialog::DoModal answers without showing a dialog: a path
// confirms (IDOK, GetPathName gives it), nullopt cancels (IDCANCEL).
void AnswerNextFileDialog(std::optional<std::string> path);
// The request of the last CFileDialog that ran (answered or shown).
const FileDialogRequest& LastFileDialogRequest();

// Whether a file-dialog answer is still waiting for a dialog, and taking it
// back (a test that ends early leaves none behind for the next test).
bool FileDialogAnswerPending();
void WithdrawFileDialogAnswer();
// Whether name would be listed by the filter of the last file dialog (its
// first entry, matching without regard to case, as the dialog offers it).
bool LastFileDialogFilterMatches(const std::string& name);

// Runs action once from inside the next modal loop (a dialog's DoModal, a
// shown message box or file dialog), after the loop has started. Several
// actions serve the next loops in order. The action can end the loop (for
// example by clicking a button) or drive it further.
void RunInNextModalLoop(std::function<void()> action);
// Queued modal-loop actions not yet started, and taking them all back.
int PendingModalActions();
void WithdrawModalActions();
// Modal loops that run longer than ms (0: forever, the default) end as if
// cancelled (dialogs: IDABORT), with a trace line. Keeps a broken test from hanging.
void SetModalTimeout(int ms);

// Windows, found without walking Qt's widget tree.
// The object of a live window handle (as CWnd::FromHandle), or null.
CWnd* WindowFromHandle(HWND hWnd);
// The window whose widget is widget or contains it, or null.
CWnd* WindowFromWidget(const QWidget* widget);
// The dialog of the innermost modal loop now running (DoModal), or null.
CWnd* ActiveModalDialog();
// The child windows of parent in creation order (a dialog's controls in
// template order, then what was created in it later).
std::vector<CWnd*> ChildWindows(const CWnd* parent);
// The child of parent with control id id, or null.
CWnd* ChildById(const CWnd* parent, int id);
// What client device contexts drew over a control and is still shown over
// it; null when nothing is (the control's content changed since, or nothing
// was drawn).
const QImage* ControlOverlay(const CWnd* control);

// Collects TRACE lines while it lives (nothing reaches the default sink).
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  const std::vector<std::string>& Lines() const { return m_lines; }
  bool Contains(const std::string& part) const;

 private:
  std::vector<std::string> m_lines;
  mensura::TraceSink m_previous;
};

}  // namespace mensura::ui::test
