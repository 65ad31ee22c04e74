/*
 * Plays out the result of a classic game in one of two layouts, picked by a flag in the global
 * pool. On Refresh the finished game is first struck from the saved state, then the scores are
 * read and one sequence is started as a task. Each sequence counts a score up and reveals its
 * Continue button last. The rating offer runs as a separate task beside the sequence, and both
 * layouts share the count, the button reveal and the upward shift.
 */
#include "older/panel_classic_over.h"

#include "engine/canvas/input.h"
#include "engine/canvas/particle_system.h"
#include "engine/core/log.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "frame/res_loader.h"
#include "frame/tree_search.h"
#include "older/game_const.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/scope.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kScoreSoundVolume = 0.6f;
constexpr int kScoreSoundEvery = 3;
constexpr float kCaptionFadeSeconds = 0.6f;
// Instances are given these names so that a later lookup finds them and no second copy is made.
// Both lookups start at parentBestScore, so the two names must differ.
constexpr auto kRecordEffect = "vfx";
constexpr auto kTitleEffect = "vfx-title";

}  // namespace

ZEMBREL_COMPONENT(PanelClassicOver);

// The two scores and the layout flag are left out, since Refresh reads them anew.
void PanelClassicOver::Describe(Fields<PanelClassicOver>& f) {
  f.Base<frame::UiGroupSingleton<PanelClassicOver>>();
  f.Add(FIELD(parentGameOver)).Add(FIELD(textTitleGameOver)).Add(FIELD(textNormalScore));
  f.Add(FIELD(textBestScoreInGameOver)).Add(FIELD(btnContinueInGameOver)).Add(FIELD(parentBestScore));
  f.Add(FIELD(imgBestScore)).Add(FIELD(textScoreInBestScore)).Add(FIELD(textBestScore));
  f.Add(FIELD(btnContinueInBestScore)).Add(FIELD(titleText)).Add(FIELD(bestScoreAnimation));
}

void PanelClassicOver::Init() {
  UiGroupSingleton<PanelClassicOver>::Init();
  MyAdManager::Its().HideBannerAd();
  const auto backToGame = [] {
    LogInfo("Clicked!");
    MyAdManager::Its().DestroyNativeAD();
    frame::UiFrame::Pop(1);
  };
  btnContinueInGameOver->click = backToGame;
  btnContinueInBestScore->click = backToGame;
}

void PanelClassicOver::Refresh() {
  // Clears gameRunning and saves without a game, so the play screen no longer counts the finished
  // one as its own when Continue goes back to it.
  PanelGame::ConfigAndSaveForStartNew();
  const frame::Global& global = frame::Global::Its();
  // With nothing in the pool the new best layout is shown.
  _toGameOver = global.BoolFromPool(GlobalKeys::ToGameOver, false);
  _normalScore = global.IntFromPool(GlobalKeys::NormalScore, 0);
  _bestScore = State().classicBestScore;

  parentGameOver->SetActive(_toGameOver);
  parentBestScore->SetActive(!_toGameOver);
  if (_toGameOver) {
    // Stays hidden until GameOverSequence has finished counting.
    btnContinueInGameOver->GetObject().SetActive(false);
    UIAdapt();
    textBestScoreInGameOver->SetText(std::to_string(_bestScore));
    frame::MyAsync::StartUnstoppable([this] { return GameOverSequence(); }).Forget();
  } else {
    btnContinueInBestScore->GetObject().SetActive(false);
    frame::AudioSystem::Its().PlaySound("BestScore", -1, -1, true, false);
    if (!frame::FindUnder(*parentBestScore, kRecordEffect, false, true)) {
      const frame::Prefab record = frame::ResLoader::Its().GetPrefab("AnimEffect", "PanelScoreNewRecord");
      if (record) frame::ResLoader::CreateInstance(record, parentBestScore)->SetName(kRecordEffect);
    }
    // Comes before the sequence starts, so a title effect that the sequence creates is not among
    // the children lifted here; kTitleEffectY alone places it.
    UIAdapt();
    frame::MyAsync::StartUnstoppable([this] { return NewBestSequence(); }).Forget();
  }
  // Compared without a difference, which a stamp far back in a saved file would take past the type's range.
  const bool rateUsDue = State().timestampLastAppearRateUs < frame::GetTimestampForNow() - kRateUsEveryMillis;
  // Holds for both layouts: 3000 points qualify, 2999 do not. The DisableOperate below is matched
  // by the EnableOperate in OfferRateUs, so neither may go without the other.
  if (_normalScore >= kRateUsScore && rateUsDue) {
    frame::UiFrame::DisableOperate();
    frame::MyAsync::StartUnstoppable([this] { return OfferRateUs(); }).Forget();
  }
}

Task<> PanelClassicOver::OfferRateUs() {
  co_await frame::MyAsync::Delay(kRateUsDelay);
  // Runs ahead of the check, so operation comes back even when no window is pushed.
  frame::UiFrame::EnableOperate();
  // A native ad takes the window's place.
  if (State().NativeADSwitch != 1 && GetObject().IsActiveInHierarchy()) {
    frame::UiFrame::Push(std::string(UiGroups::GroupRateUs), false);
  }
}

void PanelClassicOver::OnUpdate() {
  // The key replays the record effect, and does nothing until a new best has created one.
  if (!Shared<Input>().WasKeyPressed("t")) return;
  if (const Ref<Object> record = frame::FindUnder(*parentBestScore, kRecordEffect, false, true)) {
    if (const Ref<ParticleSystem> particles = record->Get<ParticleSystem>()) particles->Play();
  }
}

void PanelClassicOver::UIAdapt() {
  // The room stays empty for an ad only where one has loaded: without one, the titles take it.
  if (State().NativeADSwitch != 0 && CanToHome() && MyAdManager::Its().IsNativeAdReady()) return;
  const Vec3 rise(0, kAdaptRise, 0);
  // The rise is added to the position found, so the blocks are expected to stand where the
  // template put them.
  const auto lift = [&rise](Object& block) { block.SetLocalPosition(block.LocalPosition() + rise); };
  lift(*titleText);
  for (const Ref<Object>& child : titleText->Children()) lift(*child);
  for (const Ref<Object>& child : bestScoreAnimation->Children()) lift(*child);
}

Task<> PanelClassicOver::GameOverSequence() {
  // Not awaited: the title pops while the score counts.
  ui::ExpandTwice(textTitleGameOver->GetObject(), 0.5f, 1.4f, 0.5f, 1.1f, 0.3f).task.Forget();
  co_await AnimScore(textNormalScore, _normalScore);
  co_await AnimBtnContinue(btnContinueInGameOver);
}

Task<> PanelClassicOver::NewBestSequence() {
  textBestScore->GetObject().SetActive(false);
  textScoreInBestScore->GetObject().SetActive(false);
  Ref<Object> titleEffect = frame::FindUnder(*parentBestScore, kTitleEffect, false, true);
  if (!titleEffect) {
    const Ref<Object> under = GetObject().Find("BestScore/BestScoreAnimation");
    const frame::Prefab title = frame::ResLoader::Its().GetPrefab("AnimEffect", "BestScoreTitle");
    if (under && title) {
      titleEffect = frame::ResLoader::CreateInstance(title, under);
      titleEffect->SetName(kTitleEffect);
      titleEffect->SetLocalPosition(Vec3(0, kTitleEffectY, 0));
    }
  }
  // Kept out of sight while the image pops, whether just created or left from an earlier showing.
  // It stays null if the parent or the prefab is missing, and the sequence goes on without it.
  if (titleEffect) titleEffect->SetActive(false);
  co_await ui::ExpandTwice(imgBestScore, 0.3f, 1.4f, 0.4f, 1.1f, 0.1f).task;
  if (titleEffect) titleEffect->SetActive(true);
  textScoreInBestScore->GetObject().SetActive(true);
  // The caption's fade is not awaited, so it overlaps the count below.
  ui::AllUiFromClearToOriginColor(Ref<Object>(&textScoreInBestScore->GetObject()), kCaptionFadeSeconds).task.Forget();
  textBestScore->GetObject().SetActive(true);
  co_await AnimScore(textBestScore, _bestScore);
  co_await AnimBtnContinue(btnContinueInBestScore);
}

Task<> PanelClassicOver::AnimScore(Ref<Text> whichText, int showScore) {
  whichText->SetText("0");
  float current = 0;
  // A float keeps small scores moving: 15 gives 0.5 a step, shown as 0, 1, 1, 2 and so on, where
  // an integer division would give 0.
  const float perAdd = static_cast<float>(showScore) / kCountSteps;
  for (int i = 0; i < kCountSteps; ++i) {
    current += perAdd;
    whichText->SetText(std::to_string(static_cast<int>(current)));
    co_await frame::MyAsync::Delay(kCountStepSeconds);
    // Over 30 steps this sounds at 0, 3 and so on up to 27, ten times in all.
    if (i % kScoreSoundEvery == 0)
      frame::AudioSystem::Its().PlaySound("ScoreIncreasing", kScoreSoundVolume, -1, false, false);
  }
  // Rounding in the sum and the cut to an integer can leave the last step short, so the exact
  // score is written at the end.
  whichText->SetText(std::to_string(showScore));
}

Task<> PanelClassicOver::AnimBtnContinue(Ref<frame::UiBtn> which) {
  which->GetObject().SetActive(true);
  frame::AudioSystem::Its().PlaySound("BtnAppear", -1, -1, true, false);
  co_await ui::ExpandTwice(which->GetObject(), 0.2f, 1.22f, 0.3f, 1.0f, 0.1f).task;
}

}  // namespace zembrel::older
