/*
 * Switches the buttons and displays around the board according to the kind of game. Prepare sets
 * the state for the intro, with the back button and the score displays hidden in every mode, and a
 * reveal method later brings in what that game needs.
 */
#include "puzzle/play/play_hud.h"

#include "puzzle/play/effect_theme.h"
#include "ui/stepped_animations.h"
#include "ui/ui_animation.h"

namespace zembrel::puzzle {
namespace {

constexpr float kBestPopScale = 1.3f;
constexpr float kScorePopScale = 1.2f;
constexpr float kFadeInSeconds = 0.3f;

}  // namespace

ZEMBREL_COMPONENT(PlayHud);

void PlayHud::Describe(Fields<PlayHud>& f) {
  f.Add(FIELD(settingBtn)).Add(FIELD(backBtn));
  f.Add(FIELD(vfXSelectBtn)).Add(FIELD(iconBestScore));
  f.Add(FIELD(textBestScore)).Add(FIELD(textScore));
  f.Add(FIELD(parentBottoms)).Add(FIELD(uisLeftGem));
  f.Add(FIELD(uiLeftScore));
}

void PlayHud::Prepare(const Game& game) {
  // A classic game still in its tutorial doesn't count here, so its settings button stays hidden
  // until RevealAfterGuidedSteps fades it in.
  const bool isClassic = game.classicData && !game.InTutorial();
  for (const Ref<Object>& object : {backBtn, iconBestScore, textBestScore, textScore}) object->SetActive(false);
  settingBtn->SetActive(isClassic);
  vfXSelectBtn->SetActive(isClassic && EffectTheme::CanBeChosen());
  // Only a score-mode game starts without it; RevealLevel turns it on.
  parentBottoms->SetActive(!game.scoreModeData);

  uisLeftGem->GetObject().SetActive(game.gemModeData.has_value());
  if (game.gemModeData) uisLeftGem->Show(*game.gemModeData);
  uiLeftScore->GetObject().SetActive(game.scoreModeData.has_value());
  uiLeftScore->OffShowTargetScore();
}

void PlayHud::RevealClassic() {
  ui::UIAnimation::PopIn(iconBestScore, kBestPopScale);
  ui::UIAnimation::PopIn(textBestScore, kBestPopScale);
  ui::UIAnimation::PopIn(textScore, kScorePopScale);
}

void PlayHud::RevealLevel() {
  // The effect button stays as Prepare left it, which is hidden for a game without classicData.
  for (const Ref<Object>& object : {parentBottoms, backBtn, settingBtn}) object->SetActive(true);
}

void PlayHud::RevealAfterGuidedSteps() {
  std::vector<Ref<Object>> objects = {settingBtn, iconBestScore, textBestScore, textScore};
  if (EffectTheme::CanBeChosen()) objects.push_back(vfXSelectBtn);
  for (const Ref<Object>& object : objects) ui::FadeIn(object, kFadeInSeconds);
}

}  // namespace zembrel::puzzle
