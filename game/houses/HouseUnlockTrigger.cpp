// HouseUnlockTrigger: the two kinds of house, their lock and open periods and the action button.
#include "game/houses/HouseUnlockTrigger.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "ads/Ads_Manager.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/enemies/EnemyStealerAI.h"

namespace {

void SetShown(eng::Object* o, bool shown) {
  if (o) o->SetActive(shown);
}

// The whole seconds left, rounded up, as a plain number ("120", not "120.0"); printed from
// the float so that no duration overflows an integer on the way.
std::string WholeSecondsUp(float remaining) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::ceil(static_cast<double>(remaining)));
  return buf;
}

}  // namespace

void HouseUnlockTrigger::OnStart() {
  run->triggerCollider = GetComponent<eng::Collider>();
  if (houseType == HouseType::PlayerHouse)
    UnlockAll();
  else
    LockAll();
}

void HouseUnlockTrigger::LockAll() {
  run->isLocked = true;
  for (const auto& lock : lockObjects) SetShown(lock.Get(), true);
  if (houseType == HouseType::UnlockableHouse)
    if (eng::Collider* c = run->triggerCollider.Get()) c->SetEnabled(true);
  // The button and the timer text are left as they are: a house that locks again keeps
  // showing "Lock" above it.
}

void HouseUnlockTrigger::UnlockAll() {
  if (eng::Text* t = timerText.Get()) {
    t->object().SetActive(true);
    t->SetText("Lock");
  }
  run->isLocked = false;
  for (const auto& lock : lockObjects) SetShown(lock.Get(), false);
  if (eng::Button* b = actionButton.Get()) b->object().SetActive(false);
  if (houseType == HouseType::PlayerHouse) return;
  // An open enemy house no longer reacts to the player.
  if (eng::Collider* c = run->triggerCollider.Get()) c->SetEnabled(false);
  if (EnemyStealerAI* stealer = enemyInThisBase.Get()) stealer->StartChasingPlayer();
}

void HouseUnlockTrigger::OnTriggerEnter(eng::Collider& other) {
  eng::Button* button = actionButton.Get();
  if (!other.object().CompareTag("Player") || !button) return;
  button->object().SetActive(true);
  // One button may serve every house: whoever the player walked into owns it now.
  button->RemoveAllListeners();
  button->AddListener(*this, [this] { OnActionButtonClicked(); });

  if (houseType == HouseType::PlayerHouse) {
    button->object().SetActive(false);
    if (eng::Text* label = btntxt.Get()) label->SetText("Lock");
    SetShown(watchImg.Get(), false);
    // Walking in again while locked leaves the countdown running.
    if (!run->isLocked) Restart(TemporaryLockRoutine());
    return;
  }
  if (run->isLocked) {
    if (eng::Text* label = btntxt.Get()) label->SetText("Unlock");
    SetShown(watchImg.Get(), true);
  } else {
    button->object().SetActive(false);
  }
}

void HouseUnlockTrigger::OnTriggerExit(eng::Collider& other) {
  eng::Button* button = actionButton.Get();
  if (!other.object().CompareTag("Player") || !button) return;
  button->RemoveAllListeners();
  button->object().SetActive(false);
}

void HouseUnlockTrigger::OnActionButtonClicked() {
  if (houseType == HouseType::PlayerHouse) {
    Restart(TemporaryLockRoutine());
    return;
  }
  if (!run->isLocked) return;
  Ads_Manager* ads = Ads_Manager::instance.Get();
  if (!ads) return;
  // The reward opens the house even if the player has walked off meanwhile, and restarts
  // the open period if it is already open.
  ads->ShowRewardedVideo(
      Ads_Manager::RewardUserDelegate(this, [this] { Restart(TemporaryUnlockRoutine()); }));
}

void HouseUnlockTrigger::Restart(eng::Routine next) {
  StopRoutine(run->routine);
  run->routine = StartRoutine(std::move(next));
}

eng::Routine HouseUnlockTrigger::TemporaryLockRoutine() {
  LockAll();
  float remaining = duration;
  while (remaining > 0) {
    if (eng::Text* t = timerText.Get()) {
      t->SetText("Unlock " + WholeSecondsUp(remaining) + "s");
      t->object().SetActive(true);
    }
    co_await eng::WaitSeconds(1);
    remaining -= 1;
  }
  UnlockAll();
}

eng::Routine HouseUnlockTrigger::TemporaryUnlockRoutine() {
  UnlockAll();
  co_await eng::WaitSeconds(duration);
  LockAll();
}

void HouseUnlockTrigger::Register() {
  eng::Registry::Global()
      .Add<HouseUnlockTrigger>("HouseUnlockTrigger")
      .Field("houseType", &HouseUnlockTrigger::houseType)
      .Field("lockObjects", &HouseUnlockTrigger::lockObjects)
      .Field("actionButton", &HouseUnlockTrigger::actionButton)
      .Field("btntxt", &HouseUnlockTrigger::btntxt)
      .Field("watchImg", &HouseUnlockTrigger::watchImg)
      .Field("duration", &HouseUnlockTrigger::duration)
      .Field("enemyInThisBase", &HouseUnlockTrigger::enemyInThisBase)
      .Field("timerText", &HouseUnlockTrigger::timerText);
}
