// The scriptable ad fakes and the harness that installs them. Every completion and event is
// posted to the World's queue; the posted call holds what it needs by value (an ad by shared
// pointer), so it stays safe when the game drops the object meanwhile.
// Depends on: tests/support/FakeAds.h, engine device, GoogleTest (harness misuse).
#include "tests/support/FakeAds.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/device/Device.h"
#include "tests/support/TestWorld.h"

namespace test {

using namespace eng::services;

// ---- CallLog ----

void CallLog::Record(eng::World& world, std::string name, std::string arg) {
  // The stamp is the World's clock at the moment of the call, so entries can be compared with
  // times a test reads while it steps the same World.
  calls.push_back({std::move(name), std::move(arg), world.time().time()});
}

// Matches the name exactly and ignores the argument, so loads of two different units both add to
// one count.
int CallLog::Count(std::string_view name) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
}

std::vector<CallLog::Call> CallLog::Of(std::string_view name) const {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.name == name) out.push_back(c);
  return out;
}

// ---- FakeMediation ----

void FakeMediation::SetHasUserConsent(bool value) {
  calls.Record(world, "SetHasUserConsent", value ? "true" : "false");
  consent = value;
}

void FakeMediation::SetSdkKey(const std::string& key) {
  calls.Record(world, "SetSdkKey", key);
  sdkKey = key;
}

// Only logs the request. No event follows until CompleteInitialization is called, and
// ReadyMediation looks for this exact name in the log.
void FakeMediation::InitializeSdk() {
  calls.Record(world, "InitializeSdk");
}

// The query itself is logged, so a caller that polls each frame adds an entry per frame.
bool FakeMediation::IsRewardedAdReady(const std::string& unitId) {
  calls.Record(world, "IsRewardedAdReady", unitId);
  return readyUnits.count(unitId) > 0;
}

// Requests queue in call order and are not merged: two requests for one unit need two CompleteLoad
// or FailLoad calls to drain.
void FakeMediation::LoadRewardedAd(const std::string& unitId) {
  calls.Record(world, "LoadRewardedAd", unitId);
  pendingLoads.push_back(unitId);
}

// A show for a unit that is not ready is logged and then ignored: no event is posted and
// showingUnit keeps its value.
void FakeMediation::ShowRewardedAd(const std::string& unitId) {
  calls.Record(world, "ShowRewardedAd", unitId);
  // Only a ready ad shows; the ad is spent by the show.
  if (readyUnits.erase(unitId) > 0) showingUnit = unitId;
}

MediationAdInfo FakeMediation::InfoFor(const std::string& unitId) const {
  // Starts from the shared adInfo and replaces only the unit id, so fields a test sets there reach
  // each later event. Callers take this copy before posting, so a change to adInfo afterwards does
  // not alter a queued event.
  MediationAdInfo info = adInfo;
  info.adUnitIdentifier = unitId;
  return info;
}

void FakeMediation::CompleteInitialization() {
  // Set at once, while the event waits in the queue. ReadyMediation reads this flag to avoid
  // reporting initialization twice.
  initializationReported = true;
  world.Post([this] { OnSdkInitializedEvent.Invoke(MediationSdkConfiguration{}); });
}

bool FakeMediation::CompleteLoad() {
  if (pendingLoads.empty()) return false;
  std::string unit = pendingLoads.front();
  pendingLoads.pop_front();
  // The unit becomes ready before the event is posted, so a loaded handler that asks
  // IsRewardedAdReady already gets true.
  readyUnits.insert(unit);
  MediationAdInfo info = InfoFor(unit);
  world.Post([this, unit, info] { OnRewardedAdLoadedEvent.Invoke(unit, info); });
  return true;
}

// Drops the oldest request without making its unit ready; another attempt needs a new
// LoadRewardedAd call.
bool FakeMediation::FailLoad(const std::string& codeName) {
  if (pendingLoads.empty()) return false;
  std::string unit = pendingLoads.front();
  pendingLoads.pop_front();
  MediationErrorInfo error{204, codeName, "no ad to show"};
  world.Post([this, unit, error] { OnRewardedAdLoadFailedEvent.Invoke(unit, error); });
  return true;
}

// Ends the show immediately, so a Click, Reward or Hide after it returns false. ShowRewardedAd
// already removed the unit from the ready set, so it has to be loaded again.
bool FakeMediation::FailDisplay(const std::string& codeName) {
  if (!showingUnit) return false;
  std::string unit = *showingUnit;
  showingUnit.reset();
  MediationErrorInfo error{-1, codeName, "the ad could not be displayed"};
  MediationAdInfo info = InfoFor(unit);
  world.Post([this, unit, error, info] { OnRewardedAdDisplayFailedEvent.Invoke(unit, error, info); });
  return true;
}

bool FakeMediation::Click() {
  if (!showingUnit) return false;
  std::string unit = *showingUnit;
  MediationAdInfo info = InfoFor(unit);
  world.Post([this, unit, info] { OnRewardedAdClickedEvent.Invoke(unit, info); });
  return true;
}

// Leaves the ad showing, so the reward can be followed by Hide. The reverse order fails: after
// Hide there is no showing unit and this returns false. Calling it twice posts two reward events.
bool FakeMediation::Reward(MediationReward reward) {
  if (!showingUnit) return false;
  std::string unit = *showingUnit;
  MediationAdInfo info = InfoFor(unit);
  world.Post([this, unit, reward, info] { OnRewardedAdReceivedRewardEvent.Invoke(unit, reward, info); });
  return true;
}

bool FakeMediation::Hide() {
  if (!showingUnit) return false;
  // The id is copied out before the reset, because the event still needs it once showingUnit is
  // empty.
  std::string unit = *showingUnit;
  showingUnit.reset();
  MediationAdInfo info = InfoFor(unit);
  world.Post([this, unit, info] { OnRewardedAdHiddenEvent.Invoke(unit, info); });
  return true;
}

// Needs no showing ad, and passes the info on as given: its unit id is not rewritten to match
// unitId.
void FakeMediation::PayRevenue(const std::string& unitId, const MediationAdInfo& info) {
  world.Post([this, unitId, info] { OnRewardedAdRevenuePaidEvent.Invoke(unitId, info); });
}

// ---- FakeRewardedAd ----

void FakeRewardedAd::Show(std::function<void(const OrbitReward&)> onReward) {
  // Counts refused attempts as well as successful ones.
  ++showCount;
  if (!CanShowAd()) {
    // The shared pointer in the posted call keeps this ad alive until the event has run.
    // shared_from_this requires that a shared_ptr already owns the ad, which
    // FakeOrbit::CompleteLoad ensures.
    std::shared_ptr<FakeRewardedAd> self = shared_from_this();
    world.Post([self] { self->OnAdFullScreenContentFailed.Invoke(AdError{"The ad can not be shown."}); });
    return;
  }
  // Spends the ad: nothing in this file sets canShow again, so a further show needs a newly loaded
  // ad.
  canShow = false;
  showing = true;
  rewardCallback = std::move(onReward);
}

// Leaves rewardCallback in place, but Reward also checks showing and so returns false from here
// on. Events already queued still run.
void FakeRewardedAd::Destroy() {
  destroyed = true;
  showing = false;
}

// Show does not post this event by itself; a test that needs the opened event calls Open, which
// does not check that the ad is showing.
void FakeRewardedAd::Open() {
  std::shared_ptr<FakeRewardedAd> self = shared_from_this();
  world.Post([self] { self->OnAdFullScreenContentOpened.Invoke(); });
}

void FakeRewardedAd::RecordImpression() {
  std::shared_ptr<FakeRewardedAd> self = shared_from_this();
  world.Post([self] { self->OnAdImpressionRecorded.Invoke(); });
}

void FakeRewardedAd::Click() {
  std::shared_ptr<FakeRewardedAd> self = shared_from_this();
  world.Post([self] { self->OnAdClicked.Invoke(); });
}

bool FakeRewardedAd::Reward(OrbitReward reward) {
  if (!showing || !rewardCallback) return false;
  // Copied rather than moved, so the ad can reward again, and a Close right after this call, which
  // clears rewardCallback, does not affect the queued reward.
  auto callback = rewardCallback;
  world.Post([callback, reward] { callback(reward); });
  return true;
}

bool FakeRewardedAd::Close() {
  if (!showing) return false;
  showing = false;
  rewardCallback = nullptr;
  std::shared_ptr<FakeRewardedAd> self = shared_from_this();
  world.Post([self] { self->OnAdFullScreenContentClosed.Invoke(); });
  return true;
}

// Unlike Close, this posts its event even when the ad is not showing.
void FakeRewardedAd::FailShow(const std::string& message) {
  showing = false;
  rewardCallback = nullptr;
  std::shared_ptr<FakeRewardedAd> self = shared_from_this();
  world.Post([self, message] { self->OnAdFullScreenContentFailed.Invoke(AdError{message}); });
}

void FakeRewardedAd::Pay(AdValue value) {
  std::shared_ptr<FakeRewardedAd> self = shared_from_this();
  world.Post([self, value] { self->OnAdPaid.Invoke(value); });
}

// ---- FakeOrbit ----

void FakeOrbit::Initialize(std::function<void(const InitializationStatus&)> completion) {
  calls.Record(world, "Initialize");
  pendingInits.push_back(std::move(completion));
}

void FakeOrbit::LoadRewardedAd(
    const std::string& unitId, const AdRequest&,
    std::function<void(std::shared_ptr<RewardedAd>, const LoadAdError*)> completion) {
  calls.Record(world, "LoadRewardedAd", unitId);
  pendingLoads.push_back({unitId, std::move(completion)});
}

InitializationStatus FakeOrbit::ReadyStatus() {
  InitializationStatus status;
  status.adapterStatusMap.push_back({"OrbitAds", {AdapterState::Ready, "Ready"}});
  return status;
}

int FakeOrbit::CompleteInitialization(const InitializationStatus& status) {
  // The list is moved out and then cleared, since a moved-from container has no guaranteed
  // content. With three waiting callers, three completions are posted, 3 is returned and the next
  // call returns 0.
  auto inits = std::move(pendingInits);
  pendingInits.clear();
  for (auto& completion : inits) world.Post([completion, status] { completion(status); });
  return static_cast<int>(inits.size());
}

// Shared by the three load outcomes below, so each of them settles the oldest request and removes
// it exactly once.
std::optional<FakeOrbit::PendingLoad> FakeOrbit::TakeLoad() {
  if (pendingLoads.empty()) return std::nullopt;
  PendingLoad load = std::move(pendingLoads.front());
  pendingLoads.pop_front();
  return load;
}

std::shared_ptr<FakeRewardedAd> FakeOrbit::CompleteLoad() {
  auto load = TakeLoad();
  if (!load) return nullptr;
  auto ad = std::make_shared<FakeRewardedAd>(world, load->unitId);
  // This list keeps the ad alive after the game lets go of it, and it is what Showing searches.
  // The test gets the ad now; the game gets it when the queue runs.
  ads.push_back(ad);
  auto completion = std::move(load->completion);
  world.Post([completion, ad] { completion(ad, nullptr); });
  return ad;
}

bool FakeOrbit::FailLoad(const std::string& message) {
  auto load = TakeLoad();
  if (!load) return false;
  auto completion = std::move(load->completion);
  world.Post([completion, message] {
    // Built inside the posted call, so the pointer is valid only while the completion runs.
    LoadAdError error{message};
    completion(nullptr, &error);
  });
  return true;
}

// The third outcome: neither an ad nor an error, for callers that must not take a missing error as
// proof of an ad.
bool FakeOrbit::CompleteLoadEmpty() {
  auto load = TakeLoad();
  if (!load) return false;
  auto completion = std::move(load->completion);
  world.Post([completion] { completion(nullptr, nullptr); });
  return true;
}

std::shared_ptr<FakeRewardedAd> FakeOrbit::Showing() const {
  for (const auto& ad : ads)
    if (ad->showing) return ad;
  return nullptr;
}

// ---- FakeConsentForm / FakeConsent ----

void FakeConsentForm::Show(std::function<void(const FormError*)> completion) {
  ++showCount;
  showing = true;
  // A second Show before Dismiss or FailShow replaces the stored completion, and the first one is
  // then never called.
  pending = std::move(completion);
}

// A null error tells the caller that the form closed normally. Once dismissed, a second call
// returns false until the form is shown again.
bool FakeConsentForm::Dismiss() {
  if (!showing) return false;
  showing = false;
  auto completion = std::move(pending);
  pending = nullptr;
  world.Post([completion] { completion(nullptr); });
  return true;
}

bool FakeConsentForm::FailShow(FormError error) {
  if (!showing) return false;
  showing = false;
  auto completion = std::move(pending);
  pending = nullptr;
  // The address is that of the copy held by the posted call, so the completion must not keep the
  // pointer.
  world.Post([completion, error] { completion(&error); });
  return true;
}

void FakeConsent::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                           std::function<void(const FormError*)> completion) {
  calls.Record(world, "RequestConsentInfoUpdate");
  // Keeps the parameters of each request, so a test can check what was asked.
  requests.push_back(parameters);
  pendingUpdates.push_back(std::move(completion));
}

void FakeConsent::LoadConsentForm(
    std::function<void(std::shared_ptr<ConsentForm>, const FormError*)> completion) {
  calls.Record(world, "LoadConsentForm");
  pendingLoads.push_back(std::move(completion));
}

bool FakeConsent::CompleteUpdate() {
  if (pendingUpdates.empty()) return false;
  auto completion = std::move(pendingUpdates.front());
  pendingUpdates.pop_front();
  world.Post([completion] { completion(nullptr); });
  return true;
}

bool FakeConsent::FailUpdate(FormError error) {
  if (pendingUpdates.empty()) return false;
  auto completion = std::move(pendingUpdates.front());
  pendingUpdates.pop_front();
  world.Post([completion, error] { completion(&error); });
  return true;
}

// Returns the form at once so the test can drive it, while the game's completion receives the same
// object later from the queue.
std::shared_ptr<FakeConsentForm> FakeConsent::CompleteFormLoad() {
  if (pendingLoads.empty()) return nullptr;
  auto completion = std::move(pendingLoads.front());
  pendingLoads.pop_front();
  auto form = std::make_shared<FakeConsentForm>(world);
  forms.push_back(form);
  world.Post([completion, form] { completion(form, nullptr); });
  return form;
}

bool FakeConsent::FailFormLoad(FormError error) {
  if (pendingLoads.empty()) return false;
  auto completion = std::move(pendingLoads.front());
  pendingLoads.pop_front();
  world.Post([completion, error] { completion(nullptr, &error); });
  return true;
}

// ---- AdsHarness ----

namespace {

template <typename Fake, typename Interface, typename... Args>
Fake& InstallFake(eng::World& world, Args&... args) {
  auto fake = std::make_unique<Fake>(args...);
  // The reference is taken before ownership passes to Services. Moving the unique_ptr does not
  // move the object, so the reference holds for as long as the service stays installed.
  Fake& ref = *fake;
  Services::Of(world).Install(std::unique_ptr<Interface>(std::move(fake)));
  return ref;
}

eng::World& Prepared(eng::World& world) {
  eng::Device& device = eng::Device::Of(world);
  device.SetInternetReachability(eng::Reachability::LocalNetwork);
  device.SetSystemMemoryMB(2048);
  // Works on a copy of the current settings and writes it back, so fields other than these four
  // keep their values.
  ServiceSettings settings = Services::Of(world).settings();
  settings.mediationSdkKey = AdsHarness::kSdkKey;
  settings.mediationRewardedUnitId = AdsHarness::kRewardedUnit;
  settings.orbitRewardedUnitId = AdsHarness::kOrbitRewardedUnit;
  settings.orbitAppId = AdsHarness::kOrbitAppId;
  Services::Of(world).SetSettings(settings);
  return world;
}

}  // namespace

// Prepared returns its argument so that the device and settings changes can run inside mediation's
// initializer, before that fake is installed. Members initialize in declaration order, not in the
// order of this list.
AdsHarness::AdsHarness(eng::World& inWorld)
    : mediation(InstallFake<FakeMediation, MediationNetwork>(Prepared(inWorld), inWorld)),
      orbit(InstallFake<FakeOrbit, OrbitNetwork>(inWorld, inWorld)),
      consent(InstallFake<FakeConsent, ConsentSdk>(inWorld, inWorld)),
      analytics(InstallFake<FakeAnalytics, Analytics>(inWorld)),
      attribution(InstallFake<FakeAttribution, Attribution>(inWorld)),
      world(inWorld) {}

// Can be called at any stage, because finished steps are skipped. A missing request is reported as
// a non-fatal test failure, so the calling test carries on after the return.
void AdsHarness::ReadyMediation() {
  // The manager starts the SDK on its first frame.
  for (int i = 0; i < 10 && mediation.calls.Count("InitializeSdk") == 0; ++i) world.Step(kFrame);
  if (mediation.calls.Count("InitializeSdk") == 0) {
    ADD_FAILURE() << "ReadyMediation: the mediation SDK was never initialised (no ad manager?)";
    return;
  }
  if (!mediation.initializationReported) {
    mediation.CompleteInitialization();
    // Delivers the initialized event, giving the game the chance to request the load that
    // CompleteLoad needs below.
    world.Step(kFrame);
  }
  // An ad is already waiting, so no further load is completed.
  if (!mediation.readyUnits.empty()) return;
  if (!mediation.CompleteLoad()) {
    ADD_FAILURE() << "ReadyMediation: no rewarded load was requested (offline?)";
    return;
  }
  world.Step(kFrame);
}

// Mediation is tried first, and an Orbit ad is used only when no mediation unit is showing. The
// reward is posted before the close, and the single step then lets the game handle both.
bool AdsHarness::EarnReward() {
  if (mediation.showingUnit) {
    mediation.Reward();
    mediation.Hide();
  } else if (auto ad = orbit.Showing()) {
    ad->Reward();
    ad->Close();
  } else {
    // Nothing is showing, so the World is not stepped and its time stays put.
    return false;
  }
  world.Step(kFrame);
  return true;
}

}  // namespace test
