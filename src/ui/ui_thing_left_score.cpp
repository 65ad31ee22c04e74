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
  Object& rider = *textCurrScore->GetObject().Parent();
  rider.SetLocalPosition(progressRect->LocalPosition() + Vec3(away * std::min(width, RiderReach()), 0, 0));
}

// The fill runs up to the target's badge, but the score that rides on its end would then cover the target near the end
// of the way: it stops where its edge meets the badge and lets the fill run on beneath it.
float UiThingLeftScore::RiderReach() const {
  const Object& bar = *progressRect->Parent();
  const Object& badge = *textTargetScore->GetObject().Parent();
  const float start = progressRect->LocalPosition().x;
  const float centre = bar.WorldToLocal(badge.WorldPosition()).x;
  const float away = progressRect->Pivot().x > 0.5f ? -1.0f : 1.0f;
  const float rider = textCurrScore->GetObject().Parent()->Size().x;
  return std::max(0.0f, away * (centre - start) - badge.Size().x / 2 - rider / 2);
}

void UiThingLeftScore::SetTargetScore(int score) {
  targetScore = score;
  textTargetScore->SetText(std::to_string(score));
}

}  // namespace zembrel::ui
