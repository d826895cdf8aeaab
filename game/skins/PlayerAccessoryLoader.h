// PlayerAccessoryLoader: on its first frame, shows the stored accessory ("SelectedAccessory")
// on the model its PlayerAccessoryManager serves. None (a negative value), or an index that
// model's list does not have, leaves the accessories as the scene has them.
// Depends on: engine core, prefs; game/PrefKeys, skins/PlayerAccessoryManager.
#pragma once

#include "engine/core/Object.h"

class PlayerAccessoryManager;

class PlayerAccessoryLoader : public eng::Component {
 public:
  eng::Ref<PlayerAccessoryManager> playerManager;

  void OnStart() override;

  static void Register();
};
