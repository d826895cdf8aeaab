// Avatar: reading and checking assets/avatars/<name>.json, and limb paths.
// Depends on: anim (Avatar, FigurePose's limb names), assets (Assets, ReadJsonFile).
#include "engine/anim/Avatar.h"

#include <algorithm>
#include <iterator>

#include "engine/anim/FigurePose.h"
#include "engine/assets/Assets.h"

namespace eng {

// Turns an avatar JSON record into a mapping from limbs to paths and answers lookups on it.
// LoadAvatar reads the file and hands the parsed JSON to ParseAvatar, which stops at the first
// problem, sets the error text and returns null. PathOf then resolves a limb from the explicit
// entries first and from the root otherwise.
std::string Avatar::PathOf(std::string_view limb) const {
  // An explicit entry is returned as it stands, without the root in front. With root "Runner" and
  // only "Weapons" listed, "Head" gives "Runner/Head" while "Weapons" gives its listed path.
  if (auto it = limbs.find(limb); it != limbs.end()) return it->second;
  if (root.empty()) return std::string(limb);
  return root + "/" + std::string(limb);
}

std::shared_ptr<Avatar> ParseAvatar(const nlohmann::json& file, const std::string& name,
                                    const std::string& label, std::string& error) {
  auto fail = [&](const std::string& where, const std::string& problem) {
    error = label + ": " + where + ": " + problem;
    return nullptr;
  };
  if (!file.is_object()) return fail("(file)", "expected a record");
  auto avatar = std::make_shared<Avatar>();
  avatar->name = name;
  for (auto it = file.begin(); it != file.end(); ++it) {
    if (it.key() == "root") {
      if (!it->is_string()) return fail("root", "expected a text");
      avatar->root = it->get<std::string>();
    } else if (it.key() == "limbs") {
      if (!it->is_object()) return fail("limbs", "expected a record of limb paths");
      for (auto limb = it->begin(); limb != it->end(); ++limb) {
        const auto& known = FigurePose::kLimbNames;
        if (std::find(std::begin(known), std::end(known), limb.key()) == std::end(known))
          return fail("limbs." + limb.key(), "unknown limb");
        // Empty paths are refused here, whereas an empty root is accepted and makes PathOf return
        // the bare limb name.
        if (!limb->is_string() || limb->get<std::string>().empty())
          return fail("limbs." + limb.key(), "expected a path");
        avatar->limbs.emplace(limb.key(), limb->get<std::string>());
      }
    } else {
      return fail(it.key(), "unknown key");
    }
  }
  return avatar;
}

std::shared_ptr<Avatar> LoadAvatar(Assets& assets, const std::string& name, std::string& error) {
  auto path = assets.Root() / "avatars" / (name + ".json");
  std::string label = path.string();
  auto j = ReadJsonFile(path, label, error);
  if (!j) return nullptr;
  return ParseAvatar(*j, name, label, error);
}

}  // namespace eng
