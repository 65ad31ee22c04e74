#pragma once

#include "engine/canvas/text.h"
#include "engine/scene/scene.h"

namespace zembrel::ui {

// The bar that runs toward a score level's target, in either build. Its fill grows from its pivot's side, the left
// unless the bar is turned round, and the score rides on its far end until it would cover the target's badge.
class UiThingLeftScore : public Component {
 public:
  static void Describe(Fields<UiThingLeftScore>& f);

  void SetCurrScore(int score);
  void SetTargetScore(int score);
  // Blanks the target's label, for an intro to fly the number there.
  void OffShowTargetScore() { textTargetScore->SetText(""); }

  Object& TargetLabel() const { return textTargetScore->GetObject(); }

 private:
  float RiderReach() const;

  Ref<Object> progressRect;
  Ref<Text> textCurrScore;
  Ref<Text> textTargetScore;
  float progressWidth = 0;
  int targetScore = 99999;
};

}  // namespace zembrel::ui
