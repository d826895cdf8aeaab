// moderemote: empty enable and disable callbacks.
// Depends on: core/Registry.
#include "ads/moderemote.h"

#include "engine/core/Registry.h"

void moderemote::OnEnable() {}
void moderemote::OnDisable() {}

void moderemote::Register() {
  eng::Registry::Global().Add<moderemote>("moderemote").Field("brainMode", &moderemote::brainMode);
}
