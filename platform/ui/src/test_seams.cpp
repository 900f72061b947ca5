/*
 * Holds the process-wide settings through which tests answer dialogs, act inside modal loops and
 * inspect windows. A test installs a sink, arms a file answer or queues an action beforehand; the
 * dialog code then picks it up through CurrentMessageBoxSink, TakeFileDialogAnswer or a
 * ModalScope. An armed file answer serves one dialog and a queued action one loop. The settings
 * are unguarded statics, so tests and dialogs have to share a thread.
 */
#include "mensura/platform/test_seams.h"

#include <QImage>
#include <QRegularExpression>
#include <QTimer>
#include <deque>

#include "modal.h"
#include "seams_internal.h"
#include "window_state.h"

namespace mensura::ui {

namespace {

test::MessageBoxSink*& Sink() {
  static test::MessageBoxSink* sink = nullptr;
  return sink;
}

// The flag is separate because an empty answer is a valid one to arm; without it that could not be
// told from no answer.
struct FileDialogSeam {
  bool armed = false;
  std::optional<std::string> answer;
  test::FileDialogRequest last;
};
FileDialogSeam& FileSeam() {
  static FileDialogSeam seam;
  return seam;
}

std::deque<std::function<void()>>& ModalActions() {
  static std::deque<std::function<void()>> actions;
  return actions;
}

int& ModalTimeout() {
  static int ms = 0;
  return ms;
}

}  // namespace

namespace detail {

test::MessageBoxSink* CurrentMessageBoxSink() { return Sink(); }

bool TakeFileDialogAnswer(const test::FileDialogRequest& request, std::optional<std::string>* answer) {
  FileDialogSeam& seam = FileSeam();
  // Recorded even when no answer is armed, so a test can inspect the request either way.
  seam.last = request;
  if (!seam.armed) return false;
  seam.armed = false;
  *answer = seam.answer;
  return true;
}

std::vector<HWND>& RunningModalDialogs() {
  static std::vector<HWND> dialogs;
  return dialogs;
}

// Each scope takes one action. The zero timer fires only once an event loop runs, which is after
// the caller enters exec. With two actions queued, a dialog opened by the first takes the second
// into its own nested loop.
ModalScope::ModalScope(std::function<void()> end) {
  if (!ModalActions().empty()) {
    std::function<void()> action = std::move(ModalActions().front());
    ModalActions().pop_front();
    QTimer::singleShot(0, [action = std::move(action)] { action(); });
  }
  // A timeout of 0 means no limit. The timer belongs to the scope, so a loop that ends in time
  // destroys it and end is not called.
  if (ModalTimeout() > 0) {
    m_watchdog = std::make_unique<QTimer>();
    m_watchdog->setSingleShot(true);
    QObject::connect(m_watchdog.get(), &QTimer::timeout, [end = std::move(end)] {
      TRACE("a modal loop ran longer than %d ms and was ended\n", ModalTimeout());
      end();
    });
    m_watchdog->start(ModalTimeout());
  }
}

// Defined here because deleting the watchdog needs the complete QTimer type, which the header only
// declares.
ModalScope::~ModalScope() = default;

}  // namespace detail

namespace test {

// Sinks nest: the newest answers and its destructor brings back the one before. They must
// therefore be destroyed in reverse order of creation.
MessageBoxSink::MessageBoxSink(int defaultAnswer) : m_default(defaultAnswer), m_previous(Sink()) { Sink() = this; }

MessageBoxSink::~MessageBoxSink() { Sink() = m_previous; }

std::vector<std::string> MessageBoxSink::Texts() const {
  std::vector<std::string> texts;
  for (const Call& c : m_calls) texts.push_back(c.text);
  return texts;
}

// Queued answers are used up in order, then the default applies to further boxes. The call is
// recorded in both cases.
int MessageBoxSink::Answer(const char* text, UINT type) {
  m_calls.push_back({text ? text : "", type});
  if (m_answers.empty()) return m_default;
  const int a = m_answers.front();
  m_answers.erase(m_answers.begin());
  return a;
}

void AnswerNextFileDialog(std::optional<std::string> path) {
  FileSeam().armed = true;
  FileSeam().answer = std::move(path);
}

const FileDialogRequest& LastFileDialogRequest() { return FileSeam().last; }

bool FileDialogAnswerPending() { return FileSeam().armed; }

void WithdrawFileDialogAnswer() {
  FileSeam().armed = false;
  FileSeam().answer.reset();
}

bool LastFileDialogFilterMatches(const std::string& name) {
  const auto& offered = FileSeam().last.offered;
  if (offered.empty()) return true;  // no filter: every file
  const QString file = QString::fromUtf8(name.c_str());
  for (const std::string& pattern : offered.front().second) {
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(QString::fromUtf8(pattern.c_str())),
                                QRegularExpression::CaseInsensitiveOption);
    if (re.match(file).hasMatch()) return true;
  }
  return false;
}

void RunInNextModalLoop(std::function<void()> action) { ModalActions().push_back(std::move(action)); }

int PendingModalActions() { return static_cast<int>(ModalActions().size()); }

void WithdrawModalActions() { ModalActions().clear(); }

CWnd* WindowFromHandle(HWND hWnd) { return CWnd::FromHandle(hWnd); }

CWnd* WindowFromWidget(const QWidget* widget) {
  detail::WindowState* s = detail::StateOfWidget(widget);
  return s ? detail::TargetOf(*s) : nullptr;
}

CWnd* ActiveModalDialog() {
  // Walks from the innermost dialog outwards and passes over handles that have no window object.
  for (auto it = detail::RunningModalDialogs().rbegin(); it != detail::RunningModalDialogs().rend(); ++it)
    if (CWnd* dialog = CWnd::FromHandle(*it)) return dialog;
  return nullptr;
}

std::vector<CWnd*> ChildWindows(const CWnd* parent) {
  std::vector<CWnd*> children;
  if (parent == nullptr || parent->m_hWnd == nullptr) return children;
  // The parent field also holds the owner of a window that is no child, so the style must be
  // tested too.
  for (detail::WindowState* c : detail::AllWindows())
    if (c->parent == parent->m_hWnd && (c->style & WS_CHILD)) children.push_back(detail::TargetOf(*c));
  return children;
}

CWnd* ChildById(const CWnd* parent, int id) {
  for (CWnd* child : ChildWindows(parent))
    if (child->GetDlgCtrlID() == id) return child;
  return nullptr;
}

const QImage* ControlOverlay(const CWnd* control) {
  detail::WindowState* s = detail::StateOf(control);
  return s && s->control && s->overlayShown ? &s->overlay : nullptr;
}

void SetModalTimeout(int ms) { ModalTimeout() = ms < 0 ? 0 : ms; }

// The sink captures this, so the object must stay at its address while installed. Nested captures
// have to end in reverse order.
TraceCapture::TraceCapture()
    : m_previous(mensura::SetTraceSink([this](const std::string& line) { m_lines.push_back(line); })) {}

TraceCapture::~TraceCapture() { mensura::SetTraceSink(m_previous); }

bool TraceCapture::Contains(const std::string& part) const {
  for (const std::string& l : m_lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace test

}  // namespace mensura::ui
