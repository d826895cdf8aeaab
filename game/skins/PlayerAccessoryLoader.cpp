// PlayerAccessoryLoader: the stored accessory on a model. See PlayerAccessoryLoader.h.
#include "game/skins/PlayerAccessoryLoader.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "game/PrefKeys.h"
#include "game/skins/PlayerAccessoryManager.h"

void PlayerAccessoryLoader::OnStart() {
  PlayerAccessoryManager* manager = playerManager.Get();
  if (!manager) return;
  const int index = eng::Prefs::Of(world()).GetInt(prefkeys::kSelectedAccessory, prefkeys::kSelectedAccessoryDefault);
  if (index < 0) return;
  // An index past this model's list counts as none rather than taking every accessory off.
  if (index >= static_cast<int>(manager->accessories.size())) {
    eng::Log::Warning("stored \"SelectedAccessory\" " + std::to_string(index) + " is not one of the " +
                      std::to_string(manager->accessories.size()) + " accessories of " + manager->object().Path() +
                      "; none put on");
    return;
  }
  manager->ActivateAccessory(index);
}

void PlayerAccessoryLoader::Register() {
  eng::Registry::Global()
      .Add<PlayerAccessoryLoader>("PlayerAccessoryLoader")
      .Field("playerManager", &PlayerAccessoryLoader::playerManager);
}
