#include "ui/ui_thing_left_score.h"

namespace zembrel::ui {

ZEMBREL_COMPONENT(UiThingLeftScore);

void UiThingLeftScore::Describe(Fields<UiThingLeftScore>& f) {
  f.Add(FIELD(progressRect)).Add(FIELD(textCurrScore));
  f.Add(FIELD(textTargetScore));
}

void UiThingLeftScore::SetCurrScore(int score) {
  if (progressWidth == 0) progressWidth = progressRect->Size().x;
  const float width = progressWidth * InverseLerp(0, static_cast<float>(targetScore), static_cast<float>(score));
  progressRect->SetSize({width, progressRect->Size().y});
  textCurrScore->SetText(std::to_string(score));
  // The fill grows away from its pivot: rightwards, or leftwards where the bar is turned round for a language
  // written from right to left.
  const float away = progressRect->Pivot().x > 0.5f ? -1.0f : 1.0f;
  textCurrScore->GetObject().Parent()->SetLocalPosition(progressRect->LocalPosition() + Vec3(away * width, 0, 0));
}

void UiThingLeftScore::SetTargetScore(int score) {
  targetScore = score;
  textTargetScore->SetText(std::to_string(score));
}

}  // namespace zembrel::ui
