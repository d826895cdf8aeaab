// DesktopAds: the stand-in networks, the consent form and the overlay. See DesktopAds.h.
// Depends on: services/DesktopAds, core (World, WorldSystem, Random, OutsideData), device (reachability).
#include "engine/services/DesktopAds.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/OutsideData.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"

namespace eng::services {
namespace {

// Makes the Overlay a system of the World, so its lifetime follows the World's and both networks
// and the consent form reach the same one through Overlay::Of.
class OverlayHolder : public WorldSystem {
 public:
  Overlay overlay;
};

constexpr const char* kVideoTitle = "Rewarded video";
constexpr const char* kVideoMessage =
    "A stand-in for a rewarded video: the reward comes when the countdown ends.";
constexpr const char* kConsentTitle = "Your privacy";
constexpr const char* kConsentMessage =
    "This game and its ad partners may use data from this device to show ads.\n"
    "On desktop the ads are stand-ins and nothing leaves this computer.";
// Reported by both networks and by the consent form when Overlay::Open refuses because another
// overlay is active.
constexpr const char* kBusy = "another full-screen ad or form is showing";
constexpr const char* kOffline = "the device is offline";
constexpr const char* kNoFill = "no ad to show (no fill)";
constexpr const char* kNetworkName = "Desktop";

// Each network rolls its own fill from a stream seeded from the World's seed: repeatable, and
// the game's random sequence does not depend on how many ads were loaded.
Random FillRandom(World& world, uint64_t salt) {
  // The unsigned arithmetic wraps modulo 2^64. The salt keeps the networks' streams apart:
  // mediation passes 1 and Orbit 2, so even with a World seed of 0 they start from 1 and 2 rather
  // than share one sequence.
  return Random(world.Seed() * 0x9E3779B97F4A7C15ull + salt);
}

// Decides one load. With a fill of 0.25 a draw of 0.2 delivers an ad and a draw of 0.3 does not. A
// fill at or beyond 0 or 1 is answered without a draw, so such loads do not advance the stream.
bool Filled(Random& rng, float fill) {
  if (fill >= 1) return true;
  if (fill <= 0) return false;
  return rng.Value() < fill;
}

bool Offline(World& world) {
  return Device::Of(world).InternetReachability() == Reachability::NotReachable;
}

// Looked up at each use instead of being kept by the services. A load therefore reads its latency
// when it is requested, but its fill and account id when it completes.
const ServiceSettings& Settings(World& world) {
  return Services::Of(world).settings();
}

// A video of 0 (or a nonsense length) still plays for one frame and rewards: a close button
// alone would make the reward unreachable.
Overlay::Content Video(World& world) {
  const float seconds = Settings(world).videoSeconds;
  return {kVideoTitle, kVideoMessage, seconds > 0 ? seconds : 1e-3f, {{Overlay::kCloseButton, "Close"}}};
}

// A service's calls still in flight (delayed calls, posted completions) hold a weak token, so a
// service replaced in Services before they run is never called back.
class Deliveries {
 public:
  // The World is held by reference, so it must outlive this object and the service that owns it.
  explicit Deliveries(World& w) : world(w) {}

  // Runs `fn` on the main thread at the start of the next frame.
  void Post(std::function<void()> fn) {
    // The queued closure owns `fn` but only a weak token. `fn` may capture its service's `this`,
    // because it runs only while the token shows that the service still exists.
    world.Post([token = std::weak_ptr<int>(alive), fn = std::move(fn)] {
      if (!token.expired()) fn();
    });
  }
  // Runs `fn` at the start of the first frame after `seconds` of real time.
  void After(float seconds, std::function<void()> fn) {
    // A negative latency counts as 0. The delay runs on real time, so it does not depend on the
    // game's time scale.
    world.DelayedCall(
        seconds > 0 ? seconds : 0,
        [this, token = std::weak_ptr<int>(alive), fn = std::move(fn)]() mutable {
          // The token is tested before Post touches `this`, and Post's own closure tests it again,
          // since the service may go away between the timer firing and the next frame.
          if (!token.expired()) Post(std::move(fn));
        },
        /*realTime=*/true);
  }
  // For callbacks that something else stores, such as the Overlay's end callback. They must test
  // it before they touch the service.
  std::weak_ptr<int> Token() const { return alive; }

 private:
  World& world;
  // The lasting strong reference behind the weak tokens. The number is not read; only the lifetime
  // matters, and the tokens expire when this member is destroyed with its owner.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

// ---------------------------------------------------------------------------------------------
class DesktopMediation : public MediationNetwork {
 public:
  explicit DesktopMediation(World& w) : world(w), deliveries(w), rng(FillRandom(w, 1)) {}

  void SetHasUserConsent(bool consent) override { hasUserConsent = consent; }
  void SetSdkKey(const std::string& key) override { sdkKey = key; }
  void InitializeSdk() override {
    // Posted rather than raised here, so a caller may subscribe after this call in the same frame
    // and still get the event.
    deliveries.Post([this] { OnSdkInitializedEvent.Invoke(MediationSdkConfiguration{}); });
  }

  // Looking up an unknown unit adds it to the map as None, the enum's zero value, so it reads as
  // not ready.
  bool IsRewardedAdReady(const std::string& unitId) override { return units[unitId] == UnitState::Ready; }

  // Takes a unit from None to Loading and starts the delayed completion. Repeated requests do not
  // stack: two calls during one load give one completion event, while a call on a Ready unit
  // announces the loaded ad again without a new fill roll.
  void LoadRewardedAd(const std::string& unitId) override {
    UnitState& state = units[unitId];
    if (state == UnitState::Loading) return;  // the load under way answers this request too
    if (state == UnitState::Ready) {
      deliveries.Post([this, unitId] { OnRewardedAdLoadedEvent.Invoke(unitId, Info(unitId)); });
      return;
    }
    state = UnitState::Loading;
    deliveries.After(Settings(world).mediationLoadLatency, [this, unitId] { CompleteLoad(unitId); });
  }

  // Needs a Ready unit and a free Overlay. Revenue is posted as soon as the video opens, while the
  // reward and hidden events wait for its end, so closing the video early still counts as paid.
  void ShowRewardedAd(const std::string& unitId) override {
    if (units[unitId] != UnitState::Ready) {
      DisplayFailed(unitId, ErrorCode::AdNotReady, "AdNotReady", "no rewarded ad is loaded for this unit");
      return;
    }
    std::weak_ptr<int> token = deliveries.Token();
    const bool opened =
        Overlay::Of(world).Open(Video(world), [this, token, unitId](const Overlay::Ending& end) {
          // The Overlay belongs to the World and can outlast this network, so `this` may be gone
          // by the time the video ends.
          if (token.expired()) return;
          if (end.countdownDone) {
            // The reward is posted before the hidden event, so a game that acts on hidden already
            // knows whether the reward was earned.
            deliveries.Post([this, unitId] {
              OnRewardedAdReceivedRewardEvent.Invoke(unitId, MediationReward{"Reward", 1}, Info(unitId));
            });
          }
          deliveries.Post([this, unitId] { OnRewardedAdHiddenEvent.Invoke(unitId, Info(unitId)); });
        });
    // The unit is still Ready after this failure, so the same ad can be shown once the other
    // overlay has ended.
    if (!opened) {
      DisplayFailed(unitId, ErrorCode::FullScreenBusy, "FullScreenBusy", kBusy);
      return;
    }
    units[unitId] = UnitState::None;  // an ad shows once
    deliveries.Post([this, unitId] { OnRewardedAdRevenuePaidEvent.Invoke(unitId, Info(unitId)); });
  }

 private:
  // A unit's path is None, Loading, then Ready or back to None; showing a Ready ad returns it to
  // None. None comes first so that new map entries start there.
  enum class UnitState { None, Loading, Ready };
  // Unscoped, so the codes convert to the plain int that the error structure and DisplayFailed
  // take.
  enum ErrorCode { NoFill = 1, NoNetwork = 2, InvalidConfiguration = 3, AdNotReady = 4, FullScreenBusy = 5 };

  // Builds the ad details when an event is delivered, so the revenue is the configured value at
  // that moment, not at the request.
  MediationAdInfo Info(const std::string& unitId) const {
    return {unitId, "REWARDED", kNetworkName, Settings(world).mediationRevenue};
  }

  // Runs from Deliveries::After, already on the main thread at the start of a frame, so it raises
  // its events directly. The checks go from configuration to network to fill: a load that fails
  // earlier takes no draw from the random stream.
  void CompleteLoad(const std::string& unitId) {
    // Leaves Loading before any event is raised. A failure handler can then request the unit again
    // at once; were it still Loading, that request would be dropped as a duplicate.
    units[unitId] = UnitState::None;
    MediationErrorInfo error;
    if (sdkKey.empty()) {
      error = {InvalidConfiguration, "InvalidConfiguration",
               "no SDK key set (mediationSdkKey in settings.json)"};
    } else if (unitId.empty()) {
      error = {InvalidConfiguration, "InvalidConfiguration",
               "no rewarded ad unit id given (mediationRewardedUnitId in settings.json)"};
    } else if (Offline(world)) {
      error = {NoNetwork, "NoNetwork", kOffline};
    } else if (!Filled(rng, Settings(world).mediationFill)) {
      error = {NoFill, "NoFill", kNoFill};
    } else {
      // Set before the event, so a handler that shows the ad straight away finds it ready.
      units[unitId] = UnitState::Ready;
      OnRewardedAdLoadedEvent.Invoke(unitId, Info(unitId));
      return;
    }
    OnRewardedAdLoadFailedEvent.Invoke(unitId, error);
  }

  // Answers through the queue, so ShowRewardedAd returns before the game's failure handler runs.
  void DisplayFailed(const std::string& unitId, int code, const char* name, const char* message) {
    MediationErrorInfo error{code, name, message};
    deliveries.Post(
        [this, unitId, error] { OnRewardedAdDisplayFailedEvent.Invoke(unitId, error, Info(unitId)); });
  }

  World& world;
  Deliveries deliveries;
  Random rng;
  bool hasUserConsent = false;  // kept as an SDK would; the stand-in shows the same ads either way
  std::string sdkKey;
  std::map<std::string, UnitState> units;
};

// ---------------------------------------------------------------------------------------------
class DesktopRewardedAd : public RewardedAd, public std::enable_shared_from_this<DesktopRewardedAd> {
 public:
  // Has its own Deliveries rather than the network's, so an ad the game still holds goes on
  // working after its network is replaced. Instances must be owned by a shared_ptr, because Show
  // and Failed call shared_from_this.
  explicit DesktopRewardedAd(World& w) : world(w), deliveries(w) {}

  // Tells only whether this ad can still be used. Show can fail even when this is true, if another
  // overlay is active.
  bool CanShowAd() const override { return !shown && !destroyed; }

  // Opens the video and marks the ad as used. The reward and closed calls come from the Overlay's
  // end callback; opened, impression and paid are posted here.
  void Show(std::function<void(const OrbitReward&)> onReward) override {
    if (destroyed || shown) {
      Failed(destroyed ? "the ad was destroyed" : "the ad was already shown");
      return;
    }
    // The overlay keeps the ad alive until it ends, whoever else lets go of it.
    std::shared_ptr<DesktopRewardedAd> self = shared_from_this();
    const bool opened = Overlay::Of(world).Open(Video(world), [self, onReward](const Overlay::Ending& end) {
      // This closure does not hold the ad itself. The closed event posted right after it does,
      // which keeps the ad and its token alive until both have run.
      if (end.countdownDone && onReward) self->Raise([onReward] { onReward(OrbitReward{"Reward", 1}); });
      self->Raise([self] { self->OnAdFullScreenContentClosed.Invoke(); });
    });
    if (!opened) {
      Failed(kBusy);
      return;
    }
    // Set only after the Overlay opened, so an ad refused because the screen was busy can be shown
    // later.
    shown = true;
    const ServiceSettings& settings = Settings(world);
    // Copied now, so the paid event carries the value configured when the video opened.
    const AdValue value{settings.orbitPaidCurrency, settings.orbitPaidValue};
    Raise([self] { self->OnAdFullScreenContentOpened.Invoke(); });
    Raise([self] { self->OnAdImpressionRecorded.Invoke(); });
    Raise([self, value] { self->OnAdPaid.Invoke(value); });
  }

  void Destroy() override { destroyed = true; }

 private:
  // A destroyed ad tells nothing more, as an SDK's released ad would not.
  void Raise(std::function<void()> fn) {
    // `destroyed` is tested when the call runs, not when it is posted, so Destroy also silences
    // what is already queued, the reward included.
    deliveries.Post([this, fn = std::move(fn)] {
      if (!destroyed) fn();
    });
  }
  void Failed(std::string message) {
    // The posted event holds the ad, so it is delivered even if the caller drops its last
    // reference right after Show.
    std::shared_ptr<DesktopRewardedAd> self = shared_from_this();
    Raise([self, error = AdError{std::move(message)}] { self->OnAdFullScreenContentFailed.Invoke(error); });
  }

  World& world;
  Deliveries deliveries;
  bool shown = false;
  bool destroyed = false;
};

// Unlike mediation it keeps no state per unit: each successful load hands the caller a separate ad
// object, and two loads under way for one unit complete independently.
class DesktopOrbit : public OrbitNetwork {
 public:
  static constexpr const char* kAdapterName = "OrbitAdsMediationAdapter";

  explicit DesktopOrbit(World& w) : world(w), deliveries(w), rng(FillRandom(w, 2)) {}

  void Initialize(std::function<void(const InitializationStatus&)> completion) override {
    if (!completion) return;
    deliveries.Post([completion] {
      InitializationStatus status;
      status.adapterStatusMap.push_back({kAdapterName, {AdapterState::Ready, "Desktop stand-in"}});
      completion(status);
    });
  }

  // Calls the completion once with either an ad or an error, the other being null. Without a
  // completion nobody could receive the ad, so nothing is loaded and no fill is rolled.
  void LoadRewardedAd(
      const std::string& unitId, const AdRequest&,
      std::function<void(std::shared_ptr<RewardedAd>, const LoadAdError*)> completion) override {
    if (!completion) return;
    deliveries.After(Settings(world).orbitLoadLatency, [this, unitId, completion] {
      LoadAdError error;
      if (Settings(world).orbitAppId.empty()) {
        error.message = "no application id set (orbitAppId in settings.json)";
      } else if (unitId.empty()) {
        error.message = "no rewarded ad unit id given (orbitRewardedUnitId in settings.json)";
      } else if (Offline(world)) {
        error.message = kOffline;
      } else if (!Filled(rng, Settings(world).orbitFill)) {
        error.message = kNoFill;
      } else {
        completion(std::make_shared<DesktopRewardedAd>(world), nullptr);
        return;
      }
      // `error` is a local of this closure, so the pointer is valid only during the call; a
      // receiver that needs the message later must copy it.
      completion(nullptr, &error);
    });
  }

 private:
  World& world;
  Deliveries deliveries;
  Random rng;
};

// ---------------------------------------------------------------------------------------------
// The remembered answer: <dataDir>/consent.json, {"obtained": true}. Empty dir: nothing kept.
class ConsentRecord {
 public:
  explicit ConsentRecord(std::filesystem::path dataDir)
      : file(dataDir.empty() ? std::filesystem::path() : dataDir / "consent.json") {}

  // The record is a few bytes; anything else in its place (a FIFO, /dev/zero, a huge or deeply
  // nested file) is a damaged record, refused without blocking.
  static constexpr size_t kMaxRecordBytes = 4096;

  // A missing record is the normal first run and returns false silently. {"obtained": false} is
  // also valid and gives no warning. A read failure, broken JSON or a missing or non-boolean field
  // is logged and counts as no consent, so the form asks again.
  bool Obtained() const {
    if (file.empty()) return false;
    std::string text, error;
    switch (ReadRegularFile(file, kMaxRecordBytes, text, error)) {
      case ReadStatus::Missing: return false;
      case ReadStatus::Failed: break;
      case ReadStatus::Ok: {
        std::optional<nlohmann::json> j = ParseJson(text, JsonLimits{}, error);
        if (j && j->is_object() && j->contains("obtained") && (*j)["obtained"].is_boolean())
          return (*j)["obtained"].get<bool>();
        // JSON that parses but has the wrong shape, such as [] or {"obtained": 1}, leaves no
        // parser error, so the warning gets its reason here.
        if (error.empty()) error = "not a consent record";
        break;
      }
    }
    Log::Warning(file.string() + ": " + error + "; the consent form will ask again");
    return false;
  }
  void Store() const {
    if (file.empty()) return;
    std::error_code ec;
    // Opening a FIFO to write would wait for a reader.
    if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
      Log::Warning(file.string() + ": not a regular file; the consent answer could not be kept");
      return;
    }
    std::ofstream out(file, std::ios::trunc);
    out << "{\"obtained\": true}\n";
    if (!out) Log::Warning(file.string() + ": the consent answer could not be kept; the form will ask again");
  }
  void Forget() const {
    if (file.empty()) return;
    std::error_code ec;
    // `remove` returns true only when it deleted something, so nothing is logged when there was no
    // record. Passing `ec` makes it report failures without throwing.
    if (std::filesystem::remove(file, ec))
      Log::Info("consent: the stored answer was forgotten (consentReset)");
  }

 private:
  std::filesystem::path file;
};

class DesktopConsentForm : public ConsentForm {
 public:
  // Holds the status weakly and the record strongly: a form that outlives its service can still
  // store the answer but does not keep the service's status alive.
  DesktopConsentForm(World& w, std::weak_ptr<ConsentStatus> s, std::shared_ptr<const ConsentRecord> r)
      : world(w), status(std::move(s)), record(std::move(r)), deliveries(w) {}

  void Show(std::function<void(const FormError*)> completion) override {
    Overlay::Content form{kConsentTitle, kConsentMessage, 0, {{Overlay::kAcceptButton, "Accept"}}};
    // Local copies for the end callback, which may run after the game has let go of the form and
    // so cannot read the members.
    std::weak_ptr<ConsentStatus> weakStatus = status;
    std::shared_ptr<const ConsentRecord> keep = record;
    std::weak_ptr<int> token = deliveries.Token();
    const bool opened = Overlay::Of(world).Open(
        std::move(form), [this, token, weakStatus, keep, completion](const Overlay::Ending&) {
          // Accept is the form's only way out.
          if (auto s = weakStatus.lock()) *s = ConsentStatus::Obtained;
          // Done before the token test: the player's answer is kept even if the form object is
          // gone. Only the completion call depends on the form still existing.
          keep->Store();
          if (token.expired() || !completion) return;
          deliveries.Post([completion] { completion(nullptr); });
        });
    if (!opened && completion) {
      deliveries.Post([completion] {
        FormError error{kFormBusy, kBusy};
        completion(&error);
      });
    }
  }

  static constexpr int kFormBusy = 2;

 private:
  World& world;
  std::weak_ptr<ConsentStatus> status;
  std::shared_ptr<const ConsentRecord> record;
  Deliveries deliveries;
};

// Holds the status that its forms update. The game's order is RequestConsentInfoUpdate,
// LoadConsentForm, then Show; before the first update the status is Unknown and no form is
// available.
class DesktopConsent : public ConsentSdk {
 public:
  DesktopConsent(World& w, const std::filesystem::path& dataDir)
      : world(w), deliveries(w), record(std::make_shared<ConsentRecord>(dataDir)) {
    // Runs at construction, before any update can read the record, so the settings must already be
    // in Services by then.
    if (Settings(world).consentReset) record->Forget();
  }

  void RequestConsentInfoUpdate(const ConsentRequestParameters&,
                                std::function<void(const FormError*)> completion) override {
    // With the form switched off the status becomes NotRequired, whatever it was. Otherwise an
    // Obtained status stands without reading the file, which keeps an answer for the run even with
    // no data directory; any other status is decided by the record.
    const bool asked = Settings(world).consentShowForm;
    if (!asked)
      *status = ConsentStatus::NotRequired;
    else if (*status != ConsentStatus::Obtained)
      *status = record->Obtained() ? ConsentStatus::Obtained : ConsentStatus::Required;
    formAvailable = asked;
    if (completion) deliveries.Post([completion] { completion(nullptr); });
  }

  bool IsConsentFormAvailable() const override { return formAvailable; }
  ConsentStatus GetConsentStatus() const override { return *status; }

  void LoadConsentForm(
      std::function<void(std::shared_ptr<ConsentForm>, const FormError*)> completion) override {
    if (!completion) return;
    if (!formAvailable) {
      deliveries.Post([completion] {
        FormError error{kNoForm, "no consent form is available"};
        completion(nullptr, &error);
      });
      return;
    }
    auto form = std::make_shared<DesktopConsentForm>(world, status, record);
    // The queued closure owns the form until it is handed over; after that the receiver must hold
    // it, or its busy error and completion calls are dropped with its token.
    deliveries.Post([completion, form] { completion(form, nullptr); });
  }

 private:
  static constexpr int kNoForm = 1;

  World& world;
  Deliveries deliveries;
  std::shared_ptr<const ConsentRecord> record;
  // Shared so that forms can write to it through weak pointers; accepting one changes what
  // GetConsentStatus returns at once.
  std::shared_ptr<ConsentStatus> status = std::make_shared<ConsentStatus>(ConsentStatus::Unknown);
  bool formAvailable = false;
};

}  // namespace

// ---- Overlay ----------------------------------------------------------------------------------

Overlay& Overlay::Of(World& world) {
  // The holder is created at the first request, so no set-up call is needed before the Overlay is
  // used.
  OverlayHolder* holder = world.GetSystem<OverlayHolder>();
  if (!holder) holder = world.AddSystem<OverlayHolder>();
  return holder->overlay;
}

bool Overlay::Open(Content newContent, std::function<void(const Ending&)> onEnd) {
  if (active) return false;
  active = true;
  content = std::move(newContent);
  secondsLeft = content.countdownSeconds;
  endCallback = std::move(onEnd);
  return true;
}

// Ignored for overlays without a countdown, such as the consent form, which only a button ends.
// Writing the test as !(realSeconds > 0) also rejects NaN. The 0.001 s minimum video has about
// -0.015 s left after a 0.016 s frame, so it ends on that frame.
void Overlay::Advance(float realSeconds) {
  if (!active || content.countdownSeconds <= 0 || !(realSeconds > 0)) return;
  secondsLeft -= realSeconds;
  // Frame times are rounded floats: a countdown a hair from zero is done.
  if (secondsLeft <= 1e-4f) End({true, ""});
}

bool Overlay::Press(std::string_view buttonName) {
  if (!active) return false;
  for (const Button& b : content.buttons)
    if (b.name == buttonName) {
      // The name is copied into the Ending because the callback may open another overlay and
      // replace `content`. For the same reason the loop must return here without touching `b`
      // again.
      End({false, b.name});
      return true;
    }
  return false;
}

void Overlay::End(Ending ending) {
  // The callback is moved out and the state reset before it is called. If it opens another
  // overlay, Open finds this one inactive, and the new overlay's end callback is not wiped by the
  // clean-up.
  std::function<void(const Ending&)> callback = std::move(endCallback);
  active = false;
  secondsLeft = 0;
  endCallback = nullptr;
  if (callback) callback(ending);
}

std::unique_ptr<MediationNetwork> MakeDesktopMediation(World& world) {
  return std::make_unique<DesktopMediation>(world);
}
std::unique_ptr<OrbitNetwork> MakeDesktopOrbit(World& world) {
  return std::make_unique<DesktopOrbit>(world);
}
std::unique_ptr<ConsentSdk> MakeDesktopConsent(World& world, const std::filesystem::path& dataDir) {
  return std::make_unique<DesktopConsent>(world, dataDir);
}

}  // namespace eng::services
