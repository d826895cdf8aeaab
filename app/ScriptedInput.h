// ScriptedInput: the `--input FILE` script that drives the real game through its own input
// layer, for end-to-end tests and demos. One event per line, `<seconds> <verb> [arguments]`,
// `#` starts a comment, names with spaces in double quotes. The whole file is read and
// checked before the first frame, so a bad line never leaves a run half played.
// Depends on: input/Key, core/Math.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace app {

enum class ScriptVerb { Axis, Button, Key, Click, Tap, Warp, Snapshot, Screenshot, Quit };

struct ScriptEvent {
  double time = 0;  // seconds of frames' real time from the start of the run
  ScriptVerb verb = ScriptVerb::Quit;
  int line = 0;
  std::string name;   // axis or button name, object path, or output file
  float value = 0;    // axis value
  bool down = false;  // button and key
  eng::Key key = eng::Key::A;
  eng::Vec2 point;     // tap, canvas reference units (origin bottom-left, y up)
  eng::Vec3 position;  // warp
};

// Parses a script's text; `source` names it in errors. On the first bad line returns false
// with `error` naming the source and line ("input.txt line 3: unknown verb \"jmp\"").
bool ParseScript(const std::string& text, const std::string& source, std::vector<ScriptEvent>& out,
                 std::string& error);
// A script is a regular file of at most kMaxScriptBytes; a byte-order mark opening it is skipped.
bool LoadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error);

inline constexpr size_t kMaxScriptBytes = 4 * 1024 * 1024;

}  // namespace app
