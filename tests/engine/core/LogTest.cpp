// Tests for the log's one sanitiser: whatever text a line quotes (a file name, a key, a remote
// value), every sink receives it with C0 controls, DEL, C1 controls, bidirectional controls and
// bytes that are not UTF-8 shown escaped, and nothing else changed.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

namespace {

using eng::Log;
using eng::LogCapture;
using eng::LogLevel;

TEST(LogTest, EveryLineReachesTheSinkWithControlsEscaped) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {.name = "plain text passes", .text = "Prefs: saved 3 entries", .shown = "Prefs: saved 3 entries"},
      {.name = "a forged second line", .text = "value\nERROR forged", .shown = "value\\nERROR forged"},
      {.name = "carriage return and tab", .text = "a\rb\tc", .shown = "a\\rb\\tc"},
      {.name = "a terminal escape", .text = "\x1b[31mred", .shown = "\\x1b[31mred"},
      {.name = "NUL and DEL", .text = std::string("a\0b\x7f", 4), .shown = "a\\x00b\\x7f"},
      {.name = "C1 CSI (U+009B)", .text = "\xc2\x9b" "31m", .shown = "\\u009b31m"},
      {.name = "C1 NEL (U+0085)", .text = "a\xc2\x85" "b", .shown = "a\\u0085b"},
      {.name = "right-to-left override (U+202E)", .text = "file\xe2\x80\xaetxt.exe", .shown = "file\\u202etxt.exe"},
      {.name = "isolates and marks", .text = "\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c",
       .shown = "\\u2066x\\u2069\\u200f\\u061c"},
      {.name = "bytes that are not UTF-8", .text = "bad \xff\xc0\x80 end", .shown = "bad \\xff\\xc0\\x80 end"},
      {.name = "a cut-off sequence at the end", .text = "caf\xc3", .shown = "caf\\xc3"},
      {.name = "printable UTF-8 passes", .text = "Sk\xc3\xa5l \xe2\x9c\x93 \xc2\xa0nbsp \xf0\x9f\x8e\xae",
       .shown = "Sk\xc3\xa5l \xe2\x9c\x93 \xc2\xa0nbsp \xf0\x9f\x8e\xae"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture;
    Log::Warning(c.text);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, c.shown);
    EXPECT_EQ(Log::Escape(c.text), c.shown);
  }
}

// The sink a caller installs gets the escaped line too: there is no path around the sanitiser.
TEST(LogTest, AnInstalledSinkCannotBeHandedRawText) {
  std::string seen;
  eng::LogSink previous = Log::SetSink([&](LogLevel, std::string_view text) { seen = text; });
  Log::Error("x\n\xe2\x80\xae");
  Log::SetSink(previous);
  EXPECT_EQ(seen, "x\\n\\u202e");
}

}  // namespace
