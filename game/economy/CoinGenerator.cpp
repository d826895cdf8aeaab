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

void PlaySound(const char* name) {
  if (AudioManager::Instance) AudioManager::Instance->Play(name, 1);
}

void AddToBalance(int amount) {
  if (CoinManager::Instance) CoinManager::Instance->AddCoins(amount);
}

}  // namespace

CoinGenerator::CoinGenerator(const CoinGenerator& other)
    : eng::Component(other),
      coinsPerSecond(other.coinsPerSecond),
      sellPrice(other.sellPrice),
      workerType(other.workerType),
      isRewardedWorker(other.isRewardedWorker),
      adImg(other.adImg),
      storedCoinsText(other.storedCoinsText) {}

BaseSlot* CoinGenerator::MySlot() const {
  return mySlot.Get();
}

void CoinGenerator::Init(BaseSlot* slot) {
  mySlot = slot;
  StartGenerating();
  if (slot && slot->triggerParnet) slot->triggerParnet->SetActive(true);
}

void CoinGenerator::StartGenerating() {
  if (isGenerating) return;
  isGenerating = true;
  generateRoutine = StartRoutine(GenerateRoutine());
}

// The first coins arrive at once, then one more batch per second of game time.
eng::Routine CoinGenerator::GenerateRoutine() {
  while (isGenerating) {
    storedCoins += coinsPerSecond;
    UpdateUI();
    co_await eng::WaitSeconds(1.0f);
  }
}

void CoinGenerator::StopGenerating() {
  isGenerating = false;
  StopRoutine(generateRoutine);
}

void CoinGenerator::UpdateUI() {
  eng::Text* label = storedCoinsText.Get();
  if (!label) return;
  std::string text = "$" + std::to_string(storedCoins);
  label->SetText(text);
  // A worker a stealer took still writes the label of the slot it left; that group is
  // hidden while the slot stays empty.
  if (BaseSlot* slot = mySlot.Get())
    if (BaseSlotTrigger* trigger = slot->trigger.Get())
      if (eng::Text* slotLabel = trigger->coinText.Get()) slotLabel->SetText(text);
}

void CoinGenerator::CollectCoins() {
  if (storedCoins <= 0) return;
  PlaySound("coin");
  AddToBalance(storedCoins);
  storedCoins = 0;
  UpdateUI();
}

void CoinGenerator::Sell() {
  StopGenerating();
  PlaySound("sold");
  if (storedCoins > 0) {
    AddToBalance(storedCoins);
    storedCoins = 0;
    UpdateUI();
  }
  AddToBalance(sellPrice);
  // Only a slot that still holds this worker is cleared: a worker a stealer took keeps its
  // old slot in mySlot, and that slot may hold another worker by now.
  if (BaseSlot* slot = mySlot.Get())
    if (slot->currentWorker == &object()) slot->ClearSlot();
  world().Destroy(&object());
}

bool CoinGenerator::Steal(eng::Transform* carryPoint, BaseSlot* slot) {
  if (!slot) {
    PlaySound("warn");
    StartRoutine(showSlotPanel());
    return false;
  }
  if (!carryPoint) {
    eng::Log::Warning("CoinGenerator: Steal without a carry point");
    return false;
  }
  originalPosition = transform().Position();
  originalRotation = transform().Rotation();
  StopGenerating();
  playerHead = &carryPoint->object();
  isStolen = true;
  targetSlot = slot;
  slot->workerAssign(&object());
  object().SetParent(&carryPoint->object(), true);
  transform().localPosition = eng::Vec3();
  SetOwnColliderEnabled(false);
  return true;
}

bool CoinGenerator::FollowCarryPoint(eng::Transform* carryPoint) {
  if (!isStolen || !carryPoint) return false;
  playerHead = &carryPoint->object();
  object().SetParent(&carryPoint->object(), true);
  transform().localPosition = eng::Vec3();
  return true;
}

void CoinGenerator::PlaceInBase() {
  BaseSlot* slot = targetSlot.Get();
  if (!isStolen || !slot) return;
  object().SetParent(nullptr, true);
  transform().SetPosition(slot->transform().Position());
  // The slot's local rotation, applied as a world rotation (slots sit at the base's root).
  transform().SetRotation(slot->transform().localRotation);
  SetOwnColliderEnabled(true);
  workerType = WorkerType::Normal;
  Init(slot);
  isStolen = false;
}

void CoinGenerator::ReturnToOriginalPosition() {
  if (!isStolen) return;
  object().SetParent(nullptr, true);
  SetOwnColliderEnabled(true);
  transform().SetPosition(originalPosition);
  transform().SetRotation(originalRotation);
  if (BaseSlot* slot = targetSlot.Get()) slot->ClearStealSlot();
  targetSlot.Reset();
  playerHead.Reset();
  isStolen = false;
}

eng::Routine CoinGenerator::showSlotPanel() {
  eng::Ref<eng::Object> panel;
  if (UIManager::Instance) panel = UIManager::Instance->NotFreeSlot;
  if (panel) panel->SetActive(true);
  co_await eng::WaitSeconds(1.0f);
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
