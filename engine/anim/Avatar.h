// Avatar: a figure's skeleton mapping, an asset (assets/avatars/<name>.json) naming which
// objects under an animator's object are the limbs it poses. An object holding several models
// (playable characters) swaps its animator's avatar to pose another model; with no avatar the
// limbs are the animator object's own children of those names.
// Depends on: assets (Assets, ReadJsonFile), nlohmann-json.
//
// Format (other keys are errors):
//   {"root": "Runner",                   the model whose children "Body", "Head", ... are the
//                                        limbs ("" or absent: the animator's object itself)
//    "limbs": {"Weapons": "Weapons"}}    a limb found elsewhere, as a path under the
//                                        animator's object (here the weapons the models share)
// Limb names are FigurePose's: "Body", "Head", "LeftArm", "RightArm", "LeftLeg", "RightLeg",
// "Weapons".
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace eng {

class Assets;

struct Avatar {
  std::string name;
  std::string root;
  std::map<std::string, std::string, std::less<>> limbs;

  // The path of limb `limb` under the animator's object.
  std::string PathOf(std::string_view limb) const;
};

// Builds an avatar named `name` from parsed JSON; nullptr with `error` set to
// "<label>: <where>: <problem>" when the file is wrong.
std::shared_ptr<Avatar> ParseAvatar(const nlohmann::json& file, const std::string& name,
                                    const std::string& label, std::string& error);

// The asset loader: reads <assets>/avatars/<name>.json; the error names the file.
std::shared_ptr<Avatar> LoadAvatar(Assets& assets, const std::string& name, std::string& error);

}  // namespace eng
