// Game: one run of the executable. Builds the World, loads the first scene (and the one asked
// for), creates the on-screen controls, then runs frames in one of three modes:
//   - windowed (a display and no --headless): the SDL window, real frame time, vsync;
//   - offscreen (no display or --headless, but a screenshot asked for): a hidden window on
//     SDL's offscreen driver, fixed 1/60 s frames, for PNGs without any display;
//   - headless: no window, fixed 1/60 s frames.
// Before the first scene it installs the desktop services (settings.json of the data
// directory, --offline). Each frame: window events, due scripted-input lines, the controls and
// key bindings into the input layer, World::Step, then (with a window) render, screenshots,
// present. While the services' overlay (a stand-in video or consent form) is up, the World is
// not stepped: the overlay runs on the frame time, the game has lost focus (OnFocus(false)
// when it opens, OnFocus(true) when it ends) and scripted times go on counting. Preferences
// are saved on the way out.
// At debug level it logs when the first frame was done (CLOCK_MONOTONIC) and how long the
// later frames took; bench/startup.sh reads these lines.
// Depends on: app (Options, Frontend, TouchControls, OverlayView, ScriptedInput, Snapshot), core,
// scene, prefs, input, physics, services (Desktop, DesktopAds); game (component registration).
#pragma once

#include "app/Options.h"

namespace app {

// Runs the game; returns the process exit status.
int RunGame(const Options& options);

}  // namespace app
