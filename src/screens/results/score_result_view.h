#pragma once

#include "engine/scene/component.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel
namespace zembrel::ui {
class UiThingLeftScore;
}

namespace zembrel::screens {

// The result of a score level: the target that was reached, or a bar that runs as far as the player came.
class ScoreResultView : public Component {
 public:
  static void Describe(Fields<ScoreResultView>& f);

  Task<> PlayWin(int target, CancellationToken token);
  Task<> PlayLose(int score, int target, CancellationToken token);

 private:
  Task<> RunBar(int score, CancellationToken token);

  Ref<Object> textScore;
  Ref<Object> areaTargetScore;
  Ref<Object> areaTargetBG;
  Ref<Image> areaTargetCircle;
  Ref<Text> textTarget;
  Ref<ui::UiThingLeftScore> uiLeftScore;
};

}  // namespace zembrel::screens
