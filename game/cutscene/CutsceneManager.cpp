// CutsceneManager: whether the intro plays, and what its end shows and stores.
#include "game/cutscene/CutsceneManager.h"

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/timeline/TimelinePlayer.h"
#include "game/PrefKeys.h"

void CutsceneManager::OnCreate() {
  if (eng::Prefs::Of(world()).GetInt(prefkeys::kCutscenePlayed, prefkeys::kCutscenePlayedDefault) == 1) {
    run->ended = true;
    EnableObjects();
    // Hidden, its timeline never starts (or stops, when it had).
    if (eng::Object* intro = cutsceneObject.Get()) intro->SetActive(false);
    return;
  }
  if (eng::Object* intro = cutsceneObject.Get()) intro->SetActive(true);
  // The timeline starts by itself as the scene sets it up; its stop ends the intro.
  if (eng::TimelinePlayer* director = playableDirector.Get())
    director->Stopped().Add(this, &CutsceneManager::OnCutsceneEnd);
}

void CutsceneManager::OnCutsceneEnd(eng::TimelinePlayer* /*director*/) {
  CutsceneEnd();
}

void CutsceneManager::CutsceneEnd() {
  if (run->ended) return;
  run->ended = true;
  eng::Prefs& prefs = eng::Prefs::Of(world());
  prefs.SetInt(prefkeys::kCutscenePlayed, 1);
  prefs.Save();
  EnableObjects();
  if (eng::Object* intro = cutsceneObject.Get()) intro->SetActive(false);
}

void CutsceneManager::EnableObjects() {
  for (const auto& o : objectsToEnable)
    if (eng::Object* object = o.Get()) object->SetActive(true);
}

void CutsceneManager::Register() {
  eng::Registry::Global()
      .Add<CutsceneManager>("CutsceneManager")
      .Field("cutsceneObject", &CutsceneManager::cutsceneObject)
      .Field("playableDirector", &CutsceneManager::playableDirector)
      .Field("objectsToEnable", &CutsceneManager::objectsToEnable)
      .Op("CutsceneEnd", &CutsceneManager::CutsceneEnd);
}
