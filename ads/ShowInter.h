// ShowInter: placed on a UI panel; when the panel is closed (its object switched off) it opens
// a follow-up panel, once per component lifetime.
// Depends on: engine core, core/Registry.
#pragma once

#include "engine/core/Object.h"

class ShowInter : public eng::Component {
 public:
  // The follow-up panel; forgotten once opened. Only scene data sets it.
  eng::Ref<eng::Object> Panel;

  void OnDisable() override;

  static void Register();
};
