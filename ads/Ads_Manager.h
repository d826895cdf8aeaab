// Ads_Manager: the game's advertising component, a persistent singleton reached through its
// static `instance`. At creation it keeps the screen awake, frees the cursor and runs the
// memory gate; on its first frame it starts the mediation network; LoadAllAds (called by the
// remote configuration) starts the second network. Game components ask it for a rewarded
// video with ShowRewardedVideo and hand it a RewardUserDelegate bound to their own grant; the
// delegate runs once, on the main thread, only when a reward is earned, and is skipped if the
// component it belongs to is gone. Also carries the three menu links.
// Depends on: engine core, device, services, core/Registry; ads/OrbitId.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ads/OrbitId.h"
#include "engine/core/Object.h"
#include "engine/core/RunState.h"

namespace eng::services {
class RewardedAd;
struct AdRequest;
struct AdError;
struct AdValue;
struct InitializationStatus;
struct LoadAdError;
struct MediationAdInfo;
struct MediationErrorInfo;
struct MediationReward;
struct MediationSdkConfiguration;
}  // namespace eng::services

class RemoteConfigurationSetting;

class Ads_Manager : public eng::Component {
 public:
  // A grant with no arguments and no result, bound to the component that pays it out.
  class RewardUserDelegate {
   public:
    RewardUserDelegate() = default;
    RewardUserDelegate(eng::Component* owner, std::function<void()> grant)
        : ownerRef(owner), grantFn(std::move(grant)) {}
    template <typename T>
    RewardUserDelegate(T* owner, void (T::*method)())
        : RewardUserDelegate(owner, [owner, method] { (owner->*method)(); }) {}

    // Set and its owner still exists.
    explicit operator bool() const { return grantFn && ownerRef; }
    // Runs the grant unless it is empty or its owner is gone; true when it ran.
    bool Invoke() const {
      if (!*this) return false;
      grantFn();
      return true;
    }

   private:
    eng::Ref<eng::Component> ownerRef;
    std::function<void()> grantFn;
  };

  enum class AdType { NoAds = 0, Ads = 1 };
  enum class AdLoadingStatus { NotLoaded = 0, Loading = 1, Loaded = 2, NoInventory = 3 };

  // ---- start-up and consent ----
  eng::Ref<RemoteConfigurationSetting> remoteSetting;
  // The first manager; a later one removes its own object at creation.
  static inline eng::Ref<Ads_Manager> instance;
  // The memory gate, decided at creation: NoAds blocks the second network.
  static inline AdType adsStatus = AdType::NoAds;
  OrbitId ORBIT_ID;
  std::string privacyLink;
  std::string moreGamesLink;
  std::string rateUsLink;
  eng::Ref<eng::Object> noInterntPanal;

  // ---- rewarded video ----
  // The mediation network's rewarded unit; from the service settings unless scene data sets it.
  std::string VelaRewarded;
  static inline AdLoadingStatus rAdStatus = AdLoadingStatus::NotLoaded;
  // True: rewarded videos come from the second network. Nothing sets it back to false.
  bool isorbitRewarded = false;

  // Requests one rewarded video; `onReward` runs if, and only if, the reward is earned.
  void ShowRewardedVideo(RewardUserDelegate onReward);

  void InitializeVelaMax();
  void LoadAllAds();
  void RefreshInternet();
  void LoadRewardedVideo();
  void LoadOrbitRewarded();
  void ShowOrbitRewarded(RewardUserDelegate onReward);
  void LoadRewardedAd(const std::string& adUnitId);
  bool IsRewardedAdReady() const;
  void DestroyRewardedlAd();

  void OnCreate() override;
  void OnStart() override;
  void OnFocus(bool hasFocus) override;
  void OnDestroy() override;

  static void Register();

 private:
  void InitializeOrbit();
  void MediationAdapterConsent(const std::string& adapterClassName);
  void InitializeRewardedAds();
  eng::services::AdRequest CreateAdRequest();

  // Takes the account keys and unit ids that scene data left empty from the service
  // settings; a network without its key or unit stays off.
  void ResolveSettings();
  bool Reachable() const;
  // Tells the mediation SDK the player's stored consent answer; declared again before each
  // rewarded load and show, so an answer given during the run reaches the network.
  void DeclareConsent();
  void OnSdkInitialized(const eng::services::MediationSdkConfiguration& configuration);
  void OnOrbitInitialized(const eng::services::InitializationStatus& status);
  void OnOrbitRewardedLoaded(std::shared_ptr<eng::services::RewardedAd> ad,
                             const eng::services::LoadAdError* error);
  // Attaches (or detaches) the six handlers of the held ad.
  void BindOrbitHandlers(eng::services::RewardedAd& ad, bool attach);

  // Mediation rewarded events.
  void OnRewardedAdLoadedEvent(const std::string& adUnitId, const eng::services::MediationAdInfo& adInfo);
  void OnRewardedAdFailedEvent(const std::string& adUnitId,
                               const eng::services::MediationErrorInfo& errorInfo);
  void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId,
                                        const eng::services::MediationErrorInfo& errorInfo,
                                        const eng::services::MediationAdInfo& adInfo);
  void OnRewardedAdClickedEvent(const std::string& adUnitId, const eng::services::MediationAdInfo& adInfo);
  void OnRewardedAdDismissedEvent(const std::string& adUnitId, const eng::services::MediationAdInfo& adInfo);
  void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId,
                                       const eng::services::MediationReward& reward,
                                       const eng::services::MediationAdInfo& adInfo);
  void OnAdRevenuePaidEvent(const std::string& adUnitId, const eng::services::MediationAdInfo& adInfo);

  // Events of the held second-network ad.
  void OnOrbitAdOpened();
  void OnOrbitAdClosed();
  void OnOrbitAdImpression();
  void OnOrbitAdClicked();
  void OnOrbitAdFailedToShow(const eng::services::AdError& error);
  void OnOrbitAdPaid(const eng::services::AdValue& value);

  // The delegate of the last mediation show. A grant takes it out before running it, so one
  // earned reward runs one grant.
  static inline RewardUserDelegate NotifyReward;

  struct Runtime {
    // From the service settings at creation; empty leaves the mediation network off.
    std::string MediationSdkKey;
    int rewardedRetryAttempt = 0;
    bool isOrbitInitialized = false;
    bool adInitialized = false;
    std::shared_ptr<eng::services::RewardedAd> rewardedAd;
    // The held second-network ad is on screen (from its show until its closed or failed event):
    // a load then would destroy it and lose its reward and close.
    bool orbitAdOnScreen = false;
    // Each SDK event is subscribed once per manager, however often the SDK is started.
    bool sdkInitializedHooked = false;
    bool rewardedEventsHooked = false;
    bool mediationConfigured = false;  // SDK key and rewarded unit present
    bool orbitConfigured = false;      // rewarded unit present
  };
  eng::RunState<Runtime> run;
};
