// Command-line options of the skorva executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace app {

struct Options {
  bool headless = false;
  std::optional<int> frames;
  std::optional<double> seconds;
  std::string scene;
  std::string dataDir;
  bool offline = false;
  uint64_t seed = 1;
  std::string inputFile;   // scripted input
  std::string screenshot;  // PNG written when the run ends
  std::string snapshot;    // state snapshot written when the run ends
  eng::LogLevel logLevel = eng::LogLevel::Info;
  int windowWidth = 1280, windowHeight = 720;  // the window's size in points
  bool help = false;
  bool version = false;
};

// Parses argv; on a bad argument returns nothing and sets `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
std::string UsageText();

}  // namespace app
