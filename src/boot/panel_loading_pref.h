#pragma once

#include "engine/async/task.h"
#include "services/roads/panel_loading.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::boot {

// The boot's plain loading screen: a title, two lines, a bar that eases towards the last progress and a yes/no
// question. Its parts are found by name under its object ("Title", "Info", "LoadingInfo", "LoadingImg", and
// "TipWindow" with "Tip", "Btn-Yes" and "Btn-No"); `SetAndStart` throws `InvalidOperation` when one is missing.
class PanelLoadingPref : public roads::IPanelLoading {
 public:
  static constexpr int kFadeFrames = 10;
  static constexpr float kEasing = 0.1f;

  Task<bool> WaitForSelectUpdate() override;
  void ShowTip(const std::string& tip, const std::string& yes, const std::string& no) override;
  void SetAndStart() override;
  void ShowTitle(const std::string& title) override;
  void ShowInfo(const std::string& info) override;
  void ShowLoadingInfo(const std::string& show) override;
  void SetProgress(float progressRate, bool instantly) override;
  // Hides the panel and lets the frame open its first screen.
  void EndAndExit() override;

  float BarFill() const;
  // One fixed step of the bar: a tenth of the way to the last progress reported.
  void EaseBar();

 private:
  // The frame puts its own loading screen in this one's place on the same object, which lives on.
  void OnDestroy() override { StopProgress(); }
  Task<> Progress();
  void StopProgress();

  Ref<Text> titleText;
  Ref<Text> infoText;
  Ref<Text> loadingInfoText;
  Ref<Image> loadingImg;
  Ref<Object> tipWindow;
  Ref<Text> tipText;
  Ref<Object> btnYes;
  Ref<Object> btnNo;
  Task<> loading;
  CancellationSource stopLoading;
  float nowProgress = 0;
};

}  // namespace zembrel::boot
