// Ads_Manager: the game's advertising component, a persistent singleton reached through its
// static `instance`. Game components ask it for a rewarded video with ShowRewardedVideo and
// hand it a RewardUserDelegate bound to their own grant; the delegate runs once, on the main
// thread, only when a reward is earned, and is skipped if the component it belongs to is gone.
// For now no ad network is wired in: a request is kept as the pending reward and nothing is
// granted, silently, exactly as when no ad is available.
// Depends on: engine core, scene/Registry.
#pragma once

#include <functional>
#include <utility>

#include "engine/core/Object.h"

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

  // The first manager; a later one removes its own object at creation.
  static inline eng::Ref<Ads_Manager> instance;

  // Requests one rewarded video; `onReward` runs if, and only if, the reward is earned.
  void ShowRewardedVideo(RewardUserDelegate onReward);

  void OnCreate() override;

  static void Register();

 private:
  // Tests play the part of an ad network that pays the pending reward.
  friend struct AdsManagerTestAccess;
  // The delegate of the last request; each request replaces it.
  static inline RewardUserDelegate NotifyReward;
};
