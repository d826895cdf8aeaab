// OrbitId: the second ad network's identifiers, a plain record held by the ad manager. Scene
// data may fill them (as the nested record "ORBIT_ID" of the manager); empty ones are taken
// from the service settings. Only the rewarded unit is used.
// Depends on: core/Registry (RecordBuilder, declared only).
#pragma once

#include <string>

namespace eng {
template <typename R>
class RecordBuilder;
}

struct OrbitId {
  std::string ORBIT_APP_ID;
  std::string ORBIT_BANNER_AD_ID;
  std::string ORBIT_INTERTITIAL_AD_ID;
  std::string ORBIT_AppOpen_AD_ID;
  std::string ORBIT_REWARDED_AD_ID;

  // Defined with the ad manager's registration.
  static void Describe(eng::RecordBuilder<OrbitId>& b);
};
