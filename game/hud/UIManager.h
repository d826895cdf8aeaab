// UIManager: the head-up display of a play scene, reached by every other component through
// its static Instance. Shows the coin balance, the walking speed and a start message; offers
// the buy button for a touched walking worker, the worker panel (collect, sell) for a touched
// placed worker, the steal-back button (or, for a marked worker, a short filler and an
// automatic take-back) for a worker a stealer took, and the watch-ad button at a weapon
// pickup; owns the panels other components show for a fixed time, the coin effect and the
// character shop's panel, portraits and forwarding buttons. Its menu operations pause and
// resume the game (Escape as well, on desktop), go home to the main menu or restart the scene,
// open the settings panel, and carry the player back to the start point in a 1 s real-time
// tween with its movement components switched off meanwhile and restored afterwards.
// Depends on: engine core, ui (Button, Text, Image), anim (in the .cpp), prefs (in the .cpp),
// input, tween, physics, nav, scenes (in the .cpp);
// ads/Ads_Manager (the rewarded-video request); game/economy/CoinManager, CoinGenerator,
// workers/WorkerSelectable, base/BaseSlotManager, player/AttackSimpleAddon,
// characters/CharacterUnlockManager,
// weapons/WeaponManager and RewardableObject, progression/PlayerSpeedController (in the .cpp).
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/RunState.h"
#include "engine/tween/Tween.h"

namespace eng {
class Button;
class Text;
class Image;
}  // namespace eng
class WorkerSelectable;
class CoinGenerator;
class AttackSimpleAddon;
class WeaponManager;
class RewardableObject;
class CharacterUnlockManager;

class UIManager : public eng::Component {
 public:
  // The scene's HUD; set at creation with no test for another HUD (a second one takes over).
  static inline eng::Ref<UIManager> Instance;

  // ---- scene references ----
  eng::Ref<eng::Object> buyButtonGO;
  eng::Ref<eng::Object> workerPanel;
  eng::Ref<eng::Button> collectButton;
  eng::Ref<eng::Button> sellButton;
  eng::Ref<eng::Button> stealButton;
  eng::Ref<eng::Text> coinText;         // may be unassigned
  eng::Ref<eng::Object> watchButtonGO;  // may be unassigned
  eng::Ref<eng::Button> watchButton;    // may be unassigned
  // Shown and hidden by other components for a fixed time.
  eng::Ref<eng::Object> NotEnoughCoins;
  eng::Ref<eng::Object> NotFreeSlot;
  eng::Ref<eng::Object> stealingMsgPanel;
  eng::Ref<eng::Object> UiParticle;                // the coin effect
  eng::Ref<CharacterUnlockManager> unlockManager;  // the character shop
  eng::Ref<eng::Object> PlayerSelectionShop;       // the character shop's panel
  // One portrait per playable character, in character order.
  std::vector<eng::Ref<eng::Object>> playerImages;
  eng::Ref<eng::Object> adFillerPanel;
  eng::Ref<eng::Image> adFillerImage;
  eng::Ref<eng::Object> startMsgPanel;
  eng::Ref<eng::Text> playerSpeed;  // the speed text
  // ---- pause and return home ----
  eng::Ref<eng::Object> PausePanel;
  eng::Ref<eng::Object> settingPanel;
  eng::Ref<eng::Object> StartPos;  // its world position and rotation are the return-home target
  eng::Ref<eng::Object> player;

  // ---- run-time state (what the HUD offers now; tests read it) ----
  struct Runtime {
    // The walking worker the buy button buys; empty while the button is hidden.
    eng::Ref<WorkerSelectable> currentWorker;
    // The placed worker the worker panel acts on; empty while the panel is hidden.
    eng::Ref<CoinGenerator> activeWorker;
    // What the watch-ad button offers: the weapon index (-1: none), the player's weapon manager
    // and the pickup. Shown and cleared together with the button.
    int pendingWeaponIndex = -1;
    eng::Ref<WeaponManager> pendingWeaponManager;
    eng::Ref<RewardableObject> currentRewardSource;
    eng::RoutineHandle adFillerRoutine;
    bool isReturningHome = false;  // a return-home tween is running
  };
  eng::RunState<Runtime> run;

  // ---- texts and effects ----
  void UpdateCoinsUI(int newAmount);
  // "Speed : " and the speed rounded to a whole number, halves upwards.
  void UpdateSpeedText(float speed);
  // Shows the start message for 3.5 s of real time, so a pause does not hold it up.
  eng::Routine startMsg();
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
  // The offer for a worker a stealer took, touched by `player`: the steal-back button for a
  // plain worker, the filler and then an automatic take-back for a marked one. Neither changes
  // anything (slots, the mark, the carried worker, "isPicked") unless the worker is really
  // picked up onto the player's carry point.
  void ShowStealUI(CoinGenerator* worker, AttackSimpleAddon* player);
  // Hides the button; its listener stays until the next offer.
  void hideStealUI();
  // Fills the filler bar over `duration` s of game time, then hides it and runs `onComplete`.
  eng::Routine PlayAdFiller(float duration, std::function<void()> onComplete);
  // Cancels a running filler (and so a take-back that has not happened yet).
  void StopAdFiller();

  // ---- watch-ad button ----
  void ShowWatchButton(WeaponManager* wm, int weaponIndex, RewardableObject* rewardSource);
  void HideWatchButton();
  // Asks for a rewarded video whose grant pays what the button offers at this press.
  void OnWatchButtonPressed();

  // ---- character shop ----
  // Shows portrait `index` only; an index outside the list hides them all.
  void SwitchImage(int index);
  // Forward to the character shop: buy character `index` for coins, or watch a video toward it.
  void OnCoinButtonClicked(int index);
  void OnAdWatched(int index);
  void OpenPlayerShop();
  void ClosePlayerShop();

  // ---- pause menu, settings and return home ----
  void OpenSetting();
  // Time scale 0 and the pause panel; resume, home and restart set the time scale back to 1.
  void PauseGame();
  void ResumeGame();
  void HomeGame();
  void RestartGame();
  // The player back to StartPos in 1 s of real time; a second press meanwhile does nothing.
  // Without a StartPos or a player it warns and does nothing.
  void BackHomePlayerPos();

  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDisable() override;

  static void Register();

 private:
  // Who a steal-back offer is for, held by the listener or the filler that acts on it.
  struct StealBinding {
    eng::Ref<UIManager> hud;
    eng::Ref<CoinGenerator> worker;
    eng::Ref<AttackSimpleAddon> player;
  };

  void OnCollectPressed();
  void OnSellPressed();
  static void StealPress(const StealBinding& binding);
  static void TakeBack(const StealBinding& binding);
  void GrantWatchReward(eng::Ref<WeaponManager> wm, int weaponIndex, eng::Ref<RewardableObject> source);
  // Restores a return home whose tween died without a callback (its player was destroyed).
  eng::Routine WatchReturnHome(eng::Sequence home, std::function<void()> restore);
};
