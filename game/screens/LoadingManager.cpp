// LoadingManager: consent panel, loading bar and cross-fade. See LoadingManager.h.
#include "game/screens/LoadingManager.h"

#include <utility>

#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Image.h"
#include "game/PrefKeys.h"
#include "game/screens/MenuLinks.h"

namespace {

void SetShown(const eng::Ref<eng::Object>& object, bool shown) {
  if (eng::Object* o = object.Get()) o->SetActive(shown);
}

// White at the given opacity: the pictures keep their own colours.
void SetAlpha(const eng::Ref<eng::Image>& image, float alpha) {
  if (eng::Image* i = image.Get()) i->color = eng::Color{1, 1, 1, alpha};
}

}  // namespace

void LoadingManager::OnCreate() {
  if (Instance && Instance.Get() != this) {
    world().Destroy(&object());
    return;
  }
  Instance = this;
}

void LoadingManager::OnStart() {
  const int consent = eng::Prefs::Of(world()).GetInt(prefkeys::kConsentAd, prefkeys::kConsentAdDefault);
  if (consent == 0 && consentPanal) {
    SetShown(consentPanal, true);
    SetShown(Loading, false);
    return;
  }
  // The main menu's copy has no scene of its own to load: it serves the menu's bars.
  if (SceneToLoad.empty() || consent == 0) return;
  SetShown(consentPanal, false);
  RunWithLoading({}, true, SceneToLoad);
}

void LoadingManager::RunWithLoading(std::function<void()> actionToRun, bool waitForScene,
                                    std::string sceneName) {
  if (run->isFilling) return;
  // The first step runs inside this call and sets isFilling, so a second call in the same
  // frame is dropped too.
  StartRoutine(Fill(std::move(actionToRun), waitForScene, std::move(sceneName)));
}

eng::Routine LoadingManager::Fill(std::function<void()> actionToRun, bool waitForScene,
                                  std::string sceneName) {
  SetShown(Loading, true);
  run->isFilling = true;
  float elapsed = 0;
  if (eng::Image* bar = fillImage.Get()) bar->SetFillAmount(0);
  // The previous run's loop may still be finishing its hold and fade: two loops would write the
  // same pictures.
  StopRoutine(run->crossFade);
  run->crossFade = StartRoutine(CrossFadeLoop());
  while (elapsed < fillDuration) {
    elapsed += world().time().deltaTime();
    if (eng::Image* bar = fillImage.Get()) bar->SetFillAmount(elapsed / fillDuration);
    co_await eng::NextFrame();
  }
  if (waitForScene && !sceneName.empty()) {
    if (actionToRun) actionToRun();
    std::shared_ptr<eng::AsyncOperation> load = eng::SceneManager::Of(world()).LoadSceneAsync(sceneName);
    co_await eng::WaitAsync(load);
    // A load that worked replaced this scene, and this routine with it. One that failed was
    // logged by the scene manager, naming the scene; the screen must not stay up for good.
    SetShown(Loading, false);
    run->isFilling = false;
    co_return;
  }
  SetShown(Loading, false);
  if (actionToRun) actionToRun();
  run->isFilling = false;
}

eng::Routine LoadingManager::CrossFadeLoop() {
  SetAlpha(imageA, 1);
  SetAlpha(imageB, 0);
  run->fadingToA = false;
  while (run->isFilling) {
    co_await eng::WaitSeconds(holdTime);
    float t = 0;
    while (t < fadeDuration) {
      const float a = t / fadeDuration;
      SetAlpha(imageA, run->fadingToA ? a : 1 - a);
      SetAlpha(imageB, run->fadingToA ? 1 - a : a);
      co_await eng::NextFrame();
      t += world().time().deltaTime();
    }
    run->fadingToA = !run->fadingToA;
  }
}

void LoadingManager::PlayGame() {
  RunWithLoading({}, true, "GamePlay");
}

void LoadingManager::OpenPrivacy() {
  menulinks::Open(world(), menulinks::Link::Privacy);
}

void LoadingManager::OkAccepted() {
  SetShown(consentPanal, false);
  eng::Prefs::Of(world()).SetInt(prefkeys::kConsentAd, 1);
  RunWithLoading({}, true, SceneToLoad);
}

void LoadingManager::Register() {
  eng::Registry::Global()
      .Add<LoadingManager>("LoadingManager")
      .Field("Loading", &LoadingManager::Loading)
      .Field("fillImage", &LoadingManager::fillImage)
      .Field("fillDuration", &LoadingManager::fillDuration)
      .Field("SceneToLoad", &LoadingManager::SceneToLoad)
      .Field("consentPanal", &LoadingManager::consentPanal)
      .Field("imageA", &LoadingManager::imageA)
      .Field("imageB", &LoadingManager::imageB)
      .Field("fadeDuration", &LoadingManager::fadeDuration)
      .Field("holdTime", &LoadingManager::holdTime)
      .Op("PlayGame", &LoadingManager::PlayGame)
      .Op("OpenPrivacy", &LoadingManager::OpenPrivacy)
      .Op("OkAccepted", &LoadingManager::OkAccepted);
}
