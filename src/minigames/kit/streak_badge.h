#pragma once

#include <vector>

#include "engine/assets/sprite.h"
#include "engine/async/subscription.h"
#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "social/backend/values.h"

namespace zembrel {
class Button;
class CanvasGroup;
class Image;
class Text;
}  // namespace zembrel

namespace zembrel::minigames {

// A game's badge of the levels won in a row, on its home and result panels. From `Init` on it follows the game's stored
// streak live: a tier every five wins (`shell::StreakLookFor`) gives its background, top bar and title their look, and
// a gauge fills towards the next tier. It slides into place and pulses its count, or sits halfway between `top` and
// `bottom`. A game says where it stores the streak, how its title takes a tier's look and what the info button opens.
//
// Fields: titleText, winningCountText, colors and topbarColors (a sprite a tier; 0 is the grey look), highlight, gray,
// wave, topBarLeft, topBarRight, animation, top, bottom, infoBtn.
class WinningStreakBadge : public Component {
 public:
  static void Describe(Fields<WinningStreakBadge>& f);

  // Follows the stored streak from now on. The badge is unseen until the streak is first known.
  void Init();
  void UpdateWinningStreak(int value);

 protected:
  virtual social::DbRef StreakNode() const = 0;
  // Gives the title the look of tier `index`.
  virtual void TintTitle(Text& title, int index) = 0;
  virtual void ShowInfo() = 0;

 private:
  void OnDestroy() override { watches.Clear(); }
  Task<> SlideIn();

  Ref<Text> titleText, winningCountText;
  std::vector<Sprite> colors, topbarColors;
  Ref<Object> highlight, gray;
  Ref<Image> wave;
  Ref<Image> topBarLeft, topBarRight;
  bool animation = false;
  Ref<Object> top, bottom;
  Ref<Button> infoBtn;
  Ref<Image> _bg;
  Ref<CanvasGroup> shown;
  Subscriptions watches;
};

}  // namespace zembrel::minigames
