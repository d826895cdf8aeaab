/*
 * Keeps the balance in memory in step with its stored copy. Creation settles which instance
 * survives, then loads the value. AddCoins and TrySpendCoins both compute, clamp through Saturate,
 * save and only then notify, so a listener that reads the store finds the new number.
 */
#include "game/economy/CoinManager.h"

#include <climits>
#include <cstdint>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"

namespace {

// Callers add in 64 bits first: 2147483647 + 5 becomes 2147483652 there and is cut back to
// 2147483647.
int Saturate(int64_t v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

void CoinManager::OnCreate() {
  if (Instance) {
    // A duplicate returns before loading, so it raises no event.
    world().Destroy(&object());
    return;
  }
  Instance = this;
  world().DontDestroyOnLoad(&object());
  run->coins = eng::Prefs::Of(world()).GetInt(CoinsKey, initialCoins);
  if (OnCoinsChanged.HasListeners()) OnCoinsChanged.Invoke(run->coins);
}

void CoinManager::AddCoins(int amount) {
  run->coins = Saturate(static_cast<int64_t>(run->coins) + amount);
  SaveCoins();
  if (OnCoinsChanged.HasListeners()) OnCoinsChanged.Invoke(run->coins);
}

bool CoinManager::TrySpendCoins(int amount) {
  if (run->coins < amount) return false;
  run->coins = Saturate(static_cast<int64_t>(run->coins) - amount);
  SaveCoins();
  if (OnCoinsChanged.HasListeners()) OnCoinsChanged.Invoke(run->coins);
  return true;
}

void CoinManager::SaveCoins() {
  eng::Prefs::Of(world()).SetInt(CoinsKey, run->coins);
  eng::Prefs::Of(world()).Save();
}

void CoinManager::Register() {
  eng::Registry::Global()
      .Add<CoinManager>("CoinManager")
      .Field("initialCoins", &CoinManager::initialCoins)
      .Op("AddCoins", &CoinManager::AddCoins);
}
