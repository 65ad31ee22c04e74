// The game's home screen: the next level with its difficulty, the host's coins and lives, the win streak, and the
// ways into a level, to the settings and back to the host.

#include "minigames/droviq/screens/home_panel.h"

#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/int_range.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/levels/level_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/offers.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "social/ui/core/container.h"
#include "social/ui/core/global_prompt.h"
#include "ui/ui_animation.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr int kFadeDelayMs = 500;
constexpr float kFadeSeconds = 1;
constexpr int kInputBlockMs = 6000;
constexpr int kLaurelDelayMs = 500;
constexpr int kTestCoins = 1000;

// Shows the badge of a level's difficulty; an unknown value leaves both as they are.
void ShowBadge(const LevelInfo_Droviq* level, Object& hard, Object& extreme) {
  if (!level) return;
  switch (level->badge) {
    case Badge_Droviq::hard:
      hard.SetActive(true);
      extreme.SetActive(false);
      break;
    case Badge_Droviq::extreme:
      hard.SetActive(false);
      extreme.SetActive(true);
      break;
    case Badge_Droviq::none:
      hard.SetActive(false);
      extreme.SetActive(false);
      break;
  }
}

// The record of a level, or null when it cannot be read at all: its file gone from the bundle, or no loop table to
// find it by. Such a level starts as the first level does; `unreadable`, when given, tells it apart from a damaged one.
Task<std::shared_ptr<LevelInfo_Droviq>> ReadLevelInfo(LevelManager_Droviq* levels, int level,
                                                      bool* unreadable = nullptr) {
  try {
    co_return co_await levels->GetLevelInfo(level);
  } catch (const std::exception& error) {
    LogError("Level {} could not be read: {}", level, error.what());
  }
  if (unreadable) *unreadable = true;
  co_return nullptr;
}

}  // namespace

// The coins and lives along the top, and the settings.
class HomePanelTopMenu : public Component {
 public:
  static void Describe(Fields<HomePanelTopMenu>& f) {
    f.Add(FIELD(settingButton)).Add(FIELD(coinCountText)).Add(FIELD(livesText)).Add(FIELD(livesButton));
  }

  void Init() {
    _coinDisPose = Progress().Watch(social::Counter::GameCoins).Subscribe([this](int coins) {
      coinCountText->SetText(std::to_string(coins));
    });
    livesWatch = Progress().Watch(social::Counter::Lives).Subscribe([this](int lives) {
      livesText->SetText(std::to_string(lives));
    });
    clicks.Add(Screens::OnClick(settingButton, [this] { OnSettingButtonClicked(); }));
    clicks.Add(Screens::OnClick(livesButton, [] { Screens::Stack()->PushAsync("GetMoreLivesPanel", false).Forget(); }));
  }
  void Clear() {
    clicks.Clear();
    _coinDisPose = {};
    livesWatch = {};
  }

 private:
  void OnDestroy() override { Clear(); }
  void OnSettingButtonClicked() {
    Screens::PlaySfx("IntoGame");
    Screens::Stack()->PushAsync("Droviq_SettingPanel", false).Forget();
  }

  Ref<Button> settingButton;
  Ref<Text> coinCountText;
  // The host's lives, which a level takes and a win gives back; a tap offers more.
  Ref<Text> livesText;
  Ref<Button> livesButton;
  Subscription _coinDisPose;
  Subscription livesWatch;
  Subscriptions clicks;
};

ZEMBREL_COMPONENT(HomePanelTopMenu);

// A label of the host's coins.
class OwnedCoin : public Component {
 public:
  static void Describe(Fields<OwnedCoin>& f) { f.Add(FIELD(coinText)); }

 private:
  void OnEnable() override {
    coinTextDispose = Progress().Watch(social::Counter::GameCoins).Subscribe([this](int coins) {
      coinText->SetText(std::to_string(coins));
    });
  }
  void OnDisable() override { coinTextDispose = {}; }

  Ref<Text> coinText;
  Subscription coinTextDispose;
};

ZEMBREL_COMPONENT(OwnedCoin);

// The page of the home panel: the play and exit buttons, the level number and its badge.
class HomePage : public Component {
 public:
  static void Describe(Fields<HomePage>& f) {
    f.Add(FIELD(playBtn))
        .Add(FIELD(_exitBtn))
        .Add(FIELD(levelNumberText))
        .Add(FIELD(hardIcon))
        .Add(FIELD(extraHardIcon))
        .Add(FIELD(laurel))
        .Add(FIELD(homePanelTopMenu))
        .Add(FIELD(_winningStreakIItem))
        .Method("OnAddCoinClicked", &HomePage::OnAddCoinClicked)
        .Method("OnClearCoinClicked", &HomePage::OnClearCoinClicked);
  }

  void Init() {
    _winningStreakIItem->Init();
    clicks.Add(Screens::OnClickOnce(playBtn, [this] { return OnPlayButtonClicked(); }));
    clicks.Add(Screens::OnClickOnce(_exitBtn, [this] { return OnExitGameClicked(); }));
    homePanelTopMenu->Init();
    Progress().Watch(social::Level::Droviq).Subscribe(this, [this](int level) {
      levelNumberText->SetText(std::to_string(SaturatedSum(level, 1)));
      return ShowLevelBadge(level);
    });
  }

  // Counts the level label up from one number to another. A float rounds the int range's end up past it.
  void RollingNumber(int startValue, int targetValue) {
    const Ref<Text> label = levelNumberText;
    TweenValue(this, static_cast<float>(startValue), static_cast<float>(targetValue),
               ScreenRules::RollingSeconds(targetValue),
               [label](float value) { label->SetText(std::to_string(ClampToInt(static_cast<std::int64_t>(value)))); })
        .SetEase(Ease::Linear);
  }

 private:
  void OnEnable() override { cts.emplace(CancellationSource::Linked(DestroyToken())); }
  void OnFirstFrame() override {
    Init();
    CountUp(cts->Token()).Forget();
  }
  void OnDestroy() override { clicks.Clear(); }

  Task<> CountUp(CancellationToken token) {
    co_await DelayMs(kLaurelDelayMs, token);
    laurel->SetActive(true);
    const int level = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
    RollingNumber(0, SaturatedSum(std::max(level, 0), 1));
  }

  Task<> ShowLevelBadge(int level) {
    auto* levels = Service<LevelManager_Droviq>();
    if (!levels) co_return;
    bool unreadable = false;
    const auto info = co_await ReadLevelInfo(levels, std::max(level, 0), &unreadable);
    if (!hardIcon) co_return;
    if (unreadable) {
      // It is played as the first level, which has no badge; an earlier level's would be wrong.
      hardIcon->SetActive(false);
      extraHardIcon->SetActive(false);
    }
    ShowBadge(info.get(), *hardIcon, *extraHardIcon);
  }

  Task<> OnPlayButtonClicked() {
    Screens::PlaySfx("IntoGame");
    // A level and its panels read these records as they go; one this device cannot read would stop them midway.
    if (!co_await PlayerDB_Droviq::ReadLevelRecords()) {
      social::Prompt().ShowMsg(Screens::HostText("dailyLoadFailed"), social::BaseGlobalPrompt::kToastSeconds,
                               &GetObject());
      co_return;
    }
    const int level = std::max((co_await Progress().Read(social::Level::Droviq)).value_or(0), 0);
    // The game may be left while its records are read, and its stack and levels go with it.
    auto* levels = Service<LevelManager_Droviq>();
    if (!levels) co_return;
    Task<int> streak = social::GetIntValueAsync(PlayerDB_Droviq::winStreak());
    // Without a record the booster choice shows no badge, and the level starts as the first one.
    Task<std::shared_ptr<LevelInfo_Droviq>> info = ReadLevelInfo(levels, level);
    co_await WhenAll(streak, info);
    const Ref<ui::UIStack> stack = Screens::Stack();
    const Ref<ui::UIPanel> home = GetObject().GetInParents<ui::UIPanel>();
    if (!stack || !home) co_return;
    // A panel that opens or closes as the reads end has its way first: one that closes leaves the home on top again.
    co_await WaitUntil([stack] { return stack->IsInteractable(); }, home->ExitToken());
    const auto* cache = ServiceIfAny<PlayerDBCache_Droviq>();
    if (!cache) co_return;
    // A panel the player opened during the reads (the settings, the streak's page, more lives) is where the player
    // went: the choice would open over it, and Play there would start the level under it.
    if (stack->TopPanel() != home) co_return;
    const BoosterSelectParameter choice{
        .level = std::max(cache->level, 0), .winStreak = streak.Result(), .levelInfo = info.Result()};
    stack->PushAsync<BoosterSelectParameter>("BoosterSelectPanel", choice, false).Forget();
  }

  Task<> OnExitGameClicked() {
    Screens::PlaySfx("IntoGame");
    Service<DroviqGameManager>()->ExitGame();
    return {};
  }

  void OnAddCoinClicked() { Progress().Add(social::Counter::GameCoins, kTestCoins); }
  void OnClearCoinClicked() { Progress().Reset(social::Counter::GameCoins); }

  Ref<Button> playBtn, _exitBtn;
  Ref<Text> levelNumberText;
  Ref<Object> hardIcon, extraHardIcon, laurel;
  Ref<HomePanelTopMenu> homePanelTopMenu;
  Ref<Droviq_WinningStreakIItem> _winningStreakIItem;
  std::optional<CancellationSource> cts;
  Subscriptions clicks;
};

ZEMBREL_COMPONENT(HomePage);

// The home screen's panel. It fades in from black each time it is pushed; a level hides it and shows it again.
class Droviq_HomePanel : public ui::UIPanel {
 public:
  static void Describe(Fields<Droviq_HomePanel>& f) {
    f.Base<UIPanel>().Add(FIELD(fadeInMask)).Add(FIELD(_debugBtn));
    f.Method("DisableAllInput", &Droviq_HomePanel::DisableAllInput)
        .Method("EnableAllInput", &Droviq_HomePanel::EnableAllInput);
  }

  // Ignores touches for 6 s from the last call, or until `EnableAllInput`.
  void DisableAllInput() {
    // An earlier block's wait would lift this one early.
    if (_cts) _cts->Cancel();
    _cts.emplace(CancellationSource::Linked(DestroyToken()));
    GetObject().GetOrAdd<CanvasGroup>()->SetBlocksRaycasts(false);
    EnableBlocksRaycastsAsync(_cts->Token()).Forget();
  }
  void EnableAllInput() { GetObject().GetOrAdd<CanvasGroup>()->SetBlocksRaycasts(true); }

 protected:
  Task<> OnEnter(CancellationToken token) override {
    co_await UIPanel::OnEnter(token);
    fadeInMask->SetColor(Color(0, 0, 0, 1));
    fadeInMask->GetObject().SetActive(true);
    co_await DelayMs(kFadeDelayMs, token);
    co_await ui::UIAnimation::DoBlackFadeIn(fadeInMask, kFadeSeconds);
    fadeInMask->GetObject().SetActive(false);
  }
  Task<> OnEnterBackground(Ref<UIPanel> pushPanel, CancellationToken token) override {
    co_await UIPanel::OnEnterBackground(pushPanel, token);
    co_await NextFrame(token);
  }

 private:
  void OnFirstFrame() override { _debugBtn->GetObject().SetActive(false); }

  Task<> EnableBlocksRaycastsAsync(CancellationToken token) {
    LogError("EnableBlocksRaycastsAsync");
    co_await DelayMs(kInputBlockMs, token);
    EnableAllInput();
  }

  Ref<Image> fadeInMask;
  Ref<Button> _debugBtn;
  std::optional<CancellationSource> _cts;
};

ZEMBREL_COMPONENT(Droviq_HomePanel);

// ---------------------------------------------------------------------------------------------------------------------

ZEMBREL_COMPONENT(Droviq_WinningStreakIItem);

void Droviq_WinningStreakIItem::Describe(Fields<Droviq_WinningStreakIItem>& f) {
  f.Base<WinningStreakBadge>().Add(FIELD(materials));
}

social::DbRef Droviq_WinningStreakIItem::StreakNode() const { return PlayerDB_Droviq::winningStreak(); }

void Droviq_WinningStreakIItem::TintTitle(Text& title, int index) {
  if (index < std::ssize(materials)) title.SetColor(materials[index]);
}

void Droviq_WinningStreakIItem::ShowInfo() {
  Screens::Stack()->PushAsync("Droviq_WinningStreakInfoPanel", false).Forget();
}

// ---------------------------------------------------------------------------------------------------------------------

ZEMBREL_COMPONENT(Droviq_InformationPanel);

void Droviq_InformationPanel::Describe(Fields<Droviq_InformationPanel>& f) { f.Base<shell::InformationPanel>(); }

// ---------------------------------------------------------------------------------------------------------------------

void TabButtonHandler::Describe(Fields<TabButtonHandler>& f) {
  f.Add(FIELD(_icon))
      .Add(FIELD(_selectedIconPos))
      .Add(FIELD(_unselectedIconPos))
      .Add(FIELD(_selectedIconScale))
      .Add(FIELD(_unselectedIconScale))
      .Add(FIELD(_targetScreen))
      .Method("Select", &TabButtonHandler::Select)
      .Method("UnSelect", &TabButtonHandler::UnSelect);
}

void TabButtonHandler::OnFocusTab(int index) {
  if (_targetScreen && index == _targetScreen->SiblingIndex()) {
    Select();
  } else {
    UnSelect();
  }
}

void TabButtonHandler::Select() {
  KillTweens(_icon);
  _icon->SetAnchoredPosition(_selectedIconPos);
  _icon->SetLocalScale(_selectedIconScale);
  // Shared by every tab icon of a run, and so in the run's registry rather than the visit's locator: only the first
  // selection since the program started goes without a punch, not the first of each visit.
  if (std::exchange(Shared<First>().value, false)) return;
  PunchScale(_icon, Vec3(kPunch), kPunchSeconds, 1, 0);
}

void TabButtonHandler::UnSelect() {
  KillTweens(_icon);
  _icon->SetAnchoredPosition(_unselectedIconPos);
  _icon->SetLocalScale(_unselectedIconScale);
}

ZEMBREL_COMPONENT(TabButtonHandler);

}  // namespace zembrel::minigames::droviq
