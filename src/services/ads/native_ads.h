#pragma once

#include <memory>

#include "engine/scene/component.h"
#include "platform/ads/native_ad.h"

namespace zembrel::services {

using platform::INativeAd;

// The native ad with its unit keys. Everything but IsReady needs Init first.
class Glimmad : public Component, public INativeAd {
 public:
  static void Describe(Fields<Glimmad>& f);

  // An empty key means the configured one for that layout.
  void Init(const std::string& adKey = {}, bool isManual = false) override;
  void Show(int x, int y, int width, int height) override { Adapter().Show(x, y, width, height); }
  void Close() override { Adapter().Close(); }
  // The ad's view, not this component.
  void Destroy() override { Adapter().Destroy(); }
  void Load() override { Adapter().Load(); }
  bool IsReady() const override { return adapter && adapter->IsReady(); }
  void SetNativeTitleColor(Color color) override { Adapter().SetNativeTitleColor(color); }
  void SetNativeContentColor(Color color) override { Adapter().SetNativeContentColor(color); }

 private:
  INativeAd& Adapter() const;

  std::string nativeAdKey;
  std::string nativeManualAdKey;
  std::unique_ptr<INativeAd> adapter;
};

// Shows a native ad exactly over its own rectangle, until it hides or is destroyed.
class NativeAdPlaceHolder : public Component {
 public:
  void Init(Ref<INativeAd> ad);
  // Does nothing unless the ad is ready now.
  virtual void Show();
  void Hide();

 private:
  void OnDestroy() override { Hide(); }

  Ref<INativeAd> nativeAd;
  bool isShow = false;
};

}  // namespace zembrel::services
