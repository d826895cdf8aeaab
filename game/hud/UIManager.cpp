// UIManager: the play scene's HUD (coin and speed texts, start message, buy button, worker
// panel, steal-back and filler, watch-ad button, timed panels, character shop panel).
#include "game/hud/UIManager.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "ads/Ads_Manager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/Navigation.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/PrefKeys.h"
#include "game/audio/AudioManager.h"
#include "game/base/BaseSlotManager.h"
#include "game/characters/CharacterUnlockManager.h"
#include "game/economy/CoinGenerator.h"
#include "game/economy/CoinManager.h"
#include "game/player/AttackSimpleAddon.h"
#include "game/player/ThirdPersonController.h"
#include "game/progression/PlayerSpeedController.h"
#include "game/weapons/RewardableObject.h"
#include "game/weapons/WeaponManager.h"
#include "game/workers/WorkerSelectable.h"

namespace {

void SetShown(const eng::Ref<eng::Object>& object, bool shown) {
  if (eng::Object* o = object.Get()) o->SetActive(shown);
}

constexpr float kStartMessageSeconds = 3.5f;
constexpr float kTakeBackFillerSeconds = 0.3f;

// Marks on the player's animator that a worker now rides on the head point.
void SetPicked(AttackSimpleAddon& player) {
  if (auto* animator = player.object().GetComponent<eng::Animator>()) animator->SetBool("isPicked", true);
}

}  // namespace

void UIManager::OnCreate() {
  Instance = this;
  SetShown(buyButtonGO, false);
  SetShown(workerPanel, false);
  // Added beside whatever the scene binds to these buttons.
  if (eng::Button* b = collectButton.Get()) b->AddListener(*this, [this] { OnCollectPressed(); });
  if (eng::Button* b = sellButton.Get()) b->AddListener(*this, [this] { OnSellPressed(); });
  SetShown(watchButtonGO, false);
  // Bound once here; the grant reads what to pay at each press, so no rebinding is needed.
  if (eng::Button* b = watchButton.Get()) {
    b->RemoveAllListeners();
    b->AddListener(*this, [this] { OnWatchButtonPressed(); });
  }
}

void UIManager::OnEnable() {
  CoinManager::OnCoinsChanged.Add(this, &UIManager::UpdateCoinsUI);
}

void UIManager::OnDisable() {
  CoinManager::OnCoinsChanged.Remove(this, &UIManager::UpdateCoinsUI);
}

void UIManager::OnStart() {
  if (CoinManager::Instance) UpdateCoinsUI(CoinManager::Instance->Coins());
  StartRoutine(startMsg());
  // A play scene holds a speed controller; a scene without one (a test, a menu) shows none.
  if (PlayerSpeedController* speed = PlayerSpeedController::Instance.Get())
    UpdateSpeedText(speed->currentSpeed);
}

void UIManager::UpdateCoinsUI(int newAmount) {
  if (eng::Text* text = coinText.Get()) text->SetText("$ " + std::to_string(newAmount));
}

void UIManager::UpdateSpeedText(float speed) {
  eng::Text* text = playerSpeed.Get();
  if (!text) return;
  // std::round takes halves away from zero, which is upwards for any speed there is.
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.0f", std::round(static_cast<double>(speed)));
  text->SetText(std::string("Speed : ") + digits);
}

eng::Routine UIManager::startMsg() {
  eng::Ref<eng::Object> panel = startMsgPanel;
  SetShown(panel, true);
  co_await eng::WaitRealSeconds(kStartMessageSeconds);
  SetShown(panel, false);
}

// Runs on whichever component the caller picks, so it reads everything it needs from the HUD
// before the wait and never touches the HUD afterwards: the HUD may be gone by then.
eng::Routine UIManager::startCoins() {
  eng::Ref<eng::Object> effect = UiParticle;
  SetShown(effect, true);
  co_await eng::WaitSeconds(1.5f);
  SetShown(effect, false);
}

void UIManager::ShowBuyButton(WorkerSelectable* worker) {
  run->currentWorker = worker;
  SetShown(buyButtonGO, true);
}

void UIManager::HideBuyButton() {
  run->currentWorker.Reset();
  SetShown(buyButtonGO, false);
}

void UIManager::OnBuyButtonPressed() {
  // BuyWorker decides about the button itself.
  if (WorkerSelectable* worker = run->currentWorker.Get()) worker->BuyWorker();
}

void UIManager::ShowWorkerUI(CoinGenerator* worker) {
  run->activeWorker = worker;
  SetShown(workerPanel, true);
}

void UIManager::HideWorkerUI() {
  run->activeWorker.Reset();
  SetShown(workerPanel, false);
}

void UIManager::OnCollectPressed() {
  StartRoutine(startCoins());
  if (CoinGenerator* worker = run->activeWorker.Get()) worker->CollectCoins();
}

void UIManager::OnSellPressed() {
  StartRoutine(startCoins());
  if (CoinGenerator* worker = run->activeWorker.Get()) worker->Sell();
  HideWorkerUI();
}

void UIManager::hideStealUI() {
  if (eng::Button* b = stealButton.Get()) b->object().SetActive(false);
}

void UIManager::ShowStealUI(CoinGenerator* worker, AttackSimpleAddon* player) {
  StealBinding binding{this, worker, player};
  if (!worker || !worker->isRewardedWorker) {
    eng::Button* button = stealButton.Get();
    if (!button) return;
    button->object().SetActive(true);
    // Every offer replaces the previous one's listener; the scene's own bindings stay.
    button->RemoveAllListeners();
    button->AddListener(*this, [binding] { StealPress(binding); });
    return;
  }
  if (run->adFillerRoutine) StopRoutine(run->adFillerRoutine);
  run->adFillerRoutine = StartRoutine(PlayAdFiller(kTakeBackFillerSeconds, [binding] { TakeBack(binding); }));
}

// The carry point the player needs before anything changes; warns when the player has none.
static eng::Transform* CarryPointOf(AttackSimpleAddon& player) {
  eng::Transform* carry = player.HeadPoint();
  if (!carry)
    eng::Log::Warning("UIManager: " + player.object().Path() +
                      " has no carry point to take a worker back on");
  return carry;
}

void UIManager::StealPress(const StealBinding& binding) {
  CoinGenerator* worker = binding.worker.Get();
  AttackSimpleAddon* player = binding.player.Get();
  if (worker && player)
    if (eng::Transform* carry = CarryPointOf(*player)) {
      BaseSlot* slot = BaseSlotManager::Instance ? BaseSlotManager::Instance->GetFreeSlot() : nullptr;
      // Without a slot the worker warns, shows the no-free-slot panel and stays.
      if (worker->Steal(carry, slot)) {
        player->carriedWorker = worker;
        SetPicked(*player);
      }
    }
  if (UIManager* hud = binding.hud.Get()) hud->hideStealUI();
}

void UIManager::TakeBack(const StealBinding& binding) {
  if (UIManager* hud = binding.hud.Get()) hud->run->adFillerRoutine = {};
  CoinGenerator* worker = binding.worker.Get();
  AttackSimpleAddon* player = binding.player.Get();
  if (!worker || !player) return;
  // Tested before a slot is claimed: a full base gives up a slot only for a worker that comes.
  eng::Transform* carry = CarryPointOf(*player);
  if (!carry) return;
  // A marked worker comes back even to a full base, which gives up one of its slots for it.
  BaseSlot* slot = BaseSlotManager::Instance ? BaseSlotManager::Instance->ForceAssignSlot() : nullptr;
  if (!worker->Steal(carry, slot)) return;
  SetShown(worker->adImg, false);
  SetPicked(*player);
  // Not set as carried: a wave on the way home does not drop a worker the player never picked.
  worker->isRewardedWorker = false;
}

eng::Routine UIManager::PlayAdFiller(float duration, std::function<void()> onComplete) {
  eng::Ref<eng::Object> panel = adFillerPanel;
  eng::Ref<eng::Image> bar = adFillerImage;
  eng::World* w = &world();
  SetShown(panel, true);
  if (eng::Image* image = bar.Get()) image->SetFillAmount(0);
  float t = 0;
  while (t < duration) {
    t += w->time().deltaTime();
    if (eng::Image* image = bar.Get()) image->SetFillAmount(t / duration);
    co_await eng::NextFrame();
  }
  SetShown(panel, false);
  if (eng::Image* image = bar.Get()) image->SetFillAmount(0);
  if (onComplete) onComplete();
}

void UIManager::StopAdFiller() {
  StopRoutine(run->adFillerRoutine);  // also clears the handle
  SetShown(adFillerPanel, false);
  if (eng::Image* image = adFillerImage.Get()) image->SetFillAmount(0);
}

void UIManager::ShowWatchButton(WeaponManager* wm, int weaponIndex, RewardableObject* rewardSource) {
  run->pendingWeaponManager = wm;
  run->currentRewardSource = rewardSource;
  run->pendingWeaponIndex = weaponIndex;
  SetShown(watchButtonGO, true);
}

void UIManager::HideWatchButton() {
  run->pendingWeaponManager.Reset();
  run->currentRewardSource.Reset();
  run->pendingWeaponIndex = -1;
  SetShown(watchButtonGO, false);
}

void UIManager::OnWatchButtonPressed() {
  Ads_Manager* ads = Ads_Manager::instance.Get();
  if (!ads) return;
  // The offer is taken now: the player may have walked off the pickup by the time the reward
  // arrives, and the reward is still theirs.
  eng::Ref<WeaponManager> wm = run->pendingWeaponManager;
  int index = run->pendingWeaponIndex;
  eng::Ref<RewardableObject> source = run->currentRewardSource;
  ads->ShowRewardedVideo(Ads_Manager::RewardUserDelegate(
      this, [this, wm, index, source] { GrantWatchReward(wm, index, source); }));
}

void UIManager::GrantWatchReward(eng::Ref<WeaponManager> wm, int weaponIndex,
                                 eng::Ref<RewardableObject> source) {
  if (WeaponManager* manager = wm.Get(); manager && weaponIndex >= 0) manager->EquipWeapon(weaponIndex);
  // A negative index names no weapon; storing it would only spoil the stored choice.
  if (weaponIndex >= 0) {
    eng::Prefs& prefs = eng::Prefs::Of(world());
    prefs.SetInt(prefkeys::kEquippedWeaponIndex, weaponIndex);
    prefs.Save();
  }
  RewardableObject* pickup = source.Get();
  if (pickup) pickup->Consume();
  // Leave the button alone if it now offers another pickup the player walked on to.
  if (!run->currentRewardSource || run->currentRewardSource.Get() == pickup) HideWatchButton();
}

void UIManager::SwitchImage(int index) {
  for (size_t i = 0; i < playerImages.size(); ++i) SetShown(playerImages[i], static_cast<int>(i) == index);
}

void UIManager::OnCoinButtonClicked(int index) {
  if (CharacterUnlockManager* shop = unlockManager.Get()) shop->BuyWithCoins(index);
}

void UIManager::OnAdWatched(int index) {
  if (CharacterUnlockManager* shop = unlockManager.Get()) shop->WatchAdToUnlock(index);
}

void UIManager::OpenPlayerShop() {
  SetShown(PlayerSelectionShop, true);
}

void UIManager::ClosePlayerShop() {
  SetShown(PlayerSelectionShop, false);
}

// ---- pause menu, settings and return home ----

void UIManager::OnUpdate() {
  // Escape is what desktop players reach for: it pauses, and on the pause panel resumes.
  if (!eng::Input::Of(world()).KeyboardKeyDown(eng::Key::Escape)) return;
  eng::Object* pausePanel = PausePanel.Get();
  if (pausePanel && pausePanel->ActiveSelf())
    ResumeGame();
  else
    PauseGame();
}

void UIManager::OpenSetting() {
  SetShown(settingPanel, true);
}

void UIManager::PauseGame() {
  AudioManager::PlayIfAny("Click");
  world().time().timeScale = 0;
  SetShown(PausePanel, true);
}

void UIManager::ResumeGame() {
  AudioManager::PlayIfAny("Click");
  world().time().timeScale = 1;
  SetShown(PausePanel, false);
}

void UIManager::HomeGame() {
  AudioManager::PlayIfAny("Click");
  world().time().timeScale = 1;
  eng::SceneManager::Of(world()).LoadScene("MainMenu");
}

void UIManager::RestartGame() {
  AudioManager::PlayIfAny("Click");
  world().time().timeScale = 1;
  eng::SceneManager::Of(world()).LoadScene(eng::SceneManager::Of(world()).ActiveSceneIndex());
}

namespace {

constexpr float kReturnHomeSeconds = 1.0f;

// What return home switched off on the player, to put back exactly as it was.
struct ReturnHomeRecord {
  eng::Ref<UIManager> hud;
  eng::Ref<eng::Rigidbody> rb;
  eng::Ref<eng::Animator> anim;
  eng::Ref<eng::CharacterController> cc;
  eng::Ref<ThirdPersonController> tpc;
  eng::Ref<eng::NavMeshAgent> agent;
  bool rbWasKin = true;
  bool rootMotionWas = false;
  bool ccWas = false;
  bool tpcWas = false;
  bool agentWas = false;
  bool restored = false;

  // Once: a kill that follows the completion finds nothing left to do.
  void Restore() {
    if (restored) return;
    restored = true;
    if (eng::Rigidbody* r = rb.Get()) r->isKinematic = rbWasKin;
    if (eng::Animator* a = anim.Get()) a->applyRootMotion = rootMotionWas;
    if (eng::CharacterController* c = cc.Get()) c->SetEnabled(ccWas);
    if (ThirdPersonController* t = tpc.Get()) t->SetEnabled(tpcWas);
    if (eng::NavMeshAgent* n = agent.Get()) n->SetEnabled(agentWas);
    if (UIManager* h = hud.Get()) h->run->isReturningHome = false;
  }
};

}  // namespace

void UIManager::BackHomePlayerPos() {
  if (run->isReturningHome) return;
  eng::Object* body = player.Get();
  eng::Object* target = StartPos.Get();
  // Nothing is switched off unless the tween that switches it on again can run.
  if (!body || !target) {
    eng::Log::Warning(std::string("UIManager: return home needs ") + (body ? "a StartPos" : "a player") +
                      "; nothing done");
    return;
  }
  run->isReturningHome = true;
  eng::TweenSystem::Of(world()).KillTweensOf(*body);

  auto record = std::make_shared<ReturnHomeRecord>();
  record->hud = this;
  record->rb = body->GetComponent<eng::Rigidbody>();
  record->anim = body->GetComponent<eng::Animator>();
  record->cc = body->GetComponent<eng::CharacterController>();
  record->tpc = body->GetComponent<ThirdPersonController>();
  record->agent = body->GetComponent<eng::NavMeshAgent>();
  if (eng::CharacterController* c = record->cc.Get()) record->ccWas = c->IsEnabled();
  if (ThirdPersonController* t = record->tpc.Get()) record->tpcWas = t->IsEnabled();
  if (eng::NavMeshAgent* n = record->agent.Get()) record->agentWas = n->IsEnabled();
  if (eng::Animator* a = record->anim.Get()) record->rootMotionWas = a->applyRootMotion;
  if (eng::Rigidbody* r = record->rb.Get()) record->rbWasKin = r->isKinematic;

  if (eng::NavMeshAgent* n = record->agent.Get()) n->SetEnabled(false);
  if (ThirdPersonController* t = record->tpc.Get()) t->SetEnabled(false);
  if (eng::CharacterController* c = record->cc.Get()) c->SetEnabled(false);
  if (eng::Animator* a = record->anim.Get()) a->applyRootMotion = false;
  if (eng::Rigidbody* r = record->rb.Get()) r->isKinematic = true;

  // The target is read once, here. Real time: the player comes home while the game is paused.
  const eng::Vec3 position = target->transform().Position();
  const eng::Quat rotation = target->transform().Rotation();
  eng::Sequence home = eng::Tweens::NewSequence(world());
  home.Append(eng::Tweens::Move(*body, position, kReturnHomeSeconds).SetEase(eng::Ease::InOutSine))
      .Join(eng::Tweens::RotateQuaternion(*body, rotation, kReturnHomeSeconds).SetEase(eng::Ease::InOutSine));
  auto restore = [record] { record->Restore(); };
  home.SetUpdate(true).SetLink(body).OnComplete(restore).OnKill(restore);
  StartRoutine(WatchReturnHome(home, restore));
}

// A destroyed player ends the tween silently, with no callback: the watcher restores whatever
// is left and lets the next return home run.
eng::Routine UIManager::WatchReturnHome(eng::Sequence home, std::function<void()> restore) {
  auto ended = eng::WaitUntil([home] { return !home.IsActive(); });
  co_await ended;
  restore();
}

void UIManager::Register() {
  eng::Registry::Global()
      .Add<UIManager>("UIManager")
      .Field("buyButtonGO", &UIManager::buyButtonGO)
      .Field("workerPanel", &UIManager::workerPanel)
      .Field("collectButton", &UIManager::collectButton)
      .Field("sellButton", &UIManager::sellButton)
      .Field("stealButton", &UIManager::stealButton)
      .Field("coinText", &UIManager::coinText)
      .Field("watchButtonGO", &UIManager::watchButtonGO)
      .Field("watchButton", &UIManager::watchButton)
      .Field("NotEnoughCoins", &UIManager::NotEnoughCoins)
      .Field("NotFreeSlot", &UIManager::NotFreeSlot)
      .Field("stealingMsgPanel", &UIManager::stealingMsgPanel)
      .Field("UiParticle", &UIManager::UiParticle)
      .Field("adFillerPanel", &UIManager::adFillerPanel)
      .Field("unlockManager", &UIManager::unlockManager)
      .Field("PlayerSelectionShop", &UIManager::PlayerSelectionShop)
      .Field("playerImages", &UIManager::playerImages)
      .Field("adFillerImage", &UIManager::adFillerImage)
      .Field("startMsgPanel", &UIManager::startMsgPanel)
      .Field("playerSpeed", &UIManager::playerSpeed)
      .Field("PausePanel", &UIManager::PausePanel)
      .Field("settingPanel", &UIManager::settingPanel)
      .Field("StartPos", &UIManager::StartPos)
      .Field("player", &UIManager::player)
      .Op("OnBuyButtonPressed", &UIManager::OnBuyButtonPressed)
      .Op("HideBuyButton", &UIManager::HideBuyButton)
      .Op("HideWorkerUI", &UIManager::HideWorkerUI)
      .Op("hideStealUI", &UIManager::hideStealUI)
      .Op("StopAdFiller", &UIManager::StopAdFiller)
      .Op("UpdateSpeedText", &UIManager::UpdateSpeedText)
      .Op("HideWatchButton", &UIManager::HideWatchButton)
      .Op("OnWatchButtonPressed", &UIManager::OnWatchButtonPressed)
      .Op("SwitchImage", &UIManager::SwitchImage)
      .Op("OnCoinButtonClicked", &UIManager::OnCoinButtonClicked)
      .Op("OnAdWatched", &UIManager::OnAdWatched)
      .Op("OpenPlayerShop", &UIManager::OpenPlayerShop)
      .Op("ClosePlayerShop", &UIManager::ClosePlayerShop)
      .Op("OpenSetting", &UIManager::OpenSetting)
      .Op("PauseGame", &UIManager::PauseGame)
      .Op("ResumeGame", &UIManager::ResumeGame)
      .Op("HomeGame", &UIManager::HomeGame)
      .Op("RestartGame", &UIManager::RestartGame)
      .Op("BackHomePlayerPos", &UIManager::BackHomePlayerPos);
}
