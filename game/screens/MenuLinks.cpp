// MenuLinks: the ad manager's links through the device's guarded opener. See MenuLinks.h.
#include "game/screens/MenuLinks.h"

#include "ads/Ads_Manager.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"

namespace menulinks {
namespace {

const char* NameOf(Link link) {
  switch (link) {
    case Link::Privacy:
      return "privacyLink";
    case Link::MoreGames:
      return "moreGamesLink";
    case Link::RateUs:
      return "rateUsLink";
  }
  return "link";
}

}  // namespace

std::string Current(Link link) {
  Ads_Manager* ads = Ads_Manager::instance.Get();
  if (!ads) return {};
  switch (link) {
    case Link::Privacy:
      return ads->privacyLink;
    case Link::MoreGames:
      return ads->moreGamesLink;
    case Link::RateUs:
      return ads->rateUsLink;
  }
  return {};
}

bool Open(eng::World& world, Link link) {
  const std::string url = Current(link);
  if (url.empty()) {
    eng::Log::Warning(std::string(NameOf(link)) +
                      " is empty (not delivered by the remote configuration); nothing opened");
    return false;
  }
  // The device refuses, with its own warning, anything but an absolute http(s) link.
  return eng::Device::Of(world).OpenURL(url);
}

}  // namespace menulinks
