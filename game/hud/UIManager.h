// UIManager: the head-up display of a play scene, reached by every other component through
// its static Instance. Shows the coin balance, offers the buy button for a touched walking
// worker and the worker panel (collect, sell) for a touched placed worker, owns the panels
// other components show for a fixed time and the coin effect.
// Depends on: engine core, ui (Button, Text, Image); game/economy/CoinManager, CoinGenerator,
// workers/WorkerSelectable (in the .cpp).
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {
class Button;
class Text;
class Image;
}  // namespace eng
class WorkerSelectable;
class CoinGenerator;

class UIManager : public eng::Component {
 public:
  // The scene's HUD; set at creation with no test for another HUD (a second one takes over).
  static inline eng::Ref<UIManager> Instance;

  // ---- scene references ----
  eng::Ref<eng::Object> buyButtonGO;
  // The walking worker the buy button buys; empty while the button is hidden.
  eng::Ref<WorkerSelectable> currentWorker;
  eng::Ref<eng::Object> workerPanel;
  eng::Ref<eng::Button> collectButton;
  eng::Ref<eng::Button> sellButton;
  eng::Ref<eng::Button> stealButton;
  // The placed worker the worker panel acts on; empty while the panel is hidden.
  eng::Ref<CoinGenerator> activeWorker;
  eng::Ref<eng::Text> coinText;  // may be unassigned
  // Shown and hidden by other components for a fixed time.
  eng::Ref<eng::Object> NotEnoughCoins;
  eng::Ref<eng::Object> NotFreeSlot;
  eng::Ref<eng::Object> stealingMsgPanel;
  eng::Ref<eng::Object> UiParticle;  // the coin effect
  eng::Ref<eng::Object> adFillerPanel;
  eng::Ref<eng::Image> adFillerImage;

  // ---- texts and effects ----
  void UpdateCoinsUI(int newAmount);
  // The coin effect: shows UiParticle for 1.5 s of game time. The caller picks the owner.
  eng::Routine startCoins();

  // ---- buy button ----
  void ShowBuyButton(WorkerSelectable* worker);
  void HideBuyButton();
  void OnBuyButtonPressed();

  // ---- worker panel ----
  void ShowWorkerUI(CoinGenerator* worker);
  void HideWorkerUI();

  // ---- steal-back ----
  void hideStealUI();
  void StopAdFiller();

  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

  static void Register();

 private:
  void OnCollectPressed();
  void OnSellPressed();

  eng::RoutineHandle adFillerRoutine;
};
