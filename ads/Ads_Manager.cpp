// Ads_Manager: start-up of both ad networks, the memory gate, the rewarded video on the
// mediation network and on the second network, and the mediation revenue report.
// Every SDK completion and event reaches the manager on the main thread (the services post
// them); completions hold the manager by Ref and the events are bound to it, so nothing
// reaches a manager that is gone.
// Depends on: engine core (World, Log, Event), device, input, audio, prefs, services,
// core/Registry; ads/RemoteConfigurationSetting (its adInitializattion switch).
#include "ads/Ads_Manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ads/RemoteConfigurationSetting.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/services/Services.h"

namespace svc = eng::services;

namespace {

// The preference the loading screen's consent panel sets once the player accepts (the game's
// kConsentAd; ads/ may not include game/ headers). Any non-zero value counts as accepted.
constexpr const char* kConsentAdKey = "ConsentAd";

svc::Services& ServicesOf(eng::World& world) {
  return svc::Services::Of(world);
}

// Takes `fallback` when scene data left `value` empty; records the setting's name when both are.
void FillFromSetting(std::string& value, const std::string& fallback, const char* settingName,
                     std::vector<std::string>* missing) {
  if (value.empty()) value = fallback;
  if (value.empty() && missing) missing->push_back(settingName);
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + names[i];
  return out;
}

}  // namespace

void OrbitId::Describe(eng::RecordBuilder<OrbitId>& b) {
  b.Field("ORBIT_APP_ID", &OrbitId::ORBIT_APP_ID)
      .Field("ORBIT_BANNER_AD_ID", &OrbitId::ORBIT_BANNER_AD_ID)
      .Field("ORBIT_INTERTITIAL_AD_ID", &OrbitId::ORBIT_INTERTITIAL_AD_ID)
      .Field("ORBIT_AppOpen_AD_ID", &OrbitId::ORBIT_AppOpen_AD_ID)
      .Field("ORBIT_REWARDED_AD_ID", &OrbitId::ORBIT_REWARDED_AD_ID);
}

// ---- start-up ---------------------------------------------------------------------------------

void Ads_Manager::OnCreate() {
  eng::Device::Of(world()).sleepTimeout = eng::Device::kSleepNever;
  eng::Input& input = eng::Input::Of(world());
  input.SetCursorLocked(false);
  input.SetCursorVisible(true);

  if (instance && instance.Get() != this) {
    world().Destroy(&object());
  } else {
    instance = this;
    world().DontDestroyOnLoad(&object());
    // The run's shared ad state starts fresh with its manager (one process may hold several
    // Worlds one after another, as the tests do).
    rAdStatus = AdLoadingStatus::NotLoaded;
    NotifyReward = {};
    ResolveSettings();
  }

  // The memory gate runs for a duplicate too; it stores the same result again.
  if (eng::Device::Of(world()).SystemMemoryMB() > 1024) {
    eng::Log::Info("QZ >> System Memory is greater than 1024, Showing Ads");
    adsStatus = AdType::Ads;
  } else {
    eng::Log::Info("QZ >> System Memory is less than or equal to 1024, Not Showing Ads");
    adsStatus = AdType::NoAds;
  }
}

void Ads_Manager::ResolveSettings() {
  const svc::ServiceSettings& settings = ServicesOf(world()).settings();
  std::vector<std::string> missing;
  FillFromSetting(run->MediationSdkKey, settings.mediationSdkKey, "mediationSdkKey", &missing);
  FillFromSetting(VelaRewarded, settings.mediationRewardedUnitId, "mediationRewardedUnitId", &missing);
  run->mediationConfigured = missing.empty();
  size_t mediationMissing = missing.size();
  // Without an application id the second network refuses every load, so it is named too.
  FillFromSetting(ORBIT_ID.ORBIT_APP_ID, settings.orbitAppId, "orbitAppId", &missing);
  FillFromSetting(ORBIT_ID.ORBIT_BANNER_AD_ID, settings.orbitBannerUnitId, "orbitBannerUnitId", nullptr);
  FillFromSetting(ORBIT_ID.ORBIT_INTERTITIAL_AD_ID, settings.orbitInterstitialUnitId,
                  "orbitInterstitialUnitId", nullptr);
  FillFromSetting(ORBIT_ID.ORBIT_AppOpen_AD_ID, settings.orbitAppOpenUnitId, "orbitAppOpenUnitId", nullptr);
  size_t beforeRewardedUnit = missing.size();
  FillFromSetting(ORBIT_ID.ORBIT_REWARDED_AD_ID, settings.orbitRewardedUnitId, "orbitRewardedUnitId",
                  &missing);
  run->orbitConfigured = missing.size() == beforeRewardedUnit;
  if (missing.empty()) return;
  bool orbitOff = missing.size() > mediationMissing;
  // Names only: keys and unit ids are account settings and never appear in the log.
  std::string off = !run->mediationConfigured && orbitOff ? "both ad networks stay"
                    : !run->mediationConfigured           ? "the mediation network stays"
                                                          : "the second network stays";
  eng::Log::Warning("Ads_Manager: no " + JoinNames(missing) + " in the service settings; " + off + " off");
}

void Ads_Manager::OnStart() {
  world().DontDestroyOnLoad(&object());
  instance = this;
  InitializeVelaMax();
}

bool Ads_Manager::Reachable() const {
  return eng::Device::Of(world()).InternetReachability() != eng::Reachability::NotReachable;
}

void Ads_Manager::InitializeVelaMax() {
  if (!run->mediationConfigured) return;  // warned about at creation
  svc::MediationNetwork& mediation = ServicesOf(world()).mediation();
  DeclareConsent();
  eng::Log::Info("Initial Vela Max");
  // A second start must not hook the handler again: each hook would run the rewarded
  // hook-up once more.
  if (!run->sdkInitializedHooked) {
    mediation.OnSdkInitializedEvent.Add(this, &Ads_Manager::OnSdkInitialized);
    run->sdkInitializedHooked = true;
  }
  mediation.SetSdkKey(run->MediationSdkKey);
  mediation.InitializeSdk();
}

void Ads_Manager::DeclareConsent() {
  // Consent is what the player gave on the consent panel, not assumed.
  ServicesOf(world()).mediation().SetHasUserConsent(eng::Prefs::Of(world()).GetInt(kConsentAdKey, 0) != 0);
}

void Ads_Manager::OnSdkInitialized(const svc::MediationSdkConfiguration&) {
  eng::Log::Info("InitSuccess");
  if (!Reachable()) return;
  InitializeRewardedAds();
  run->adInitialized = true;
}

void Ads_Manager::LoadAllAds() {
  InitializeOrbit();
}

void Ads_Manager::InitializeOrbit() {
  if (!run->orbitConfigured) return;  // warned about at creation
  eng::Ref<Ads_Manager> self(this);
  ServicesOf(world()).orbit().Initialize([self](const svc::InitializationStatus& status) {
    if (Ads_Manager* manager = self.Get()) manager->OnOrbitInitialized(status);
  });
}

void Ads_Manager::OnOrbitInitialized(const svc::InitializationStatus& status) {
  eng::Log::Info("QZ >> Orbit:Initialized");
  for (const auto& [className, adapter] : status.adapterStatusMap) {
    switch (adapter.initializationState) {
      case svc::AdapterState::NotReady:
        eng::Log::Info("QZ >> Adapter: " + adapter.description + " not ready.Name=" + className);
        break;
      case svc::AdapterState::Ready:
        eng::Log::Info("QZ >> Adapter: " + className + " is initialized.");
        MediationAdapterConsent(className);
        break;
    }
  }
}

void Ads_Manager::MediationAdapterConsent(const std::string& adapterClassName) {
  if (adapterClassName.find("OrbitAds") == std::string::npos) return;
  eng::Log::Info("QZ >> Orbit consent is send");
  run->isOrbitInitialized = true;
  if (isorbitRewarded) LoadOrbitRewarded();
}

void Ads_Manager::OnFocus(bool hasFocus) {
  if (hasFocus) eng::AudioSystem::Of(world()).SetPaused(false);
}

void Ads_Manager::RefreshInternet() {
  if (!Reachable()) return;
  world().time().timeScale = 1;
  if (eng::Object* panel = noInterntPanal.Get()) panel->SetActive(false);
  RemoteConfigurationSetting* remote = remoteSetting.Get();
  if (!remote || !remote->adInitializattion) return;
  if (!run->adInitialized) {
    InitializeVelaMax();
    LoadAllAds();
  }
  LoadAllAds();
}

void Ads_Manager::OnDestroy() {
  if (run->rewardedAd) {
    BindOrbitHandlers(*run->rewardedAd, false);
    run->rewardedAd.reset();
  }
}

// ---- rewarded video: mediation network -------------------------------------------------------

void Ads_Manager::ShowRewardedVideo(RewardUserDelegate onReward) {
  if (isorbitRewarded) {
    ShowOrbitRewarded(std::move(onReward));
    return;
  }
  if (!Reachable()) return;
  eng::Log::Info("Reward Vela Show Call");
  svc::MediationNetwork& mediation = ServicesOf(world()).mediation();
  // Without the rewarded events hooked a shown video could never pay, so it is not shown.
  if (run->mediationConfigured && run->rewardedEventsHooked && mediation.IsRewardedAdReady(VelaRewarded)) {
    eng::Log::Info("Reward Vela Will Display");
    NotifyReward = std::move(onReward);
    DeclareConsent();
    mediation.ShowRewardedAd(VelaRewarded);
    return;
  }
  eng::Log::Info("Reward Vela Not Loaded");
  LoadRewardedVideo();
}

void Ads_Manager::LoadRewardedVideo() {
  if (!run->mediationConfigured || !Reachable()) return;
  eng::Log::Info("Load Reward Vela");
  DeclareConsent();
  ServicesOf(world()).mediation().LoadRewardedAd(VelaRewarded);
}

void Ads_Manager::InitializeRewardedAds() {
  eng::Log::Info("Initial Reward Vela");
  if (!run->rewardedEventsHooked) {
    svc::MediationNetwork& mediation = ServicesOf(world()).mediation();
    mediation.OnRewardedAdLoadedEvent.Add(this, &Ads_Manager::OnRewardedAdLoadedEvent);
    mediation.OnRewardedAdLoadFailedEvent.Add(this, &Ads_Manager::OnRewardedAdFailedEvent);
    mediation.OnRewardedAdDisplayFailedEvent.Add(this, &Ads_Manager::OnRewardedAdFailedToDisplayEvent);
    mediation.OnRewardedAdClickedEvent.Add(this, &Ads_Manager::OnRewardedAdClickedEvent);
    mediation.OnRewardedAdHiddenEvent.Add(this, &Ads_Manager::OnRewardedAdDismissedEvent);
    mediation.OnRewardedAdReceivedRewardEvent.Add(this, &Ads_Manager::OnRewardedAdReceivedRewardEvent);
    mediation.OnRewardedAdRevenuePaidEvent.Add(this, &Ads_Manager::OnAdRevenuePaidEvent);
    run->rewardedEventsHooked = true;
  }
  LoadRewardedVideo();
}

void Ads_Manager::OnRewardedAdLoadedEvent(const std::string&, const svc::MediationAdInfo&) {
  eng::Log::Info("Rewarded ad loaded");
  run->rewardedRetryAttempt = 0;
}

void Ads_Manager::OnRewardedAdFailedEvent(const std::string&, const svc::MediationErrorInfo& errorInfo) {
  ++run->rewardedRetryAttempt;
  double retryDelay = std::pow(2.0, std::min(6, run->rewardedRetryAttempt));
  eng::Log::Info("Rewarded ad failed to load with error code: " + errorInfo.codeName);
  eng::AudioSystem::Of(world()).SetPaused(false);
  Invoke("LoadRewardedVideo", static_cast<float>(retryDelay));
}

void Ads_Manager::OnRewardedAdFailedToDisplayEvent(const std::string&,
                                                   const svc::MediationErrorInfo& errorInfo,
                                                   const svc::MediationAdInfo&) {
  eng::Log::Info("Rewarded ad failed to display with error code: " + errorInfo.codeName);
  LoadRewardedVideo();
}

void Ads_Manager::OnRewardedAdClickedEvent(const std::string&, const svc::MediationAdInfo&) {
  eng::Log::Info("Rewarded ad clicked");
  eng::AudioSystem::Of(world()).SetPaused(false);
}

void Ads_Manager::OnRewardedAdDismissedEvent(const std::string&, const svc::MediationAdInfo&) {
  eng::Log::Info("Rewarded ad dismissed");
  eng::AudioSystem::Of(world()).SetPaused(false);
  LoadRewardedVideo();
}

void Ads_Manager::OnRewardedAdReceivedRewardEvent(const std::string&, const svc::MediationReward&,
                                                  const svc::MediationAdInfo&) {
  eng::Log::Info("Rewarded ad received reward");
  world().time().timeScale = 1;
  // Taken out first: a second reward event for the same show finds nothing to pay, and the
  // grant may itself ask for the next video.
  RewardUserDelegate grant = std::move(NotifyReward);
  NotifyReward = {};
  grant.Invoke();
  eng::AudioSystem::Of(world()).SetPaused(false);
}

void Ads_Manager::OnAdRevenuePaidEvent(const std::string&, const svc::MediationAdInfo& adInfo) {
  // The parameters in this order, as the analytics reports expect them.
  const std::vector<svc::AnalyticsParameter> parameters = {
      {"ad_platform", std::string("Vela")},
      {"ad_source", adInfo.networkName},
      {"ad_unit_name", adInfo.adUnitIdentifier},
      {"ad_format", adInfo.adFormat},
      {"value", adInfo.revenue},
      {"currency", std::string("USD")},
  };
  ServicesOf(world()).analytics().LogEvent("ad_impression", parameters);
  svc::AdRevenueReport report;
  report.networkName = adInfo.networkName;
  report.mediationNetworkType = 3;  // the attribution service's code for this mediation SDK
  report.revenue = adInfo.revenue;
  report.currency = "USD";
  report.extras = {{"ad_unit", adInfo.adUnitIdentifier}, {"ad_type", adInfo.adFormat}};
  ServicesOf(world()).attribution().TrackAdRevenue(report);
}

// ---- rewarded video: second network ----------------------------------------------------------

void Ads_Manager::ShowOrbitRewarded(RewardUserDelegate onReward) {
  // The request's own record: the reward callback pays it once.
  auto request = std::make_shared<RewardUserDelegate>(std::move(onReward));
  if (!run->isOrbitInitialized) return;
  if (adsStatus == AdType::NoAds) return;
  // An ad that can no longer show (already shown, expired) counts as none: showing it would
  // only fail, and the player would never be paid again.
  if (!IsRewardedAdReady()) {
    eng::Log::Info("QZ >> Orbit:Rewarded Not Ready");
    LoadOrbitRewarded();
    return;
  }
  eng::Log::Info("QZ >> Orbit:Rewarded Show");
  run->orbitAdOnScreen = true;
  run->rewardedAd->Show([request](const svc::OrbitReward&) {
    eng::Log::Info("QZ >> Orbit:Reward Given");
    RewardUserDelegate grant = std::move(*request);
    *request = {};
    grant.Invoke();
  });
}

void Ads_Manager::LoadOrbitRewarded() {
  if (!run->isOrbitInitialized) return;
  // A shown ad can no longer show, so it does not count as ready; loading now would destroy
  // the video being watched. Its close asks for the load.
  if (run->orbitAdOnScreen) return;
  if (IsRewardedAdReady()) return;
  if (rAdStatus == AdLoadingStatus::Loading) return;
  if (adsStatus == AdType::NoAds) return;
  eng::Reachability reach = eng::Device::Of(world()).InternetReachability();
  if (reach != eng::Reachability::CarrierData && reach != eng::Reachability::LocalNetwork) return;
  eng::Log::Info("QZ >> Orbit:rad:LoadRequest");
  rAdStatus = AdLoadingStatus::Loading;
  LoadRewardedAd(ORBIT_ID.ORBIT_REWARDED_AD_ID);
}

svc::AdRequest Ads_Manager::CreateAdRequest() {
  return svc::AdRequest{};
}

void Ads_Manager::LoadRewardedAd(const std::string& adUnitId) {
  if (run->rewardedAd) DestroyRewardedlAd();
  eng::Ref<Ads_Manager> self(this);
  ServicesOf(world()).orbit().LoadRewardedAd(
      adUnitId, CreateAdRequest(),
      [self](std::shared_ptr<svc::RewardedAd> ad, const svc::LoadAdError* error) {
        if (Ads_Manager* manager = self.Get())
          manager->OnOrbitRewardedLoaded(std::move(ad), error);
        else if (ad)
          ad->Destroy();
      });
}

void Ads_Manager::OnOrbitRewardedLoaded(std::shared_ptr<svc::RewardedAd> ad, const svc::LoadAdError* error) {
  if (error) {
    rAdStatus = AdLoadingStatus::NoInventory;
    eng::Log::Info("QZ >> Orbit: Rewarded Ad failed to load with error: " + error->message);
    return;
  }
  if (!ad) {
    rAdStatus = AdLoadingStatus::NoInventory;
    eng::Log::Info("QZ >> Orbit: Rewarded Ad failed to load.");
    return;
  }
  eng::Log::Info("QZ >> Orbit: Rewarded Ad loaded.");
  rAdStatus = AdLoadingStatus::Loaded;
  if (run->rewardedAd && run->rewardedAd != ad) DestroyRewardedlAd();
  run->rewardedAd = std::move(ad);
  BindOrbitHandlers(*run->rewardedAd, true);
}

bool Ads_Manager::IsRewardedAdReady() const {
  return run->rewardedAd && run->rewardedAd->CanShowAd();
}

void Ads_Manager::DestroyRewardedlAd() {
  // A destroyed ad raises nothing more, so it can no longer be on screen.
  run->orbitAdOnScreen = false;
  if (!run->rewardedAd) return;
  eng::Log::Info("QZ >> Orbit: Rewarded Ad Destroyed.");
  BindOrbitHandlers(*run->rewardedAd, false);
  run->rewardedAd->Destroy();
  // The ad may be the one raising the event that led here (its close); it is freed at the
  // next frame, once that event has finished.
  world().Post([ad = std::move(run->rewardedAd)] {});
  run->rewardedAd.reset();
}

void Ads_Manager::BindOrbitHandlers(svc::RewardedAd& ad, bool attach) {
  auto bind = [this, attach](auto& event, auto handler) {
    if (attach)
      event.Add(this, handler);
    else
      event.Remove(this, handler);
  };
  bind(ad.OnAdFullScreenContentOpened, &Ads_Manager::OnOrbitAdOpened);
  bind(ad.OnAdFullScreenContentClosed, &Ads_Manager::OnOrbitAdClosed);
  bind(ad.OnAdImpressionRecorded, &Ads_Manager::OnOrbitAdImpression);
  bind(ad.OnAdClicked, &Ads_Manager::OnOrbitAdClicked);
  bind(ad.OnAdFullScreenContentFailed, &Ads_Manager::OnOrbitAdFailedToShow);
  bind(ad.OnAdPaid, &Ads_Manager::OnOrbitAdPaid);
}

void Ads_Manager::OnOrbitAdOpened() {
  rAdStatus = AdLoadingStatus::NotLoaded;
  eng::Log::Info("QZ >> Orbit: Rewarded Ad opening.");
}

void Ads_Manager::OnOrbitAdClosed() {
  run->orbitAdOnScreen = false;
  rAdStatus = AdLoadingStatus::NotLoaded;
  eng::Log::Info("QZ >> Orbit: Rewarded Ad closed.");
  LoadOrbitRewarded();
}

void Ads_Manager::OnOrbitAdImpression() {
  rAdStatus = AdLoadingStatus::NotLoaded;
  eng::Log::Info("QZ >> Orbit: Rewarded Ad recorded an impression.");
}

void Ads_Manager::OnOrbitAdClicked() {
  eng::Log::Info("QZ >> Orbit: Rewarded Ad recorded a click.");
}

void Ads_Manager::OnOrbitAdFailedToShow(const svc::AdError& error) {
  eng::Log::Info("QZ >> Orbit: Rewarded Ad failed to show with error: " + error.message);
  run->orbitAdOnScreen = false;
  // A dead ad kept would be shown and fail again at every request; drop it and load afresh.
  // With it gone nothing is loaded any more.
  DestroyRewardedlAd();
  rAdStatus = AdLoadingStatus::NotLoaded;
  LoadOrbitRewarded();
}

void Ads_Manager::OnOrbitAdPaid(const svc::AdValue& value) {
  // The line deliberately ends after the value, without a closing bracket.
  eng::Log::Info("Rewarded ad received a paid event. (currency: " + value.currencyCode +
                 ", value: " + std::to_string(value.value));
}

// ---- registration ----------------------------------------------------------------------------

void Ads_Manager::Register() {
  // The SDK key and unit ids are settings, not scene data, except where a scene names a unit.
  eng::Registry::Global()
      .Add<Ads_Manager>("Ads_Manager")
      .Field("remoteSetting", &Ads_Manager::remoteSetting)
      .Field("ORBIT_ID", &Ads_Manager::ORBIT_ID)
      .Field("privacyLink", &Ads_Manager::privacyLink)
      .Field("moreGamesLink", &Ads_Manager::moreGamesLink)
      .Field("rateUsLink", &Ads_Manager::rateUsLink)
      .Field("noInterntPanal", &Ads_Manager::noInterntPanal)
      .Field("VelaRewarded", &Ads_Manager::VelaRewarded)
      .Field("isorbitRewarded", &Ads_Manager::isorbitRewarded)
      .Op("InitializeVelaMax", &Ads_Manager::InitializeVelaMax)
      .Op("LoadAllAds", &Ads_Manager::LoadAllAds)
      .Op("RefreshInternet", &Ads_Manager::RefreshInternet)
      .Op("LoadRewardedVideo", &Ads_Manager::LoadRewardedVideo)
      .Op("LoadOrbitRewarded", &Ads_Manager::LoadOrbitRewarded);
}
