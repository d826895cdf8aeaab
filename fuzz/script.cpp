// Fuzz harness: the scripted input (--input FILE). Whatever the text, it is accepted whole or
// refused with an error naming a line; what is accepted has finite times in order of lines.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/ScriptedInput.h"
#include "fuzz/Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::vector<app::ScriptEvent> events;
  std::string error;
  const bool ok = app::ParseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", events, error);
  if (!ok) {
    FUZZ_CHECK(events.empty());
    FUZZ_CHECK(error.rfind("fuzz.txt line ", 0) == 0);
    return 0;
  }
  int line = 0;
  for (const app::ScriptEvent& e : events) {
    FUZZ_CHECK(std::isfinite(e.time) && e.time >= 0);
    FUZZ_CHECK(e.line > line);
    line = e.line;
    FUZZ_CHECK(std::isfinite(e.value) && std::isfinite(e.point.x) && std::isfinite(e.point.y));
  }
  return 0;
}
