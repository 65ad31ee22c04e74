#pragma once

#include <cstdint>

#include "engine/async/task.h"
#include "services/roads/panel_loading.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::boot {

// The older build's loading screen, fitted by the frame by its name ("MyGame" "PanelLoading"): the brand page while
// the frame loads, for at least two seconds in all, then a bar that follows the start-up under the boot
// (`roads::BootStartup`) until it is done, and the first screen. Alone, the older build opens its first screen at
// once. Its parts are found by name under its object: "ParentBrand" with "Img-Download" and "Txt-Download",
// "ParentLoading" with "Img-Loading" and "Txt-LoadingProgress", and "Window-NetError".
//
// The first screen reads the player's record, so it opens only once start-up is done. When start-up runs past its
// time, the screen gives way to a start screen of its own ("PanelStart"), which plays on the player's own records; the
// first screen then opens once start-up is done and that start screen has closed itself.
class PanelLoading : public roads::IPanelLoading {
 public:
  static constexpr float kMinimumBrandSeconds = 2;
  static constexpr float kEasing = 0.05f;

  static constexpr auto kStandAloneStart = "PanelStart";

  // True while the loading screen is up; other screens wait while it is.
  static bool Showing();

  Task<bool> WaitForSelectUpdate() override { co_return false; }
  void SetAndStart() override;
  // An update's download shows its line and bar on the brand page ("Txt-Download", "Img-Download").
  void ShowInfo(const std::string& info) override;
  void ShowLoadingInfo(const std::string& show) override;
  void SetProgress(float progressRate, bool instantly) override;
  // Opens the first screen below it and starts the end sequence.
  void EndAndExit() override;

  float BarFill() const;
  // Stores in `roads::BootStartup::taskForRetry` a task that, when awaited, shows "Window-NetError" over a dimmed
  // background that takes every tap, until its "Btn-Retry" is pressed; then it arms itself again. The window says why
  // start-up failed ("Txt-NetError"), or that the server cannot be reached.
  void CreateTaskForRetry();
  // The bar again, over the home, filling in `seconds`: 0.02 of them each fixed step.
  void WaitHomePanelLoading(float seconds);

 private:
  Task<> EndSequence();
  Task<> AnswerBeforeTheFirstScreen();
  Task<> FollowProgress(CancellationToken token);
  Task<> FillOver(float seconds, CancellationToken token);
  Task<> ShowNetErrorUntilRetry();
  void ShowProgressPage();
  void OpenStandAloneStart();
  void Hide();
  void OpenFirstScreen();

  Ref<Object> parentBrand;
  Ref<Object> parentLoading;
  Ref<Text> txtLoadingProgress;
  Ref<Image> imgLoading;
  Ref<Object> windowNetError;
  Ref<Object> btnRetry;
  Ref<Text> txtDownload;
  Ref<Image> imgDownload;
  std::int64_t timestampEnter = 0;
  CancellationSource bar;  // the follower, or the bar over the home
  bool standAloneOpened = false;
};

}  // namespace zembrel::boot
