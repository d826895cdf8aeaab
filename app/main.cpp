// skorva: the game's executable. Parses the command line and runs the game.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = app::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "skorva: %s\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(app::UsageText().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("skorva %s\n", SKORVA_VERSION);
    return 0;
  }
  return app::RunGame(*options);
}
