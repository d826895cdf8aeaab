// Game: one run of the executable. Builds the World, loads the first scene (and the one asked
// for), creates the on-screen controls, then runs frames in one of three modes:
//   - windowed (a display and no --headless): the SDL window, real frame time, vsync;
//   - offscreen (no display or --headless, but a screenshot asked for): a hidden window on
//     SDL's offscreen driver, fixed 1/60 s frames, for PNGs without any display;
//   - headless: no window, fixed 1/60 s frames.
// Each frame: window events, due scripted-input lines, the controls and key bindings into the
// input layer, World::Step, then (with a window) render, screenshots, present. Preferences
// are saved on the way out.
// At debug level it logs when the first frame was done (CLOCK_MONOTONIC) and how long the
// later frames took; bench/startup.sh reads these lines.
// Depends on: app (Options, Frontend, TouchControls, ScriptedInput, Snapshot), core, scene,
// prefs, input, physics; game (component registration).
#pragma once

#include "app/Options.h"

namespace app {

// Runs the game; returns the process exit status.
int RunGame(const Options& options);

}  // namespace app
