// CoinGenerator: a placed worker's earning, paying out, sale and steal-back cycle.
#include "game/economy/CoinGenerator.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Text.h"
#include "game/audio/AudioManager.h"
#include "game/base/BaseSlot.h"
#include "game/base/BaseSlotTrigger.h"
#include "game/economy/CoinManager.h"
#include "game/hud/UIManager.h"

namespace {

// Without an audio manager in the scene the call is silent, so coin logic runs the same with or
// without sound.
void PlaySound(const char* name) {
  if (AudioManager::Instance) AudioManager::Instance->Play(name, 1);
}

void AddToBalance(int amount) {
  if (CoinManager::Instance) CoinManager::Instance->AddCoins(amount);
}

}  // namespace

BaseSlot* CoinGenerator::MySlot() const {
  return run->mySlot.Get();
}

// Also runs again when PlaceInBase moves a worker to another slot. The slot is bound before
// earning starts because the routine's first UpdateUI writes to that slot's label.
void CoinGenerator::Init(BaseSlot* slot) {
  run->mySlot = slot;
  StartGenerating();
  if (slot && slot->triggerParnet) slot->triggerParnet->SetActive(true);
}

void CoinGenerator::StartGenerating() {
  // A repeated Init only rebinds the slot. A second routine beside the first would double the
  // income.
  if (run->isGenerating) return;
  run->isGenerating = true;
  run->generateRoutine = StartRoutine(GenerateRoutine());
}

// The first coins arrive at once, then one more batch per second of game time.
eng::Routine CoinGenerator::GenerateRoutine() {
  while (run->isGenerating) {
    // With the default of 5 the store reads 5 at once, 10 after one second and 15 after two.
    run->storedCoins += coinsPerSecond;
    UpdateUI();
    co_await eng::WaitSeconds(1.0f);
  }
}

// Clearing the flag alone is not enough: the routine is usually waiting out its second, and a
// restart within that time would set the flag again and leave two loops earning. The stored coins
// are kept.
void CoinGenerator::StopGenerating() {
  run->isGenerating = false;
  StopRoutine(run->generateRoutine);
}

void CoinGenerator::UpdateUI() {
  eng::Text* label = storedCoinsText.Get();
  if (!label) return;
  std::string text = "$" + std::to_string(run->storedCoins);
  label->SetText(text);
  // A worker a stealer took still writes the label of the slot it left; that group is
  // hidden while the slot stays empty.
  if (BaseSlot* slot = run->mySlot.Get())
    if (BaseSlotTrigger* trigger = slot->trigger.Get())
      if (eng::Text* slotLabel = trigger->coinText.Get()) slotLabel->SetText(text);
}

void CoinGenerator::CollectCoins() {
  // An empty store leaves early, so a touch with nothing to collect plays no sound and causes no
  // save or balance event.
  if (run->storedCoins <= 0) return;
  PlaySound("coin");
  AddToBalance(run->storedCoins);
  run->storedCoins = 0;
  UpdateUI();
}

void CoinGenerator::Sell() {
  // Earning ends first, so no further batch reaches a store that is being paid out.
  StopGenerating();
  PlaySound("sold");
  if (run->storedCoins > 0) {
    AddToBalance(run->storedCoins);
    run->storedCoins = 0;
    UpdateUI();
  }
  // With 35 coins stored and a price of 100 the balance rises by 35 and then by 100, 135 in all.
  AddToBalance(sellPrice);
  // Only a slot that still holds this worker is cleared: a worker a stealer took keeps its
  // old slot in mySlot, and that slot may hold another worker by now.
  if (BaseSlot* slot = run->mySlot.Get())
    if (slot->currentWorker == &object()) slot->ClearSlot();
  // Comes last because the slot check above still needs this object.
  world().Destroy(&object());
}

bool CoinGenerator::Steal(eng::Transform* carryPoint, BaseSlot* slot) {
  // Both arguments are checked before anything changes, so a refused pick-up leaves the worker
  // where it is, still earning if it was.
  if (!slot) {
    PlaySound("warn");
    StartRoutine(showSlotPanel());
    return false;
  }
  if (!carryPoint) {
    eng::Log::Warning("CoinGenerator: Steal without a carry point");
    return false;
  }
  // The pose must be read before the worker is parented to the carry point;
  // ReturnToOriginalPosition puts it back from here.
  run->originalPosition = transform().Position();
  run->originalRotation = transform().Rotation();
  StopGenerating();
  run->playerHead = &carryPoint->object();
  run->isStolen = true;
  run->targetSlot = slot;
  // The slot is claimed at pick-up, not on arrival. ReturnToOriginalPosition gives the claim up
  // again through ClearStealSlot.
  slot->workerAssign(&object());
  object().SetParent(&carryPoint->object(), true);
  transform().localPosition = eng::Vec3();
  // Stays off for the whole carry; PlaceInBase and ReturnToOriginalPosition both switch it on
  // again.
  SetOwnColliderEnabled(false);
  return true;
}

bool CoinGenerator::FollowCarryPoint(eng::Transform* carryPoint) {
  if (!run->isStolen || !carryPoint) return false;
  // Only the carrier changes: the claimed slot and the remembered pick-up pose stay valid for
  // either ending.
  run->playerHead = &carryPoint->object();
  object().SetParent(&carryPoint->object(), true);
  transform().localPosition = eng::Vec3();
  return true;
}

void CoinGenerator::PlaceInBase() {
  BaseSlot* slot = run->targetSlot.Get();
  // If the claimed slot no longer exists the worker simply stays carried.
  if (!run->isStolen || !slot) return;
  object().SetParent(nullptr, true);
  transform().SetPosition(slot->transform().Position());
  // The slot's local rotation, applied as a world rotation (slots sit at the base's root).
  transform().SetRotation(slot->transform().localRotation);
  SetOwnColliderEnabled(true);
  // From here on WorkerTriggerUI treats a touch as a collection instead of offering a take-back.
  workerType = WorkerType::Normal;
  // Moves mySlot to the claimed slot and resumes earning, with one batch at once on top of the
  // coins kept since the pick-up.
  Init(slot);
  run->isStolen = false;
}

void CoinGenerator::ReturnToOriginalPosition() {
  if (!run->isStolen) return;
  object().SetParent(nullptr, true);
  SetOwnColliderEnabled(true);
  transform().SetPosition(run->originalPosition);
  transform().SetRotation(run->originalRotation);
  if (BaseSlot* slot = run->targetSlot.Get()) slot->ClearStealSlot();
  run->targetSlot.Reset();
  run->playerHead.Reset();
  run->isStolen = false;
}

eng::Routine CoinGenerator::showSlotPanel() {
  eng::Ref<eng::Object> panel;
  if (UIManager::Instance) panel = UIManager::Instance->NotFreeSlot;
  if (panel) panel->SetActive(true);
  co_await eng::WaitSeconds(1.0f);
  // The reference is tested again because the panel may have gone during the wait.
  if (panel) panel->SetActive(false);
}

void CoinGenerator::SetOwnColliderEnabled(bool value) {
  if (auto* collider = GetComponent<eng::Collider>()) collider->SetEnabled(value);
}

void CoinGenerator::Register() {
  eng::Registry::Global()
      .Add<CoinGenerator>("CoinGenerator")
      .Field("coinsPerSecond", &CoinGenerator::coinsPerSecond)
      .Field("sellPrice", &CoinGenerator::sellPrice)
      .Field("storedCoinsText", &CoinGenerator::storedCoinsText)
      .Field("workerType", &CoinGenerator::workerType)
      .Field("isRewardedWorker", &CoinGenerator::isRewardedWorker)
      .Field("adImg", &CoinGenerator::adImg)
      .Op("CollectCoins", &CoinGenerator::CollectCoins)
      .Op("Sell", &CoinGenerator::Sell)
      .Op("PlaceInBase", &CoinGenerator::PlaceInBase)
      .Op("ReturnToOriginalPosition", &CoinGenerator::ReturnToOriginalPosition);
}
