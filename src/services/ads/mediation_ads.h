#pragma once

#include <optional>

#include "services/ads/ads.h"

// The ad contracts over the platform's ad mediation. Each object is bound to one ad unit.
namespace zembrel::services {

// The seconds to wait after a failed load: 1, 2, 4 ... 64. Counts the failure.
float GetDelayByRetryCnt(int& retryCnt);

// What interstitials and rewarded ads share: keeping an ad loaded, and one awaited show at a time.
class FullScreenUnit {
 public:
  FullScreenUnit(platform::AdFormat format, std::string id) : format(format), id(std::move(id)) {}
  ~FullScreenUnit() { retries.Cancel(); }

  // `onHidden` runs when the player closes an ad of this format, and must call EndShow.
  void Init(std::function<void()> onHidden);
  void Destroy();
  bool IsInitialized() const { return !subscriptions.IsEmpty(); }
  bool IsReady() const;
  Task<bool> Show();
  void EndShow(bool result);
  const std::string& Id() const { return id; }

 private:
  void Load() const;
  Task<> RetryLoad();

  platform::AdFormat format;
  std::string id;
  int retryCnt = 0;
  CancellationSource retries;
  std::optional<CompletionSource<bool>> show;
  Subscriptions subscriptions;
};

class MediationInterstitialAd final : public IInterstitialAd {
 public:
  // `interval` is the least game time, in seconds, from the start of the run or of a show to the next show.
  MediationInterstitialAd(std::string id, float interval);

  Observable<> OnClosed() const override { return onClosed; }
  bool IsReady() const override;
  bool IsInitialized() const override { return unit.IsInitialized(); }
  const std::string& Id() const override { return unit.Id(); }
  Task<> InitAsync() override;
  Task<bool> ShowAsync() override;
  void Destroy() override { unit.Destroy(); }

 private:
  FullScreenUnit unit;
  float interval;
  double lastShowTime = 0;
  Subject<> onClosed;
};

class MediationRewardAd final : public IRewardAd {
 public:
  explicit MediationRewardAd(std::string id);

  Observable<> OnClosed() const override { return onClosed; }
  Observable<> OnComplete() const override { return onComplete; }
  bool IsReady() const override { return unit.IsReady(); }
  bool IsInitialized() const override { return unit.IsInitialized(); }
  const std::string& Id() const override { return unit.Id(); }
  Task<> InitAsync() override;
  Task<bool> ShowAsync() override;

 private:
  void OnHidden();

  FullScreenUnit unit;
  bool isComplete = false;
  Subscription rewardWatch;
  Subject<> onClosed;
  Subject<> onComplete;
};

class MediationBannerAd final : public IBannerAd {
 public:
  MediationBannerAd(std::string id, BannerPosition position) : id(std::move(id)), position(position) {}

  Observable<> OnClosed() const override { return {}; }
  bool IsReady() const override { return isInitialized; }
  bool IsInitialized() const override { return isInitialized; }
  const std::string& Id() const override { return id; }
  Task<> InitAsync() override;
  Task<bool> ShowAsync() override;
  float Height() const override;
  void SetWidth(float width) override;
  void Hide() override;
  void Destroy() override;
  void UpdatePosition(BannerPosition anchor) override;
  void UpdatePosition(float x, float y) override;
  void SetBackgroundColor(Color color) override;

 private:
  std::string id;
  BannerPosition position;
  bool isInitialized = false;
};

}  // namespace zembrel::services
