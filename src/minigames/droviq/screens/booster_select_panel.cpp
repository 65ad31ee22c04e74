// The booster choice before a level: its number and difficulty, the two boosters to take in, and the streak's
// progress towards three wins.

#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/int_range.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/extensions.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/booster_view.h"
#include "minigames/droviq/screens/offers.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

// Stored levels, counted from 0: the boosters from the shown levels 12 and 14, the streak's area from 18.
constexpr int kLightningAbove = 10;
constexpr int kExtraTimeAbove = 12;
constexpr int kStreakAbove = 16;
constexpr float kGrowSeconds = 0.8f;
// The space between the boosters and the streak's area in the template.
constexpr float kStreakGap = 50;

}  // namespace

class BoosterSelectPanel : public ui::UIPanel, public ui::IParameterReceiver<BoosterSelectParameter> {
 public:
  static void Describe(Fields<BoosterSelectPanel>& f) {
    f.Base<UIPanel>()
        .Add(FIELD(closeBtn))
        .Add(FIELD(playButton))
        .Add(FIELD(_lightningBooster))
        .Add(FIELD(_extraTimeBooster))
        .Add(FIELD(lightningLock))
        .Add(FIELD(extraTimeLock))
        .Add(FIELD(levelText))
        .Add(FIELD(hardIcon))
        .Add(FIELD(extraHardIcon))
        .Add(FIELD(bottomArea))
        .Add(FIELD(fillBar))
        .Add(FIELD(informationButton))
        .Add(FIELD(informationBlockButton))
        .Add(FIELD(informationTips));
  }

  void InputParameter(BoosterSelectParameter choice) override {
    Init(choice.level, choice.winStreak, choice.levelInfo.get());
  }

  const Ref<LightningBoosterView>& lightningBooster() const { return _lightningBooster; }
  const Ref<ExtraTimeBoosterView>& extraTimeBooster() const { return _extraTimeBooster; }

 protected:
  Task<> OnEnter(CancellationToken token) override {
    co_await UIPanel::OnEnter(token);
    co_await Screens::PopIn(&GetObject()).KillOn(token);
  }
  Task<> OnExit(CancellationToken token) override {
    co_await UIPanel::OnExit(token);
    Clear();
  }

 private:
  void Init(int level, int winStreak, const LevelInfo_Droviq* levelInfo) {
    _cts.emplace(CancellationSource::Linked(DestroyToken()));
    started = false;
    closed = false;
    clicks.Add(Screens::OnClickOnce(closeBtn, [this] { return OnCloseButtonClicked(); }));
    clicks.Add(Screens::OnClickOnce(playButton, [this] { return OnPlayButtonClicked(); }));
    clicks.Add(Screens::OnClick(informationButton, [this] { informationTips->SetActive(true); }));
    clicks.Add(Screens::OnClick(informationBlockButton, [this] { informationTips->SetActive(false); }));
    _lightningBooster->GetObject().SetActive(level > kLightningAbove);
    lightningLock->SetActive(level <= kLightningAbove);
    _extraTimeBooster->GetObject().SetActive(level > kExtraTimeAbove);
    extraTimeLock->SetActive(level <= kExtraTimeAbove);
    bottomArea->SetActive(level > kStreakAbove);
    ShowWinStreakProgress(winStreak);
    if (levelInfo) {
      hardIcon->SetActive(levelInfo->badge == Badge_Droviq::hard);
      extraHardIcon->SetActive(levelInfo->badge == Badge_Droviq::extreme);
    }
    if (winStreak < 1) bottomArea->SetActive(false);
    FitWindow();
    levelText->SetText(Screens::GameText("chestLevelChestObjective", {std::to_string(SaturatedSum(level, 1))}));
  }

  // The window closes up over the streak's area while it is hidden, so that no empty band stands above Play.
  void FitWindow() {
    const Ref<Object> window = bottomArea->Parent();
    if (!fullHeight) fullHeight = window->Size().y;
    const float band = bottomArea->IsActive() ? 0 : bottomArea->Size().y + kStreakGap;
    window->SetSize(Vec2(window->Size().x, *fullHeight - band));
  }

  void Clear() {
    _cts.reset();
    clicks.Clear();
  }

  // Grows the bar by a third, with a sound, once for each new step of the streak; the same step again shows at once.
  void ShowWinStreakProgress(int winStreak) {
    const float share = ScreenRules::StreakShare(winStreak);
    if (share < 0) {
      fillBar->SetFillAmount(1);
      return;
    }
    SetProgressWithoutTime(0);
    if (winStreak == 0) return;
    PlayerData_Droviq& player = Service<GameDataManager_Droviq>()->PlayerData;
    // A step shown last that lies above the streak (a streak lost on another device, or a damaged record) would show
    // wins the player does not have, or no bar at all: the bar shows the streak, and grows from there.
    if (player.latestWinStreak > winStreak) {
      player.latestWinStreak = winStreak;
      Service<GameDataManager_Droviq>()->AsyncSave().Forget();
    }
    SetProgressWithoutTime(ScreenRules::StreakShare(player.latestWinStreak));
    if (player.latestWinStreak >= winStreak) return;
    player.latestWinStreak = winStreak;
    fillBar->SetFillAmount(1);
    Service<GameDataManager_Droviq>()->AsyncSave().Forget();
    Screens::PlaySfx("LevelUp");
    DroviqExtensions::DoProgressFillAmount(fillBar, share, kGrowSeconds).KillOn(_cts->Token());
  }

  void SetProgressWithoutTime(float amount) {
    const Ref<Object> parent = fillBar->GetObject().Parent();
    fillBar->GetObject().SetSize(Vec2(amount * parent->Size().x, fillBar->GetObject().Size().y));
  }

  Task<> OnCloseButtonClicked() {
    Screens::CloseOnce(*this, closed);
    return {};
  }

  Task<> OnPlayButtonClicked() {
    if (std::exchange(started, true)) return {};
    InGamePlayData_Droviq& next = Service<GameDataManager_Droviq>()->InGamePlayData();
    next.useBoosterLightning = _lightningBooster->isChecked();
    next.useBoosterExtraTime = _extraTimeBooster->isChecked();
    Screens::CloseOnce(*this, closed);
    DroviqExtensions::GameStart(Screens::Bus());
    return {};
  }

  Ref<Button> closeBtn, playButton, informationButton, informationBlockButton;
  Ref<LightningBoosterView> _lightningBooster;
  Ref<ExtraTimeBoosterView> _extraTimeBooster;
  Ref<Object> lightningLock, extraTimeLock, hardIcon, extraHardIcon, bottomArea, informationTips;
  Ref<Text> levelText;
  Ref<Image> fillBar;
  std::optional<CancellationSource> _cts;
  std::optional<float> fullHeight;  // the window's, with the streak's area
  bool started = false;
  bool closed = false;
  Subscriptions clicks;
};

ZEMBREL_COMPONENT(BoosterSelectPanel);

}  // namespace zembrel::minigames::droviq
