// SilentBackend: the sound output of headless runs and tests. It produces nothing; the audio
// module's own play state (clip, position, one-shots, pause) is what tests look at.
// Depends on: audio/AudioBackend.h.
#include "engine/audio/AudioBackend.h"

namespace eng {

namespace {

class SilentBackend final : public AudioBackend {
 public:
  bool IsReal() const override { return false; }
  bool LoadClip(AudioClip&, std::span<const uint8_t>, std::string&) override { return true; }
  void Start(AudioVoice& voice, bool, float, bool) override {
    // Every voice gets the one pretend channel: the silent output never runs out.
    voice.channel = 0;
    voice.serial = ++serial;
  }
  void SetVolume(const AudioVoice&, float) override {}
  void Stop(AudioVoice& voice) override { voice.channel = -1; }
  void SetPaused(bool) override {}

 private:
  uint32_t serial = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentBackend() {
  return std::make_unique<SilentBackend>();
}

}  // namespace eng
