#pragma once

#include <vector>

#include "ui/ui_panel.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::screens {

// Announces an interstitial with a television that flies in. It then closes itself, shows the ad, and pays the
// revive pot, also when the ad interval skips the ad.
//
// Fields: tvObj, tvSignal, faded (the television's other images), adBreakText, path (the four points of the flight),
// screenTexts (on the television's glass, faded with it) and countText among them (the seconds until the ad).
class AdBreakPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<AdBreakPanel>& f);

 private:
  Task<> OnEnter(CancellationToken token) override;

  Task<> Init();
  Task<> PlayAnimation(CancellationToken token);
  Task<> CountDown(CancellationToken token);

  Ref<Object> tvObj;
  Ref<Image> tvSignal;
  std::vector<Ref<Image>> faded;
  Ref<Object> adBreakText;
  std::vector<Ref<Object>> path;
  std::vector<Ref<Text>> screenTexts;
  Ref<Text> countText;
};

}  // namespace zembrel::screens
