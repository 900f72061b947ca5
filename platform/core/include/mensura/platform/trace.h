// TRACE and ASSERT: diagnostics for the developer. They carry no behaviour.
//
// TRACE formats like printf and hands the line to the current trace sink;
// the default sink writes to stderr when MENSURA_TRACE is set in the
// environment and drops the line otherwise. Tests install their own sink
// to capture the lines.
#pragma once

#include <functional>
#include <string>

namespace mensura {

using TraceSink = std::function<void(const std::string& line)>;

// Installs sink (an empty function restores the default) and returns the previous one.
TraceSink SetTraceSink(TraceSink sink);

void TraceFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Reports a failed assertion through the trace sink; it does not stop the program.
void AssertFailed(const char* expr, const char* file, int line);

}  // namespace mensura

#define TRACE(...) ::mensura::TraceFormat(__VA_ARGS__)
#define TRACE0(s) ::mensura::TraceFormat("%s", s)
#define ASSERT(expr) ((expr) ? (void)0 : ::mensura::AssertFailed(#expr, __FILE__, __LINE__))
#define VERIFY(expr) ASSERT(expr)
#define ASSERT_VALID(p) ASSERT((p) != nullptr)
