#pragma once

#include <vector>

#include "engine/assets/sprite.h"
#include "engine/scene/component.h"
#include "shell/streak_look.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::screens {

// The badge that shows how many daily levels were won in a row.
//
// Fields: titleText, winningCountText, wave (filled by the step within the tier), highlight and gray (shown with and
// without a streak), topBars, fxs (one for each step), any number of tier, and animation (slides it to its parent's
// middle).
class WinningStreakIItem : public Component {
 public:
  struct Tier {
    static void Describe(Fields<Tier>& f);

    Sprite background;
    Sprite topBar;
    Color titleColor;
  };

  static void Describe(Fields<WinningStreakIItem>& f);

  // Follows the save record's streak from now on.
  void Init();

 private:
  void UpdateWinningStreak(int value);
  void ActiveFxs(const shell::StreakLook& look);
  Task<> SlideIn();
  void ShowInfo();

  Ref<Text> titleText;
  Ref<Text> winningCountText;
  Ref<Image> wave;
  Ref<Object> highlight;
  Ref<Object> gray;
  std::vector<Ref<Image>> topBars;
  std::vector<Ref<Object>> fxs;
  std::vector<Tier> tiers;
  bool animation = false;
};

}  // namespace zembrel::screens
