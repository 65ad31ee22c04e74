#pragma once

#include <cstdint>

#include "engine/canvas/text.h"
#include "frame/buttons.h"
#include "frame/ui_frame.h"

namespace zembrel::older {

// The end of a classic game: the score counts up beside the best, or a new best pops in with its effects, and Continue
// goes back to the play screen, which starts a new game. Where a native ad would have no room (its switch off, a
// player short of the Home rule, or no native ad loaded) the title blocks take that room, `kAdaptRise` higher than the
// template has them.
class PanelClassicOver : public frame::UiGroupSingleton<PanelClassicOver> {
 public:
  static void Describe(Fields<PanelClassicOver>& f);

  static constexpr int kCountSteps = 30;
  static constexpr float kCountStepSeconds = 0.01f;
  // A strong score asks for a rating, at most once a day, once the result has had a moment.
  static constexpr int kRateUsScore = 3000;
  static constexpr std::int64_t kRateUsEveryMillis = 86'400'000;
  static constexpr float kRateUsDelay = 1.7f;
  static constexpr float kAdaptRise = 300;
  static constexpr float kTitleEffectY = -290;

 protected:
  void Init() override;
  void Refresh() override;
  void OnUpdate() override;

 private:
  void UIAdapt();
  Task<> OfferRateUs();
  Task<> GameOverSequence();
  Task<> NewBestSequence();
  Task<> AnimScore(Ref<Text> whichText, int showScore);
  Task<> AnimBtnContinue(Ref<frame::UiBtn> which);

  Ref<Object> parentGameOver;
  Ref<Text> textTitleGameOver;
  Ref<Text> textNormalScore;
  Ref<Text> textBestScoreInGameOver;
  Ref<frame::UiBtn> btnContinueInGameOver;
  Ref<Object> parentBestScore;
  Ref<Object> imgBestScore;
  Ref<Text> textScoreInBestScore;
  Ref<Text> textBestScore;
  Ref<frame::UiBtn> btnContinueInBestScore;
  Ref<Object> titleText;
  Ref<Object> bestScoreAnimation;

  bool _toGameOver = false;
  int _normalScore = 0;
  int _bestScore = 0;
};

}  // namespace zembrel::older
