#include "mensura/platform/test_seams.h"

#include <QTimer>
#include <deque>

#include "modal.h"
#include "seams_internal.h"

namespace mensura::ui {

namespace {

test::MessageBoxSink*& Sink() {
  static test::MessageBoxSink* sink = nullptr;
  return sink;
}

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
  seam.last = request;
  if (!seam.armed) return false;
  seam.armed = false;
  *answer = seam.answer;
  return true;
}

ModalScope::ModalScope(std::function<void()> end) {
  if (!ModalActions().empty()) {
    std::function<void()> action = std::move(ModalActions().front());
    ModalActions().pop_front();
    QTimer::singleShot(0, [action = std::move(action)] { action(); });
  }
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

ModalScope::~ModalScope() = default;

}  // namespace detail

namespace test {

MessageBoxSink::MessageBoxSink(int defaultAnswer) : m_default(defaultAnswer), m_previous(Sink()) { Sink() = this; }

MessageBoxSink::~MessageBoxSink() { Sink() = m_previous; }

std::vector<std::string> MessageBoxSink::Texts() const {
  std::vector<std::string> texts;
  for (const Call& c : m_calls) texts.push_back(c.text);
  return texts;
}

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

void RunInNextModalLoop(std::function<void()> action) { ModalActions().push_back(std::move(action)); }

void SetModalTimeout(int ms) { ModalTimeout() = ms < 0 ? 0 : ms; }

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
