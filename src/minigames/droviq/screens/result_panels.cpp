// The two ends of a level: the failed panel, which offers the level again, and the victory panel.

#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "engine/scene/object_tweens.h"
#include "engine/scene/templates.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/booster_view.h"
#include "minigames/droviq/screens/home_panel.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "minigames/droviq/timer.h"
#include "services/localization/rtl_mirror.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

// Stored levels, counted from 0, from which the two pre-level boosters may be ticked.
constexpr int kLightningFromLevel = 11;
constexpr int kExtraTimeFromLevel = 13;
constexpr float kStarSeconds = 0.2f;
constexpr float kStarVfxSeconds = 2;

}  // namespace

// A lost level: try again at once with the boosters ticked here, or go home.
class LevelFailedPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<LevelFailedPanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(closeBtn))
        .Add(FIELD(tryAgainBtn))
        .Add(FIELD(_lightningBooster))
        .Add(FIELD(_extraTimeBooster))
        .Add(FIELD(lightningLockedObj))
        .Add(FIELD(extraTimeLockedObj))
        .Add(FIELD(infiniteHeartIcon))
        .Add(FIELD(outOfLivesBtn));
  }

 protected:
  // The boosters are shown or locked by the level as soon as it is read, before the window has come in where the
  // read is at hand, so that a player who has unlocked them does not see them locked for a moment.
  Task<> OnEnter(CancellationToken token) override {
    const Task<> skills = ShowSkillObject();
    co_await UIPanel::OnEnter(token);
    Init();
    co_await skills;
  }
  Task<> OnExit(CancellationToken token) override {
    UIPanel::OnExit(token).Forget();
    watches.Clear();
    return {};
  }

 private:
  void Init() {
    closed = false;
    watches.Add(Screens::OnClickOnce(closeBtn, [this] { return OnCloseButtonClicked(); }));
    watches.Add(Screens::OnClickOnce(tryAgainBtn, [this] { return OnTryAgainButtonClicked(); }));
    infiniteHeartIcon->SetActive(false);
    if (outOfLivesBtn) {
      watches.Add(Screens::OnClickOnce(outOfLivesBtn, [this] { return OnOutOfLivesClicked(); }));
      ShowLivesOffer().Forget();
    }
  }

  // A player without a life may still try again, and is offered lives beside it.
  Task<> ShowLivesOffer() {
    const int lives = co_await Progress().Read(social::Counter::Lives);
    const std::int64_t unlimited = co_await social::GetLongValueAsync(PlayerDB_Droviq::unlimitedLivesEndingTime());
    outOfLivesBtn->GetObject().SetActive(lives < 1 && unlimited < Screens::NowMillis());
  }

  // The lives panel takes this one's place: its refill starts the level again, and its close goes home.
  Task<> OnOutOfLivesClicked() {
    if (closed) return {};
    Screens::CloseOnce(*this, closed);
    UiStack()->PushAsync("OutOfLivesPanel", false).Forget();
    return {};
  }

  Task<> ShowSkillObject() {
    const int level = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
    _lightningBooster->GetObject().SetActive(level >= kLightningFromLevel);
    lightningLockedObj->SetActive(level < kLightningFromLevel);
    _extraTimeBooster->GetObject().SetActive(level >= kExtraTimeFromLevel);
    extraTimeLockedObj->SetActive(level < kExtraTimeFromLevel);
  }

  Task<> OnTryAgainButtonClicked() {
    if (closed) return {};
    InGamePlayData_Droviq& level = Service<GameDataManager_Droviq>()->InGamePlayData();
    level.useBoosterLightning = _lightningBooster->isChecked();
    level.useBoosterExtraTime = _extraTimeBooster->isChecked();
    Service<Droviq_GamePlayerManager>()->RestartGame();
    Screens::CloseOnce(*this, closed);
    return {};
  }

  Task<> OnCloseButtonClicked() {
    if (closed) return {};
    Screens::Publish(GameState::Defreeze);
    Screens::CloseOnce(*this, closed);
    Screens::Publish(GameState::BackToHome);
    return {};
  }

  Ref<Button> closeBtn, tryAgainBtn;
  Ref<LightningBoosterView> _lightningBooster;
  Ref<ExtraTimeBoosterView> _extraTimeBooster;
  Ref<Object> lightningLockedObj, extraTimeLockedObj, infiniteHeartIcon;
  Ref<Button> outOfLivesBtn;
  bool closed = false;
  Subscriptions watches;
};

ZEMBREL_COMPONENT(LevelFailedPanel);

// A won level: the time that was left, one to three stars by it, the cookies picked and the streak. Its buttons lead
// home once the stars are shown and saved.
class VictoryPanel : public ui::UIPanel {
 public:
  static void Describe(Fields<VictoryPanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(closeBtn))
        .Add(FIELD(continueBtn))
        .Add(FIELD(time))
        .Add(FIELD(stars))
        .Add(FIELD(starVFX))
        .Add(FIELD(battlePassItem))
        .Add(FIELD(bpItemCountText))
        .Add(FIELD(_winningStreakIItem));
  }

 protected:
  // What the panel shows is filled in before its window comes in, so that it never shows the template's time, cookies
  // or streak.
  Task<> OnEnter(CancellationToken token) override {
    Fill();
    co_await UIPanel::OnEnter(token);
    const Tween pop = Screens::PopIn(&GetObject()).KillOn(token);
    co_await Init();
    co_await pop;
  }
  Task<> OnExit(CancellationToken token) override {
    watches.Clear();
    co_await UIPanel::OnExit(token);
  }

 private:
  void Fill() {
    closed = false;
    if (PlayerDBCache_Droviq::Get().winningStreak >= 0) _winningStreakIItem->Init();
    const auto* config = Service<DroviqGamePlayConfig>();
    const Timer* timer = Service<Timer>();
    if (config && config->CurrentLevelInfo && timer) {
      duration = config->CurrentLevelInfo->duration;
      elapsed = timer->CurrentLevelTime;
    }
    time->SetText(MinutesSecondsText(duration - elapsed));
    const int cookies = Service<GameDataManager_Droviq>()->InGamePlayData().battlePassItemCollectedCount;
    if (cookies > 0) {
      battlePassItem->SetActive(true);
      bpItemCountText->SetText("x" + std::to_string(cookies));
    }
  }

  Task<> Init() {
    auto* data = Service<GameDataManager_Droviq>();
    data->AsyncSave().Forget();
    co_await ShowStarsAsync();
    watches.Add(Screens::OnClickOnce(closeBtn, [this] { return OnContinueButtonClicked(); }));
    watches.Add(Screens::OnClickOnce(continueBtn, [this] { return OnContinueButtonClicked(); }));
  }

  Task<> ShowStarsAsync() {
    auto* data = Service<GameDataManager_Droviq>();
    data->InGamePlayData().levelAddedCount = 1;
    const float share = duration > 0 ? (duration - elapsed) / duration : 0;
    co_await UpdateStarsAsync(ScreenRules::StarCount(share));
    co_await data->AsyncSave();
  }

  // The stars are earned from where a line starts: from the right in a language read that way.
  Task<> UpdateStarsAsync(int count) {
    std::vector<Ref<Object>> order = stars;
    if (services::CurrentLanguageIsRightToLeft()) std::ranges::reverse(order);
    for (int i = 0; i < std::ssize(order); ++i) {
      const Ref<Object> star = order[i];
      star->SetActive(i < count);
      if (i >= count) continue;
      star->SetLocalScale(0);
      if (starVFX) {
        const Ref<Object> burst = Instantiate(starVFX, star);
        burst->SetWorldPosition(star->WorldPosition());
        burst->DestroyAfter(kStarVfxSeconds);
      }
      Screens::PlaySfx("CheckScore");
      co_await TweenScale(star, 1, kStarSeconds).SetOwner(this);
    }
  }

  Task<> OnContinueButtonClicked() {
    if (closed) return {};
    Screens::Publish(GameState::Defreeze);
    continueBtn->SetInteractable(false);
    Screens::CloseOnce(*this, closed);
    Screens::Publish(GameState::BackToHome);
    return {};
  }

  Ref<Button> closeBtn, continueBtn;
  Ref<Text> time;
  std::vector<Ref<Object>> stars;
  Ref<Object> starVFX;
  Ref<Object> battlePassItem;
  Ref<Text> bpItemCountText;
  Ref<Droviq_WinningStreakIItem> _winningStreakIItem;
  float duration = 0;
  float elapsed = 0;
  bool closed = false;
  Subscriptions watches;
};

ZEMBREL_COMPONENT(VictoryPanel);

}  // namespace zembrel::minigames::droviq
