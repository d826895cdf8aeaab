// moderemote: a component of the advertising folder that scenes carry and that does nothing;
// its fields are scene data nobody reads.
// Depends on: engine core, core/Registry; ads/RemoteConfigurationSetting.
#pragma once

#include "ads/RemoteConfigurationSetting.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"

class moderemote : public eng::Component {
 public:
  eng::Ref<eng::Object> brainMode;

  void OnEnable() override;
  void OnDisable() override;

  static void Register();

 private:
  struct Runtime {
    [[maybe_unused]] eng::Ref<RemoteConfigurationSetting> remote;
  };
  eng::RunState<Runtime> run;
};
