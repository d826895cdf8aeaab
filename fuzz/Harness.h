// What every fuzz harness shares: the log kept quiet (a line per input would slow the fuzzer to
// a crawl and says nothing a crash does not) and a check that stops the run like a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"

namespace fuzz {

inline void QuietLog() {
  static const bool once = [] {
    eng::Log::SetSink([](eng::LogLevel, std::string_view) {});
    return true;
  }();
  (void)once;
}

// A property of the code under test that must hold for every input.
#define FUZZ_CHECK(condition)                                                             \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

}  // namespace fuzz
