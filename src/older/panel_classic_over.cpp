#include "older/panel_classic_over.h"

#include "engine/core/log.h"
#include "frame/audio_system.h"
#include "frame/deferred_actions.h"
#include "frame/global.h"
#include "frame/my_async.h"
#include "older/game_const.h"
#include "older/my_ad_manager.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr float kScoreSoundVolume = 0.6f;
constexpr int kScoreSoundEvery = 3;

}  // namespace

ZEMBREL_COMPONENT(PanelClassicOver);

void PanelClassicOver::Describe(Fields<PanelClassicOver>& f) {
  f.Base<frame::UiGroupSingleton<PanelClassicOver>>();
  f.Add(FIELD(parentGameOver)).Add(FIELD(textTitleGameOver)).Add(FIELD(textNormalScore));
  f.Add(FIELD(textBestScoreInGameOver)).Add(FIELD(btnContinueInGameOver)).Add(FIELD(parentBestScore));
  f.Add(FIELD(imgBestScore)).Add(FIELD(textScoreInBestScore)).Add(FIELD(textBestScore));
  f.Add(FIELD(btnContinueInBestScore));
}

void PanelClassicOver::Init() {
  UiGroupSingleton<PanelClassicOver>::Init();
  MyAdManager::Its().HideBannerAd();
  const auto backToGame = [] {
    MyAdManager::Its().DestroyNativeAD();
    frame::UiFrame::Pop(1);
  };
  btnContinueInGameOver->click = backToGame;
  btnContinueInBestScore->click = backToGame;
}

void PanelClassicOver::Refresh() {
  PanelGame::ConfigAndSaveForStartNew();
  const frame::Global& global = frame::Global::Its();
  _toGameOver = global.BoolFromPool(GlobalKeys::ToGameOver, false);
  _normalScore = global.IntFromPool(GlobalKeys::NormalScore, 0);
  _bestScore = State().classicBestScore;

  parentGameOver->SetActive(_toGameOver);
  parentBestScore->SetActive(!_toGameOver);
  if (_toGameOver) {
    btnContinueInGameOver->GetObject().SetActive(false);
    textBestScoreInGameOver->SetText(std::to_string(_bestScore));
    frame::MyAsync::StartUnstoppable([this] { return GameOverSequence(); }).Forget();
  } else {
    btnContinueInBestScore->GetObject().SetActive(false);
    frame::AudioSystem::Its().PlaySound("BestScore", -1, -1, true, false);
    frame::MyAsync::StartUnstoppable([this] { return NewBestSequence(); }).Forget();
  }
  const std::int64_t sinceRateUs = frame::GetTimestampForNow() - State().timestampLastAppearRateUs;
  if (_normalScore >= kRateUsScore && sinceRateUs > kRateUsEveryMillis) {
    frame::UiFrame::DisableOperate();
    frame::MyAsync::StartUnstoppable([this] { return OfferRateUs(); }).Forget();
  }
}

Task<> PanelClassicOver::OfferRateUs() {
  co_await frame::MyAsync::Delay(kRateUsDelay);
  frame::UiFrame::EnableOperate();
  if (GetObject().IsActiveInHierarchy()) frame::UiFrame::Push(std::string(UiGroups::GroupRateUs), false);
}

Task<> PanelClassicOver::GameOverSequence() {
  ui::ExpandTwice(textTitleGameOver->GetObject(), 0.5f, 1.4f, 0.5f, 1.1f, 0.3f).task.Forget();
  co_await AnimScore(textNormalScore, _normalScore);
  co_await AnimBtnContinue(btnContinueInGameOver);
}

Task<> PanelClassicOver::NewBestSequence() {
  textBestScore->GetObject().SetActive(false);
  textScoreInBestScore->GetObject().SetActive(false);
  co_await ui::ExpandTwice(imgBestScore, 0.3f, 1.4f, 0.4f, 1.1f, 0.1f).task;
  textScoreInBestScore->GetObject().SetActive(true);
  textBestScore->GetObject().SetActive(true);
  co_await AnimScore(textBestScore, _bestScore);
  co_await AnimBtnContinue(btnContinueInBestScore);
}

Task<> PanelClassicOver::AnimScore(Ref<Text> whichText, int showScore) {
  whichText->SetText("0");
  float current = 0;
  const float perAdd = static_cast<float>(showScore) / kCountSteps;
  for (int i = 0; i < kCountSteps; ++i) {
    current += perAdd;
    whichText->SetText(std::to_string(static_cast<int>(current)));
    co_await frame::MyAsync::Delay(kCountStepSeconds);
    if (i % kScoreSoundEvery == 0)
      frame::AudioSystem::Its().PlaySound("ScoreIncreasing", kScoreSoundVolume, -1, false, false);
  }
  whichText->SetText(std::to_string(showScore));
}

Task<> PanelClassicOver::AnimBtnContinue(Ref<frame::UiBtn> which) {
  which->GetObject().SetActive(true);
  frame::AudioSystem::Its().PlaySound("BtnAppear", -1, -1, true, false);
  co_await ui::ExpandTwice(which->GetObject(), 0.2f, 1.22f, 0.3f, 1.0f, 0.1f).task;
}

}  // namespace zembrel::older
