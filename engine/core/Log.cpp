/*
 * Routes each log line through a level filter to one replaceable sink, which prints to stderr
 * until another is set. Level and sink are process-wide state shared by every caller, with no
 * locking here. A capture swaps both for its own lifetime, so nested captures must end in reverse
 * order of creation.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace eng {
namespace {

// Built on first call, so logging from another file's static initializer still finds a valid
// level.
LogLevel& CurrentLevel() {
  static LogLevel level = LogLevel::Info;
  return level;
}

void StderrSink(LogLevel level, std::string_view text) {
  // The view need not end in a null character, so the precision limits how much is printed.
  std::fprintf(stderr, "%s %.*s\n", Log::LevelName(level), static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

LogSink& CurrentSink() {
  static LogSink sink = StderrSink;
  return sink;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  if (level < CurrentLevel()) return;
  CurrentSink()(level, text);
}

void Log::SetLevel(LogLevel level) { CurrentLevel() = level; }
LogLevel Log::GetLevel() { return CurrentLevel(); }

bool Log::ParseLevel(std::string_view name, LogLevel& outLevel) {
  if (name == "debug") outLevel = LogLevel::Debug;
  else if (name == "info") outLevel = LogLevel::Info;
  else if (name == "warning" || name == "warn") outLevel = LogLevel::Warning;
  else if (name == "error") outLevel = LogLevel::Error;
  else return false;
  return true;
}

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARNING";
    case LogLevel::Error: return "ERROR";
  }
  return "INFO";
}

// Copies the old sink before overwriting it, so the caller can put it back later.
LogSink Log::SetSink(LogSink sink) {
  LogSink previous = CurrentSink();
  CurrentSink() = sink ? std::move(sink) : LogSink(StderrSink);
  return previous;
}

LogCapture::LogCapture() : previousLevel(Log::GetLevel()) {
  // The lambda holds `this`, so the capture must stay at one address while installed.
  previousSink = Log::SetSink([this](LogLevel level, std::string_view text) {
    lines.push_back({level, std::string(text)});
  });
  // Debug is the lowest level, so nothing is filtered out during the capture.
  Log::SetLevel(LogLevel::Debug);
}

LogCapture::~LogCapture() {
  Log::SetSink(previousSink);
  Log::SetLevel(previousLevel);
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& l : lines)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
  for (const auto& l : lines)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(LogLevel level) const {
  size_t n = 0;
  for (const auto& l : lines)
    if (l.level == level) ++n;
  return n;
}

}  // namespace eng
