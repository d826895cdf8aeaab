// CoinManager: the game's one coin balance. Persistent across scene loads; loads the balance
// from the preference store at creation, changes it only through AddCoins and TrySpendCoins,
// saves after every change and announces every new value through OnCoinsChanged.
// The balance saturates at the limits of a 32-bit int instead of wrapping.
// Depends on: engine core, prefs; game/PrefKeys.h.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"
#include "game/PrefKeys.h"

class CoinManager : public eng::Component {
 public:
  // The first live instance; later duplicates destroy their own object at creation.
  static inline eng::Ref<CoinManager> Instance;
  // Raised with the new balance at the first instance's creation and after every change.
  static inline eng::Event<int> OnCoinsChanged;
  static constexpr const char* CoinsKey = prefkeys::kPlayerCoins;

  int initialCoins = prefkeys::kPlayerCoinsDefault;

  int Coins() const { return run->coins; }
  int Get_Coins() const { return run->coins; }
  void AddCoins(int amount);
  // False with no change, save or event when the balance is lower than the amount.
  bool TrySpendCoins(int amount);

  void OnCreate() override;

  static void Register();

 private:
  void SaveCoins();

  struct Runtime {
    int coins = 0;
  };
  eng::RunState<Runtime> run;
};
