// The pop-ups between a running level and leaving it: the pause, and the quit that asks once more.

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/lose_list.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "minigames/droviq/screens/sound_switch.h"
#include "minigames/droviq/timer.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr float kPageSeconds = 0.2f;
constexpr float kPageOutFactor = 1.5f;

}  // namespace

// The level stands still under it. Resume and close go back in; quit asks once more.
class PausePanel : public PopupPanel {
 public:
  static void Describe(Fields<PausePanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(resumeBtn))
        .Add(FIELD(closeBtn))
        .Add(FIELD(quitBtn))
        .Add(FIELD(musicBtn))
        .Add(FIELD(soundBtn))
        .Add(FIELD(vibrateBtn));
  }

 private:
  void Init() override {
    leaving = false;
    musicBtn->Init();
    soundBtn->Init();
    vibrateBtn->Init();
    clicks.Add(Screens::OnClickOnce(resumeBtn, [this] { return LeaveWith(GameState::Resume); }));
    clicks.Add(Screens::OnClickOnce(closeBtn, [this] { return LeaveWith(GameState::Resume); }));
    clicks.Add(Screens::OnClickOnce(quitBtn, [this] { return OnQuitButtonClicked(); }));
  }

  Task<> OnQuitButtonClicked() {
    Screens::PlaySfx("IntoGame");
    return LeaveWith(GameState::Quit);
  }

  // The pop-up is gone before the state is published, so the level moves again, or the quit pop-up opens, over the
  // level itself.
  Task<> LeaveWith(GameState state) {
    if (std::exchange(leaving, true)) co_return;
    co_await UiStack()->Pop(1);
    Screens::Publish(state);
  }

  Ref<Button> resumeBtn, closeBtn, quitBtn;
  Ref<MusicAndSoundToggleItem> musicBtn, soundBtn, vibrateBtn;
  bool leaving = false;
};

ZEMBREL_COMPONENT(PausePanel);

// Asks once more before the level is given up. A player on a win streak first turns to a page of what the streak
// brings; quitting from either page loses the level.
class QuitLevelPopupPanel : public PopupPanel {
 public:
  static void Describe(Fields<QuitLevelPopupPanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(closeBtn))
        .Add(FIELD(quitBtn))
        .Add(FIELD(stayBtn))
        .Add(FIELD(group1))
        .Add(FIELD(group2))
        .Add(FIELD(_loseItemGroup))
        .Add(FIELD(starCountText));
  }

 private:
  void Init() override {
    step = 0;
    closed = false;
    reading = false;
    restPlace = group1->LocalPosition();
    _iconDic = Screens::UiIcons();
    clicks.Add(Screens::OnClickOnce(closeBtn, [this] { return OnQuitButtonClicked(); }));
    clicks.Add(Screens::OnClickOnce(quitBtn, [this] { return OnQuitButtonClicked(); }));
    clicks.Add(Screens::OnClickOnce(stayBtn, [this] { return OnStayButtonClicked(); }));
    GenerateLostObject().Forget();
  }

  Task<> GenerateLostObject() {
    co_await _loseItemGroup.SetAllLoseItem(_iconDic, Service<GameDataManager_Droviq>());
    UpdateStarCount();
  }

  void UpdateStarCount() {
    const auto* config = Service<DroviqGamePlayConfig>();
    const Timer* timer = Service<Timer>();
    if (!config || !timer || !config->CurrentLevelInfo || config->CurrentLevelInfo->duration <= 0) return;
    const float duration = config->CurrentLevelInfo->duration;
    starCountText->SetText(std::to_string(ScreenRules::StarCount((duration - timer->CurrentLevelTime) / duration)));
  }

  Task<> OnStayButtonClicked() {
    if (closed) return {};
    Screens::Publish(GameState::Resume);
    Screens::CloseOnce(*this, closed);
    return {};
  }

  // Close quits as quit does. While one of them reads the streak, the other waits for that read: a second read would
  // give up the level from the first page, past the streak's.
  Task<> OnQuitButtonClicked() {
    if (closed || reading) co_return;
    const Ref<QuitLevelPopupPanel> self(this);
    int streak = 0;
    {
      reading = true;
      const Finally done([self] {
        if (self) self->reading = false;
      });
      streak = co_await social::GetIntValueAsync(PlayerDB_Droviq::winStreak());
    }
    // A stay while the streak was read keeps the level, and the pop-up may have gone with it.
    if (!self || closed) co_return;
    if (streak < 1 || step != 0) {
      Screens::CloseOnce(*this, closed);
      KillTweens(group1);
      KillTweens(group2);
      Screens::Publish(GameState::Failure);
      co_return;
    }
    const float width = group1->Parent()->Size().x;
    TweenLocalPosition(group1, restPlace + Vec3(Screens::TowardsLineStart() * kPageOutFactor * width, 0, 0),
                       kPageSeconds)
        .SetUnscaled();
    TweenLocalPosition(group2, restPlace, kPageSeconds).SetUnscaled();
    ++step;
  }

  Ref<Button> closeBtn, quitBtn, stayBtn;
  Ref<Object> group1, group2;
  // Where the first page rests as the pop-up opens; the second page, of the same size, comes to rest there.
  Vec3 restPlace{0};
  LoseItemGroup _loseItemGroup;
  Ref<Text> starCountText;
  std::map<std::string, Sprite> _iconDic;
  int step = 0;
  bool closed = false;
  bool reading = false;
};

ZEMBREL_COMPONENT(QuitLevelPopupPanel);

}  // namespace zembrel::minigames::droviq
