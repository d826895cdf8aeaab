// OrbitId: the second ad network's identifiers, a plain record held by the ad manager. Scene
// data may fill them; empty ones are taken from the service settings.
#pragma once

#include <string>

struct OrbitId {
  std::string ORBIT_APP_ID;
  std::string ORBIT_BANNER_AD_ID;
  std::string ORBIT_INTERTITIAL_AD_ID;
  std::string ORBIT_AppOpen_AD_ID;
  std::string ORBIT_REWARDED_AD_ID;
};
