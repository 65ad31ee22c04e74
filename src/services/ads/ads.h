#pragma once

#include <memory>
#include <string>

#include "engine/async/observable.h"
#include "platform/ads/ad_mediation.h"

// The contracts through which the games show ads. Create an ad through the factory, call its InitAsync once, and
// then show it any number of times.
namespace zembrel::services {

using platform::BannerPosition;

class IAd {
 public:
  virtual ~IAd() = default;

  // Raised when the player has closed a full-screen ad.
  virtual Observable<> OnClosed() const = 0;
  virtual bool IsReady() const = 0;
  virtual bool IsInitialized() const = 0;
  // The ad unit.
  virtual const std::string& Id() const = 0;
  virtual Task<> InitAsync() = 0;
  // Whether the ad ran to its end; false at once when it is not ready.
  virtual Task<bool> ShowAsync() = 0;
};

class IInterstitialAd : public IAd {
 public:
  virtual void Destroy() = 0;
};

class IRewardAd : public IAd {
 public:
  // Raised before OnClosed when the reward was earned.
  virtual Observable<> OnComplete() const = 0;
};

class IBannerAd : public IAd {
 public:
  // In screen pixels.
  virtual float Height() const = 0;
  virtual void SetWidth(float width) = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
  virtual void UpdatePosition(BannerPosition position) = 0;
  virtual void UpdatePosition(float x, float y) = 0;
  virtual void SetBackgroundColor(Color color) = 0;
};

class IAdFactory {
 public:
  virtual ~IAdFactory() = default;

  virtual Task<> InitAsync() = 0;
  virtual std::shared_ptr<IInterstitialAd> CreateInterstitialAd() = 0;
  virtual std::shared_ptr<IRewardAd> CreateRewardAd() = 0;
  virtual std::shared_ptr<IBannerAd> CreateBannerAd() = 0;
};

}  // namespace zembrel::services
