/*
 * Formats debug lines and gives them to the installed sink or, without one, to stderr when
 * MENSURA_TRACE is set.
 */
#include "mensura/platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "mensura/platform/cstring.h"

namespace mensura {
namespace {
// Built on first use, because class records may trace during static initialisation.
TraceSink& CurrentSink() {
  static TraceSink sink;
  return sink;
}
void DefaultSink(const std::string& line) {
  static const bool enabled = std::getenv("MENSURA_TRACE") != nullptr;
  if (enabled) std::fputs(line.c_str(), stderr);
}
}  // namespace

// Returns the old sink so that the caller can restore it; an empty sink brings back the default.
TraceSink SetTraceSink(TraceSink sink) {
  TraceSink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

void TraceFormat(const char* fmt, ...) {
  CString line;
  va_list args;
  va_start(args, fmt);
  line.FormatV(fmt, args);
  va_end(args);
  if (CurrentSink())
    CurrentSink()(line.str());
  else
    DefaultSink(line.str());
}

void AssertFailed(const char* expr, const char* file, int line) {
  TraceFormat("assertion failed: %s at %s:%d\n", expr, file, line);
}

}  // namespace mensura
