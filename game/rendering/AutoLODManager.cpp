// AutoLODManager: the timed check and the shared list of objects.
#include "game/rendering/AutoLODManager.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/core/WorldResets.h"
#include "game/rendering/AutoOptimizer.h"

void AutoLODManager::OnCreate() {
  instance = eng::Ref<AutoLODManager>(this);
}

void AutoLODManager::OnUpdate() {
  run->timer += world().time().deltaTime();
  if (run->timer < updateInterval) return;
  run->timer = 0;  // the surplus is dropped
  const eng::Object* p = player.Get();
  if (!p) return;
  const eng::Vec3 from = p->transform().Position();
  // A level change never registers or destroys anything, so the list holds still meanwhile.
  for (const eng::Ref<AutoOptimizer>& entry : allObjects) {
    AutoOptimizer* obj = entry.Get();
    if (!obj) continue;
    float d = eng::Vec3::Distance(from, obj->transform().Position());
    if (d > farDistance)
      obj->SetFarLOD();
    else if (d < mediumDistance)
      obj->SetNearLOD();
  }
}

void AutoLODManager::Register(AutoOptimizer* obj) {
  if (!obj) return;
  auto same = [obj](const eng::Ref<AutoOptimizer>& r) { return r.Get() == obj; };
  if (std::none_of(allObjects.begin(), allObjects.end(), same)) allObjects.emplace_back(obj);
}

void AutoLODManager::Unregister(AutoOptimizer* obj) {
  if (!obj) return;
  // By handle: an object being destroyed no longer resolves through its Ref.
  const eng::Ref<AutoOptimizer> gone(obj);
  auto same = [&gone](const eng::Ref<AutoOptimizer>& r) { return r == gone; };
  allObjects.erase(std::remove_if(allObjects.begin(), allObjects.end(), same), allObjects.end());
}

void AutoLODManager::RegisterType() {
  eng::ResetWithEachWorld([] {
    allObjects.clear();
    instance = {};
  });
  eng::Registry::Global()
      .Add<AutoLODManager>("AutoLODManager")
      .Field("player", &AutoLODManager::player)
      .Field("mediumDistance", &AutoLODManager::mediumDistance)
      .Field("farDistance", &AutoLODManager::farDistance)
      .Field("updateInterval", &AutoLODManager::updateInterval);
}
