// Game: builds the World for a run of the executable, loads the first scene (and the one
// asked for), steps frames and saves the preferences on the way out.
#pragma once

#include "app/Options.h"

namespace app {

// Runs the game; returns the process exit status.
int RunGame(const Options& options);

}  // namespace app
