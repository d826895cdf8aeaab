// Log: the engine's diagnostic channel.
// Every module reports through here at one of four levels; the default sink writes
// "LEVEL text" lines to stderr. Tests install a capture sink to assert on the fixed texts.
// Lines often quote outside text (file names, keys, parse errors, remote values), so every line
// is made safe here, before any sink sees it: C0 controls, DEL, C1 controls, the bidirectional
// controls and bytes that are not UTF-8 are shown escaped (\n, \x1b, \u009b, \u202e), so no
// text can forge a line, move the cursor or reorder what a terminal shows.
// Depends on: the standard library only. Process-wide, like the handle table: a log line
// may come from anywhere, including code running before any World exists.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

using LogSink = std::function<void(LogLevel, std::string_view)>;

class Log {
 public:
  static void Write(LogLevel level, std::string_view text);
  static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }

  // Lines below this level are dropped before they reach the sink.
  static void SetLevel(LogLevel level);
  static LogLevel GetLevel();
  // Parses "debug", "info", "warning", "error"; false for anything else.
  static bool ParseLevel(std::string_view name, LogLevel& outLevel);
  static const char* LevelName(LogLevel level);
  // The text as every sink receives it: printable UTF-8, with the controls above escaped.
  static std::string Escape(std::string_view text);

  // Replaces the sink; an empty function restores the stderr sink. Returns the previous one.
  static LogSink SetSink(LogSink sink);
};

// Collects every line written while it lives (all levels), then restores the previous sink
// and level. Tests use it to assert on messages.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& Lines() const { return lines; }
  // True when some line at the given level contains the fragment.
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  size_t Count(LogLevel level) const;
  void Clear() { lines.clear(); }

 private:
  std::vector<Line> lines;
  LogSink previousSink;
  LogLevel previousLevel;
};

}  // namespace eng
