// ShowInter: opens the follow-up panel on the first disable and forgets it.
// Depends on: engine core, core/Registry.
#include "ads/ShowInter.h"

#include "engine/core/Registry.h"

void ShowInter::OnDisable() {
  eng::Object* panel = Panel.Get();
  if (!panel) return;
  panel->SetActive(true);
  Panel.Reset();
}

void ShowInter::Register() {
  eng::Registry::Global().Add<ShowInter>("ShowInter").Field("Panel", &ShowInter::Panel);
}
