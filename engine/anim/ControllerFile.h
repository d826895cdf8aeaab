// Controller files: reads an AnimatorController from assets/animators/<name>.json and checks
// it completely, so a typo in a state or parameter name is a load error rather than an
// animator that silently never moves. Depends on: anim/Animator.h, assets/Assets,
// nlohmann-json.
//
// Format (keys other than these are errors; "= x" gives the default of an optional key):
//   {
//     "parameters": [{"name": "Speed", "type": "float|int|bool|trigger", "default": 0}],
//     "states": [{"name": "Walk", "length": 1 (seconds, > 0), "loop": true, "speed": 1,
//                 "speedParameter": "" (a float parameter multiplying speed),
//                 "events": [{"time": 0.25 (0..length), "function": "OnFootstep",
//                             "floatParameter": 0}],
//                 "scale": [[0, 0.2], [0.6, 1.1], [1, 1]] (keys of normalised time 0..1 in
//                           order and a scale factor, read by ScalePose)}],
//     "transitions": [{"from": "Any" (or a state), "to": "Walk",
//                      "parameter": "Speed", "mode": "greater", "threshold": 0,
//                      "duration": 0.1 (seconds), "hasExitTime": false}],
//     "defaultState": the first state
//   }
// A transition needs a parameter or hasExitTime (or both). Modes by parameter type: float
// greater|less; int greater|less|equals|notEqual; bool true|false; trigger trigger|true.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/Animator.h"

namespace eng {

class Assets;

// Builds a controller named `name` from parsed JSON. On failure returns nullptr and sets
// `error` to "<label>: <where in the file>: <problem>".
std::shared_ptr<AnimatorController> ParseAnimatorController(const nlohmann::json& file,
                                                            const std::string& name, const std::string& label,
                                                            std::string& error);

// The asset loader: reads <assets>/animators/<name>.json; the error names the file.
std::shared_ptr<AnimatorController> LoadAnimatorController(Assets& assets, const std::string& name,
                                                           std::string& error);

}  // namespace eng
