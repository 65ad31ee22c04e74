#pragma once

#include <cstdint>

#include "engine/core/int_range.h"
#include "minigames/pavlune/screens/booster_choice.h"

namespace zembrel::pavlune {

class Pavlune_WinningStreakIItem;

// A lost level: the streak ends, and the player may retry with the two pre-level boosters, or go home.
class FailedPanel_Pavlune : public CityPanel {
 public:
  static void Describe(Fields<FailedPanel_Pavlune>& f);

  void OnContinueButtonClicked();
  void OnCloseButtonClicked();

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;

  Ref<Button> retryButton;
  Ref<Button> closeButton;
  Ref<Image> bannerImage;
  Ref<Image> panelBackgroundImage;
  Ref<Image> detailAreaImage;
  Ref<Image> playButtonImage;
  Ref<BoosterSelection_Pavlune> lightningSelection;
  Ref<BoosterSelection_Pavlune> extraTimeSelection;
  Ref<Text> descriptionText;
  Ref<Text> titleText;
};

// A won level: the time it took, one to three stars for the time left, the special finds and the streak.
class VictoryPanel_Pavlune : public CityPanel {
 public:
  static void Describe(Fields<VictoryPanel_Pavlune>& f);

  void OnContinueButtonClicked();
  void OnCloseButtonClicked() { OnContinueButtonClicked(); }
  Task<> ShowStarAsync();
  Task<> UpdateStarsAsync(int count);

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> OnExit(CancellationToken token) override;
  Task<> Init();

  Ref<Button> continueButton;
  Ref<Button> closeButton;
  Ref<Image> bannerImage;
  Ref<Image> panelBackgroundImage;
  Ref<Image> detailAreaImage;
  Ref<Image> playButtonImage;
  Ref<Text> timeText;
  std::vector<Ref<Object>> stars;
  Ref<Object> starVFX;
  Ref<Object> eventItems;
  Ref<Text> descriptionText;
  Ref<Text> titleText;
  Ref<Pavlune_WinningStreakIItem> _winningStreakIItem;
};

// The seconds that extra time has given the running level, counted from the countdown's value: it only ever rises
// when time is added. One for each visit, in the visit's locator; the game panel resets it when a level starts.
struct AddedSeconds {
  int seconds = 0;
  int last = 0;
  void Start(int remain) {
    seconds = 0;
    last = remain;
  }
  // A rise of the clock adds to `seconds`, which stops at the largest int.
  void See(int remain) {
    if (remain > last) seconds = ClampToInt(std::int64_t{seconds} + remain - last);
    last = remain;
  }
};

// The time the level took, the seconds it was given included.
int SecondsTaken(int levelTime, int remainTime, int added);

}  // namespace zembrel::pavlune
