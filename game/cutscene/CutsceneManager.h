// CutsceneManager: the intro on the first run only. While "CutscenePlayed" is not 1 the intro
// object is shown and its timeline plays by itself; when the timeline stops (or a skip control
// calls CutsceneEnd) the intro is stored as played, the objects waiting for it are shown and
// the intro object is hidden. At every later start of the scene the intro is hidden and the
// waiting objects are shown at once. An intro cut short by quitting is not stored and plays
// again.
// Depends on: engine core, prefs, timeline (TimelinePlayer), scene/Registry; game/PrefKeys.h.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng {
class TimelinePlayer;
}

class CutsceneManager : public eng::Component {
 public:
  eng::Ref<eng::Object> cutsceneObject;                // optional; shown while the intro runs
  eng::Ref<eng::TimelinePlayer> playableDirector;      // optional; its stop ends the intro
  std::vector<eng::Ref<eng::Object>> objectsToEnable;  // entries may be empty

  // Ends the intro; its effects happen once, however often it is called (a skip, then the
  // timeline's own stop as the intro object is hidden).
  void CutsceneEnd();

  void OnCreate() override;

  static void Register();

 private:
  struct Runtime {
    bool ended = false;
  };

  void OnCutsceneEnd(eng::TimelinePlayer* director);
  void EnableObjects();

  eng::RunState<Runtime> run;
};
