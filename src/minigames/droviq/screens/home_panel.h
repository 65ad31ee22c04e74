#pragma once

#include <vector>

#include "engine/assets/sprite.h"
#include "engine/core/math.h"
#include "ui/ui_panel.h"

namespace zembrel {
class Button;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::minigames::droviq {

// The player's wins in a row, on the home screen and the victory panel: grey without a streak, then a new colour
// every five wins, with a flame that fills step by step.
//
// Fields: titleText, winningCountText, colors and topbarColors (a sprite a tier; 0 is the grey look), materials
// (the title's colour a tier), highlight, gray, wave, topBarLeft, topBarRight, animation, top, bottom, infoBtn.
class Droviq_WinningStreakIItem : public Component {
 public:
  static void Describe(Fields<Droviq_WinningStreakIItem>& f);

  // Follows the stored streak from now on.
  void Init();
  void UpdateWinningStreak(int value);

 private:
  void OnDestroy() override { watches.Clear(); }
  Task<> SlideIn();

  Ref<Text> titleText, winningCountText;
  std::vector<Sprite> colors, topbarColors;
  std::vector<Color> materials;
  Ref<Object> highlight, gray;
  Ref<Image> wave;
  Ref<Image> topBarLeft, topBarRight;
  bool animation = false;
  Ref<Object> top, bottom;
  Ref<Button> infoBtn;
  Ref<Image> _bg;
  Subscriptions watches;
};

}  // namespace zembrel::minigames::droviq
