// TimelinePlayer: playing, evaluating and stopping a clip of keyed tracks.
// Depends on: core (World), render/Camera, scene/Registry.
#include "engine/timeline/TimelinePlayer.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace eng {

namespace {

// The keys around `t`: the last one at or before it and the one after (the same key outside
// the keys' span), with the fraction between them.
struct Span {
  const TimelineKey* from = nullptr;
  const TimelineKey* to = nullptr;
  float fraction = 0;
};

Span SpanAt(const std::vector<TimelineKey>& keys, double t) {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return {&keys.front(), &keys.front(), 0};
  if (t >= keys.back().time) return {&keys.back(), &keys.back(), 0};
  auto next = std::upper_bound(keys.begin(), keys.end(), t,
                               [](double time, const TimelineKey& k) { return time < k.time; });
  const TimelineKey& b = *next;
  const TimelineKey& a = *(next - 1);
  float gap = b.time - a.time;
  return {&a, &b, gap > 0 ? static_cast<float>((t - a.time) / gap) : 1.0f};
}

}  // namespace

void TimelineKey::Describe(RecordBuilder<TimelineKey>& b) {
  b.Field("time", &TimelineKey::time)
      .Field("active", &TimelineKey::active)
      .Field("value", &TimelineKey::value)
      .Field("fieldOfView", &TimelineKey::fieldOfView);
}

void TimelineTrack::Describe(RecordBuilder<TimelineTrack>& b) {
  b.Field("kind", &TimelineTrack::kind)
      .Field("target", &TimelineTrack::target)
      .Field("keys", &TimelineTrack::keys);
}

float TimelinePlayer::Duration() const {
  if (duration > 0) return duration;
  float last = 0;
  for (const TimelineTrack& track : tracks)
    for (const TimelineKey& key : track.keys) last = std::max(last, key.time);
  return last;
}

void TimelinePlayer::OnStart() {
  if (playOnAwake) Play();
}

void TimelinePlayer::Play() {
  // Keys are authored in order; sorting here keeps a careless file from jumping back and forth.
  for (TimelineTrack& track : tracks)
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const TimelineKey& a, const TimelineKey& b) { return a.time < b.time; });
  run->playing = true;
  run->time = 0;
  Evaluate(0);
}

void TimelinePlayer::OnUpdate() {
  if (!run->playing) return;
  run->time = std::min<double>(run->time + world().time().deltaTime(), Duration());
  Evaluate(run->time);
  // An Active key may have switched this very object off, which stops the clip already.
  if (run->playing && run->time >= Duration()) Stop();
}

void TimelinePlayer::Stop() {
  if (!run->playing) return;
  run->playing = false;
  ReleaseView();
  run->stopped.Invoke(this);
}

void TimelinePlayer::OnDisable() {
  Stop();
}

void TimelinePlayer::ReleaseView() {
  if (Camera* mine = static_cast<Camera*>(run->viewCamera.Get());
      mine && Camera::ViewOverride(world()) == mine)
    Camera::SetViewOverride(world(), nullptr);
  run->viewCamera.Reset();
}

void TimelinePlayer::Evaluate(double t) {
  for (const TimelineTrack& track : tracks) {
    Object* target = track.target.Get();
    if (!target || track.keys.empty()) continue;
    Span span = SpanAt(track.keys, t);
    switch (track.kind) {
      case TimelineTrackKind::Active:
        // Step keys: the last one reached holds; before the first one the scene's flag stands.
        if (t >= track.keys.front().time) target->SetActive(span.from->active);
        break;
      case TimelineTrackKind::Position:
        target->transform().localPosition = Vec3::Lerp(span.from->value, span.to->value, span.fraction);
        break;
      case TimelineTrackKind::Rotation:
        target->transform().localRotation =
            Quat::Slerp(Quat::Euler(span.from->value), Quat::Euler(span.to->value), span.fraction);
        break;
      case TimelineTrackKind::Camera:
        if (Camera* camera = target->GetComponent<Camera>()) {
          camera->fieldOfView =
              math::LerpUnclamped(span.from->fieldOfView, span.to->fieldOfView, span.fraction);
          run->viewCamera = camera;
          Camera::SetViewOverride(world(), camera);
        }
        break;
    }
    // A key may have switched this player's own object off, which stopped the clip.
    if (!run->playing) return;
  }
}

void TimelinePlayer::Register() {
  Registry::Global()
      .Add<TimelinePlayer>("TimelinePlayer")
      .Field("tracks", &TimelinePlayer::tracks)
      .Field("duration", &TimelinePlayer::duration)
      .Field("playOnAwake", &TimelinePlayer::playOnAwake)
      .Op("Play", &TimelinePlayer::Play)
      .Op("Stop", &TimelinePlayer::Stop);
}

}  // namespace eng
