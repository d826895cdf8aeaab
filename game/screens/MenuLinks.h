// MenuLinks: opening the three links of the ad manager (privacy, more games, rate us) from the
// menus and the consent panel. The links come from the remote configuration, so they are
// handed to the device's guarded opener (absolute http(s) only, an argument vector, no shell);
// an empty link, which the remote configuration has not delivered, logs one warning naming
// the link and opens nothing. Depends on: engine core, device; ads/Ads_Manager (in the .cpp).
#pragma once

#include <string>

namespace eng {
class World;
}

namespace menulinks {

enum class Link { Privacy, MoreGames, RateUs };

// The ad manager's current value of the link ("" without an ad manager).
std::string Current(Link link);
// Opens the link's current value; true when it was handed to the browser.
bool Open(eng::World& world, Link link);

}  // namespace menulinks
