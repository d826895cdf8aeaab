// Snapshot: building and writing the state snapshot. See Snapshot.h.
#include "app/Snapshot.h"

#include <cmath>
#include <fstream>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiComponents.h"
#include "game/audio/AudioManager.h"

namespace app {
namespace {

// Positions to a tenth of a millimetre: readable, and steady across float noise.
double Round(double v) {
  // For example, 1.23456 scales to 12345.6, rounds to 12346 and comes back as 1.2346. A tiny
  // negative such as -0.00001 rounds to negative zero, which compares equal to 0 and so is
  // replaced below.
  double r = std::round(v * 1e4) / 1e4;
  return r == 0 ? 0 : r;  // no "-0.0"
}

bool Visible(const eng::Component& c) {
  return c.IsActiveAndEnabled();
}

// The music key playing: the AudioManager's looping source matched back to its table,
// else the playing clip's asset name; null when no music plays.
nlohmann::ordered_json MusicKey() {
  // The first source that loops, is playing and has a clip decides the answer. Table entries with
  // an empty key are passed over, so a clip listed only that way is reported by its asset name.
  AudioManager* manager = AudioManager::Instance.Get();
  if (!manager) return nullptr;
  for (eng::AudioSource* source : manager->object().GetComponents<eng::AudioSource>()) {
    if (!source->loop || !source->IsPlaying() || !source->clip) continue;
    for (const MusicData& m : manager->musics)
      if (m.clip == source->clip && !m.key.empty()) return m.key;
    return source->clip->name;
  }
  return nullptr;
}

}  // namespace

// ordered_json keeps keys in insertion order, so the order of the assignments here is the order in
// the written file. Moving one changes the output for anything that compares snapshots as text.
nlohmann::ordered_json TakeSnapshot(eng::World& world) {
  using json = nlohmann::ordered_json;
  const eng::Time& time = world.time();
  json snap;
  snap["frame"] = time.frameCount();
  snap["time"] = Round(time.time());
  // Both arms are wrapped in json to give the conditional a single type; with no active scene the
  // value is null.
  snap["scene"] = world.ActiveScene() ? json(world.ActiveScene()->name) : json(nullptr);
  snap["timeScale"] = time.timeScale;

  json objects = json::array();
  json labels = json::array(), buttons = json::array(), images = json::array();
  for (eng::Object* o : world.AllObjects()) {
    // Only destroyed objects are dropped. Inactive ones stay in the list with "active" false, so a
    // reader can tell hidden from gone.
    if (o->IsDestroyed()) continue;
    const std::string path = o->Path();
    eng::Vec3 p = o->transform().Position();
    json components = json::array();
    for (const auto& c : o->Components()) {
      if (c->IsDestroyed()) continue;
      components.push_back(std::string(c->TypeName()));
      // The casts form an else-if chain, so a component enters at most one of the three ui lists.
      // An Image is listed only when its type is Filled, though its type name always goes into the
      // object's components.
      if (auto* text = dynamic_cast<const eng::Text*>(c.get())) {
        labels.push_back({{"path", path}, {"visible", Visible(*text)}, {"text", text->GetText()}});
      } else if (auto* button = dynamic_cast<const eng::Button*>(c.get())) {
        buttons.push_back(
            {{"path", path}, {"visible", Visible(*button)}, {"interactable", button->interactable}});
      } else if (auto* image = dynamic_cast<const eng::Image*>(c.get())) {
        if (image->imageType == eng::ImageType::Filled)
          images.push_back({{"path", path}, {"fill", Round(image->FillAmount())}});
      }
    }
    objects.push_back({{"path", path},
                       {"active", o->ActiveInHierarchy()},
                       {"tag", o->tag},
                       {"position", {Round(p.x), Round(p.y), Round(p.z)}},
                       {"components", std::move(components)}});
  }
  snap["objects"] = std::move(objects);
  snap["ui"] = {
      {"labels", std::move(labels)}, {"buttons", std::move(buttons)}, {"filledImages", std::move(images)}};
  snap["audio"] = {{"started", eng::AudioSystem::Of(world).TakeStartedSounds()}, {"music", MusicKey()}};
  return snap;
}

bool WriteSnapshot(eng::World& world, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // When the file did not open, TakeSnapshot is not called at all, so the list of started sounds
  // is not used up by a snapshot nobody gets.
  if (out) out << TakeSnapshot(world).dump(1) << '\n';
  // Tests the stream again, so a failed open and a failed insertion end in the same error.
  if (!out) {
    eng::Log::Error("the snapshot cannot be written to " + path);
    return false;
  }
  eng::Log::Info("snapshot written to " + path);
  return true;
}

}  // namespace app
