// LoadingManager: the loading screen and consent panel, one per scene, reached through its
// static Instance. In the first scene it asks once for the player's consent (the panel's
// privacy link and OK button) and then loads the next scene behind its bar; in the main menu it
// runs the same bar whenever the menu starts play, switches to the mode panel or confirms a
// skin. A run shows the screen, fills the bar over fillDuration seconds of game time while two
// pictures cross-fade, then runs the caller's action and, when a scene is named, loads it
// asynchronously with the screen still up. One run at a time: calls during a run (its scene
// load included) are dropped with their action. A load that fails (a scene outside the build
// order) takes the screen down and lets later bars run; the scene manager's error names it.
// Depends on: engine core, ui (Image), prefs, scenes; game/PrefKeys, screens/MenuLinks.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"

namespace eng {
class Image;
}

class LoadingManager : public eng::Component {
 public:
  static inline eng::Ref<LoadingManager> Instance;

  // ---- scene data ----
  eng::Ref<eng::Object> Loading;   // the loading screen's root
  eng::Ref<eng::Image> fillImage;  // the bar
  float fillDuration = 5;          // seconds of game time for a full bar
  // The scene this screen loads by itself once consent is given; empty in the main menu.
  std::string SceneToLoad;
  eng::Ref<eng::Object> consentPanal;  // may be unassigned
  eng::Ref<eng::Image> imageA;
  eng::Ref<eng::Image> imageB;
  float fadeDuration = 1.5f;  // seconds of one cross-fade
  float holdTime = 2;         // seconds each picture holds before the next cross-fade

  struct Runtime {
    bool isFilling = false;  // a run is going (through its scene load)
    bool fadingToA = false;  // the next cross-fade goes from imageB to imageA
    eng::RoutineHandle crossFade;
  };
  eng::RunState<Runtime> run;

  // Fills the bar, then runs `actionToRun` (may be empty) and, with `waitForScene` and a
  // scene name, loads that scene. Dropped, action and all, while another run is going.
  void RunWithLoading(std::function<void()> actionToRun, bool waitForScene, std::string sceneName);
  // A bar and the scene "GamePlay" (not in the build: no shipped button is bound to it).
  void PlayGame();
  void OpenPrivacy();
  // The consent panel's OK: consent stored (saved by the next save), then the bar and SceneToLoad.
  void OkAccepted();

  eng::Routine CrossFadeLoop();

  void OnCreate() override;
  void OnStart() override;

  static void Register();

 private:
  eng::Routine Fill(std::function<void()> actionToRun, bool waitForScene, std::string sceneName);
};
