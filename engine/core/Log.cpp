/*
 * Filters log lines by level, escapes them and passes them to a single process-wide sink. Write is
 * the path every line takes: it drops what is below the current level, then calls the sink with
 * the text itself or with its escaped copy. LogCapture borrows that shared state, swapping in its
 * own sink and the lowest level and putting both back when it ends, so nested captures must end in
 * reverse order.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Utf8.h"

namespace eng {
namespace {

// Code points that reorder or hide what a terminal or viewer shows: the Arabic letter mark,
// the left-to-right and right-to-left marks, the embeddings and overrides, the isolates.
bool IsBidiControl(uint32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Writes a fixed number of digits, highest first: 0x1b with 2 digits takes shift 4 for '1', then
// shift 0 for 'b'.
void AppendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
  static const char kHex[] = "0123456789abcdef";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

// A static inside a function is initialized on first use, so logging works even from another
// file's static initializers. CurrentSink relies on the same.
LogLevel& CurrentLevel() {
  static LogLevel level = LogLevel::Info;
  return level;
}

void StderrSink(LogLevel level, std::string_view text) {
  // A string_view need not end in a null, so the precision bounds what is read.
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
  // Most lines are plain ASCII and pass through without a copy.
  bool plain = true;
  // This test is only a quick filter: a valid "é" also leaves the fast path, and Escape returns it
  // unchanged.
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f) {
      plain = false;
      break;
    }
  }
  if (plain) return CurrentSink()(level, text);
  const std::string escaped = Escape(text);
  CurrentSink()(level, escaped);
}

std::string Log::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t codePoint = 0;
    const size_t length = utf8::SequenceLength(text, i, &codePoint);
    if (length == 0) {
      AppendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);  // not UTF-8
      ++i;
      continue;
    }
    if (codePoint == '\n') {
      out += "\\n";
    } else if (codePoint == '\r') {
      out += "\\r";
    } else if (codePoint == '\t') {
      out += "\\t";
    } else if (codePoint < 0x20 || codePoint == 0x7f) {
      AppendHex(out, "\\x", codePoint, 2);
    } else if ((codePoint >= 0x80 && codePoint <= 0x9f) || IsBidiControl(codePoint)) {
      AppendHex(out, "\\u", codePoint, 4);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

void Log::SetLevel(LogLevel level) { CurrentLevel() = level; }
LogLevel Log::GetLevel() { return CurrentLevel(); }

// Names match exactly, in lower case, and "warn" is accepted too. On false, `outLevel` keeps its
// value.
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
  // Reached only by a value outside the four enumerators.
  return "INFO";
}

LogSink Log::SetSink(LogSink sink) {
  LogSink previous = CurrentSink();
  CurrentSink() = sink ? std::move(sink) : LogSink(StderrSink);
  return previous;
}

LogCapture::LogCapture() : previousLevel(Log::GetLevel()) {
  // The text is copied because the view may point into Write's local string. Lines are stored
  // escaped, so a tab must be searched for as a backslash and a 't'.
  previousSink = Log::SetSink([this](LogLevel level, std::string_view text) {
    lines.push_back({level, std::string(text)});
  });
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
