// CoinUI: a counter label showing the coin balance as a plain number. Shows the balance on its
// first frame and follows every change while enabled. Depends on: CoinManager, engine UI.
#pragma once

#include "engine/core/Object.h"
#include "engine/ui/Text.h"

class CoinUI : public eng::Component {
 public:
  eng::Ref<eng::Text> coinText;

  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;

  static void Register();

 private:
  void UpdateCoinText(int coins);
};
