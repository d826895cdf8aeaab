// AudioSystem: the clip loader, the registry of playing sources, point one-shots, the
// listener pause and the record of started sounds. Picks the backend at construction.
// Depends on: audio (AudioSource, AudioBackend, Wav), core (World, Log), assets.
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <fstream>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Wav.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/assets/Assets.h"

namespace eng {
namespace {

// Sources are read once per frame, after every late update (a fade written each frame is heard).
class AudioHolder : public WorldSystem {
 public:
  AudioHolder(World& world, bool realDevice) : audio(world, realDevice) {}
  void EndFrame(float unscaledDelta) override { audio.Update(unscaledDelta); }
  AudioSystem audio;
};

}  // namespace

AudioSystem& AudioSystem::Install(World& world, bool realDevice) {
  if (auto* holder = world.GetSystem<AudioHolder>()) return holder->audio;
  return world.AddSystem<AudioHolder>(world, realDevice)->audio;
}

AudioSystem& AudioSystem::Of(World& world) {
  if (auto* holder = world.GetSystem<AudioHolder>()) return holder->audio;
  return Install(world, false);
}

AudioSystem::AudioSystem(World& w, bool realDevice) : world(w) {
  if (realDevice) backend = OpenMixerBackend();
  if (!backend) backend = MakeSilentBackend();
  // The asset store drops its cache and loaders when the World closes, while this system
  // still exists, so the loader never outlives `this`.
  Assets::Of(world).RegisterLoader<AudioClip>(
      [this](Assets& assets, const std::string& name, std::string& error) {
        return LoadClip(assets, name, error);
      });
}

AudioSystem::~AudioSystem() {
  for (AudioVoice& v : pointSounds) backend->Stop(v);
  // Sources unregister in their destructors, and the World frees its objects first; a source
  // still listed here must at least not reach back into a system that is gone.
  for (AudioSource* s : sources) s->run->system = nullptr;
}

std::shared_ptr<AudioClip> AudioSystem::LoadClip(const Assets& assets, const std::string& name,
                                                 std::string& error) {
  namespace fs = std::filesystem;
  fs::path file = assets.Root() / "sounds" / (name + ".wav");
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    std::error_code ec;
    error = (fs::exists(file, ec) ? "cannot read " : "no such file ") + file.string();
    return nullptr;
  }
  std::streamoff size = in.tellg();
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  if (size < 0 ||
      !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read " + file.string();
    return nullptr;
  }
  WavInfo info;
  std::string problem;
  if (!ParseWav(bytes, info, problem)) {
    error = file.string() + ": " + problem;
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->length = info.length;
  clip->sampleRate = info.sampleRate;
  clip->channels = info.channels;
  if (!backend->LoadClip(*clip, bytes, problem)) {
    error = file.string() + ": " + problem;
    return nullptr;
  }
  return clip;
}

void AudioSystem::Update(float unscaledDelta) {
  float delta = paused ? 0.0f : unscaledDelta;
  for (AudioSource* s : sources) s->Advance(delta, *backend);
  // Point sounds keep the volume they started with; they only need to end.
  std::erase_if(pointSounds, [delta](AudioVoice& v) {
    v.position += delta;
    return v.position >= v.clip->length;
  });
}

void AudioSystem::SetPaused(bool value) {
  if (paused == value) return;
  paused = value;
  backend->SetPaused(value);
}

void AudioSystem::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vec3 /*position*/, float volume) {
  if (!clip) {
    Log::Debug("audio: PlayClipAtPoint without a clip");
    return;
  }
  AudioVoice voice;
  voice.clip = clip;
  voice.volumeScale = volume;
  if (StartOneShot(voice, volume)) pointSounds.push_back(std::move(voice));
}

bool AudioSystem::StartOneShot(AudioVoice& voice, float volume) {
  if (ActiveOneShots() >= kMaxOneShots) return false;
  backend->Start(voice, false, volume, paused);
  NoteStarted(voice.clip->name);
  return true;
}

int AudioSystem::ActiveOneShots() const {
  size_t n = pointSounds.size();
  for (const AudioSource* s : sources) n += s->run->oneShots.size();
  return static_cast<int>(n);
}

std::vector<std::string> AudioSystem::TakeStartedSounds() {
  std::vector<std::string> out;
  out.swap(startedSinceTake);
  return out;
}

bool AudioSystem::IsRealDevice() const {
  return backend->IsReal();
}

void AudioSystem::Register(AudioSource* source) {
  if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
  std::erase(sources, source);
}

void AudioSystem::NoteStarted(const std::string& clipName) {
  // A long session must not grow without bound: keep the most recent starts.
  for (auto* list : {&startedSinceTake, &startedAll}) {
    if (list->size() >= kStartedHistory) list->erase(list->begin(), list->begin() + kStartedHistory / 2);
    list->push_back(clipName);
  }
}

}  // namespace eng
