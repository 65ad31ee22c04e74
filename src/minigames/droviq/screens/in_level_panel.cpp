#include "minigames/droviq/screens/in_level_panel.h"

#include <charconv>

#include "engine/canvas/button.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "engine/core/int_range.h"
#include "engine/host/launch_options.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/game_data_manager.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/levels/level_info.h"
#include "minigames/droviq/play/game_player_manager.h"
#include "minigames/droviq/play/slot_bar.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/goals_bar.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "minigames/droviq/timer.h"
#include "minigames/kit/star_controller.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {

// A booster of the bar: its stock, the stored level that unlocks it, what a tap with stock does, and the pack offered
// when the stock is out.
struct BottomBar::Booster {
  DbRef (*stock)();
  int unlockLevel;
  void (Droviq_GamePlayerManager::*activate)();
  InGameItemInputParameter offer;
};

namespace {

// The level is counted from 0, so the magnet is first usable on the level shown as 3.
const std::array<BottomBar::Booster, 4>& Boosters() {
  static const std::array<BottomBar::Booster, 4> kBoosters{{
      {PlayerDB_Droviq::magnetInv,
       2,
       &Droviq_GamePlayerManager::OnMagnetActivate,
       {"notEnoughBoostersPopupMagnet", "Magnet", 3, 290, InGameItemType::Magnet}},
      {PlayerDB_Droviq::undoInv,
       4,
       &Droviq_GamePlayerManager::OnReturnActivate,
       {"notEnoughBoostersPopupUndo", "Undo", 3, 120, InGameItemType::Undo}},
      {PlayerDB_Droviq::shuffleInv,
       6,
       &Droviq_GamePlayerManager::OnBlowActivate,
       {"notEnoughBoostersPopupShuffle", "Shuffle", 3, 190, InGameItemType::Shuffle}},
      {PlayerDB_Droviq::freezeTimeInv,
       8,
       &Droviq_GamePlayerManager::OnFreezeActivate,
       {"notEnoughBoostersPopupFreezeTime", "FreezeTime", 3, 240, InGameItemType::Freeze}},
  }};
  return kBoosters;
}

// A booster button's children, by their place.
enum BoosterChild { kIcon = 0, kCount = 1, kMore = 2, kLock = 3 };

}  // namespace

// ---------------------------------------------------------------------------------------------------------------------

ZEMBREL_COMPONENT(TopBar);

void TopBar::Describe(Fields<TopBar>& f) {
  f.Add(FIELD(timeText))
      .Add(FIELD(_starController))
      .Add(FIELD(_goalsBar))
      .Add(FIELD(LevelText))
      .Add(FIELD(pauseButton))
      .Add(FIELD(eventItemInfo))
      .Add(FIELD(eventItemCount))
      .Add(FIELD(nextLevelBtn))
      .Add(FIELD(inputField))
      .Add(FIELD(interactableMask));
}

void TopBar::Init() {
  LogInfo("TopBar Init");
  IEventBus& bus = Screens::Bus();
  bus.Register(this, &TopBar::UpdatePanelInfo);
  bus.Register(this, &TopBar::OnItemClicked);
  pauseWatch = pauseButton->onClick.Subscribe([this] { OnSettingButtonClicked(); });
  timeText->SetText("");
  gameStart = true;
  _goalsBar->Init();
}

void TopBar::Clear() {
  _goalsBar->Clear();
  pauseWatch = {};
  if (IEventBus* bus = ServiceIfAny<IEventBus>()) {
    bus->Remove(this, &TopBar::UpdatePanelInfo);
    bus->Remove(this, &TopBar::OnItemClicked);
  }
}

void TopBar::SetInteractable(bool value) {
  _interactable = value;
  pauseButton->SetInteractable(value);
  interactableMask->SetActive(!value);
}

Ref<Object> TopBar::TimeText() const { return &timeText->GetObject(); }

void TopBar::OnEnable() {
  // The developer's controls win a level at once or choose the level to play.
  const bool dev = Shared<LaunchOptions>().dev;
  nextLevelBtn->GetObject().Parent()->SetActive(dev);
  if (dev) {
    devWatches.Add(nextLevelBtn->onClick.Subscribe([this] { OnNextLevelButtonClicked(); }));
    devWatches.Add(inputField->onValueChanged.Subscribe([this](const std::string& text) { OnTestLevelChanged(text); }));
  }
  if (Droviq_QuoteHelper::Existing()) UpdateLevelText().Forget();
}

void TopBar::OnDisable() { devWatches.Clear(); }

void TopBar::OnUpdate() {
  if (!gameStart) return;
  // The panel over a running level stands on no panel stack, so no stack hands it the back key: it presses the button
  // marked for it (the pause) itself, while none of the game's panels shows over the level and the stack is at rest.
  if (ui::BackKey::WentDown()) {
    const Ref<ui::UIStack> stack = Screens::Stack();
    const Ref<ui::UIPanel> top = stack ? stack->TopPanel() : nullptr;
    if (stack && stack->IsInteractable() && (!top || !top->GetObject().IsActiveInHierarchy())) {
      ui::BackKey::PressIn(GetObject());
    }
  }
  const auto* config = Service<DroviqGamePlayConfig>();
  const Timer* timer = Service<Timer>();
  if (!config || !timer || !config->CurrentLevelInfo) return;
  const float duration = config->CurrentLevelInfo->duration;
  const float remaining = duration - timer->CurrentLevelTime;
  if (const long long seconds = ScreenRules::CountdownSeconds(remaining); seconds != countdownSeconds) {
    countdownSeconds = seconds;
    countdown = ScreenRules::CountdownText(remaining);
  }
  timeText->SetText(countdown);
  if (duration > 0) _starController->SetValue(remaining / duration);
}

Task<> TopBar::UpdateLevelText() {
  const int level = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
  const auto* field = Service<Droviq_GamePlayerManager>();
  const int shown = field && field->testLevelIndex != -1 ? field->testLevelIndex : SaturatedSum(level, 1);
  LevelText->SetText(Screens::GameTextThen("mainScreenLevel", std::to_string(shown)));
}

void TopBar::UpdatePanelInfo(const OnGameStateChangedEvemt& event) {
  // A level played again after its loss starts with none collected, as its failure left the count.
  if (event.state == GameState::Start || event.state == GameState::Restart) eventItemInfo->SetActive(false);
  if (event.state == GameState::Start || event.state == GameState::Resume) UpdateLevelText().Forget();
}

void TopBar::OnItemClicked(const OnEventItemClicked&) {
  const int count = Service<GameDataManager_Droviq>()->InGamePlayData().battlePassItemCollectedCount;
  eventItemCount->SetText(std::to_string(count));
  eventItemInfo->SetActive(count != 0);
}

void TopBar::OnSettingButtonClicked() {
  LogInfo("OnSettingButtonClicked");
  // Only a level in play is paused. One that has ended, or waits under an offer, would stand still under the pop-up
  // that it opens: the victory's stars appear in game time, and its buttons never came.
  if (!LevelInPlay()) return;
  Screens::Publish(GameState::Pause);
  Screens::Stack()->PushAsync("PausePanel", false).Forget();
}

void TopBar::OnNextLevelButtonClicked() { Screens::Publish(GameState::Victory); }

void TopBar::OnTestLevelChanged(const std::string& text) {
  int level = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  if (error != std::errc() || end != text.data() + text.size()) return;
  if (auto* field = Service<Droviq_GamePlayerManager>()) field->testLevelIndex = level;
}

// ---------------------------------------------------------------------------------------------------------------------

ZEMBREL_COMPONENT(BottomBar);

void BottomBar::Describe(Fields<BottomBar>& f) {
  f.Add(FIELD(magnetBtn))
      .Add(FIELD(undoBtn))
      .Add(FIELD(shuffleBtn))
      .Add(FIELD(freezeBtn))
      .Add(FIELD(magnetCountText))
      .Add(FIELD(undoCountText))
      .Add(FIELD(shuffleCountText))
      .Add(FIELD(freezeCountText))
      .Add(FIELD(interactableMask))
      .Add(FIELD(pauseBtn));
}

void BottomBar::OnEnable() {
  // The developer's pause of the bar pushes the pop-up before it pauses, unlike the top bar's.
  const bool dev = Shared<LaunchOptions>().dev;
  if (pauseBtn) pauseBtn->GetObject().Parent()->SetActive(dev);
  if (dev && pauseBtn) devWatches.Add(pauseBtn->onClick.Subscribe([this] { OnPauseButtonClicked(); }));
}

void BottomBar::OnDisable() { devWatches.Clear(); }

void BottomBar::Init() {
  Screens::Bus().Register(this, &BottomBar::OnGameRestartOrStart);
  const std::array buttons{magnetBtn, undoBtn, shuffleBtn, freezeBtn};
  const std::array texts{magnetCountText, undoCountText, shuffleCountText, freezeCountText};
  for (int i = 0; i < std::ssize(buttons); ++i) {
    clickWatches.Add(Screens::OnClickOnce(buttons[i], [this, i] { return OnBoosterButtonClicked(i); }));
    stockWatches.Add(
        SubscribeToView(Boosters()[i].stock(), texts[i], Boosters()[i].unlockLevel, &buttons[i]->GetObject()));
  }
}

void BottomBar::Clear() {
  if (IEventBus* bus = ServiceIfAny<IEventBus>()) bus->Remove(this, &BottomBar::OnGameRestartOrStart);
  clickWatches.Clear();
  stockWatches.Clear();
}

void BottomBar::SetInteractable(bool value) {
  _interactable = value;
  interactableMask->SetActive(!value);
}

void BottomBar::SetBtnAndMarkActive(Object& button, bool unlocked, bool outOfStock) {
  button.Child(kIcon)->SetActive(unlocked);
  button.Child(kCount)->SetActive(unlocked && !outOfStock);
  button.Child(kMore)->SetActive(unlocked && outOfStock);
  button.Child(kLock)->SetActive(!unlocked);
  button.Get<Button>()->SetInteractable(unlocked);
}

namespace {

Task<> ShowStock(int stock, Ref<Text> countText, int unlockLevel, Ref<Object> button) {
  countText->SetText(std::to_string(stock));
  const int level = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
  if (button) BottomBar::SetBtnAndMarkActive(*button, level >= unlockLevel, stock < 1);
}

}  // namespace

Subscription BottomBar::SubscribeToView(realtime::DbRef stock, Ref<Text> countText, int unlockLevel,
                                        Ref<Object> button) {
  return social::OnIntValueChangedAsObservable(stock).Subscribe(
      [countText, unlockLevel, button](int value) { return ShowStock(value, countText, unlockLevel, button); });
}

void BottomBar::OnGameRestartOrStart(const OnGameStateChangedEvemt& event) {
  if (event.state != GameState::Start && event.state != GameState::Restart) return;
  RefreshAll().Forget();
  Screens::Bus().Publish(OnInGameObjectAfterClicked{});
}

void BottomBar::OnPauseButtonClicked() {
  // As the top bar's: a level that has ended, or waits under an offer, is not paused.
  if (!LevelInPlay()) return;
  Screens::Stack()->PushAsync("PausePanel", false).Forget();
  Screens::Publish(GameState::Pause);
}

Task<> BottomBar::RefreshAll() {
  std::array<int, 4> stocks{};
  for (int i = 0; i < std::ssize(stocks); ++i) stocks[i] = co_await social::GetIntValueAsync(Boosters()[i].stock());
  const int level = (co_await Progress().Read(social::Level::Droviq)).value_or(0);
  const std::array buttons{magnetBtn, undoBtn, shuffleBtn, freezeBtn};
  for (int i = 0; i < std::ssize(buttons); ++i) {
    SetBtnAndMarkActive(buttons[i]->GetObject(), level > Boosters()[i].unlockLevel - 1, stocks[i] < 1);
  }
}

Task<> BottomBar::OnBoosterButtonClicked(int index) {
  const Booster& booster = Boosters()[index];
  const int stock = co_await social::GetIntValueAsync(booster.stock());
  if (stock >= 1) {
    // The play field spends the stock and decides whether the booster may act now.
    if (auto* field = Service<Droviq_GamePlayerManager>()) (field->*booster.activate)();
    co_return;
  }
  Service<GameDataManager_Droviq>()->InGamePlayData().InGameItemInputParameter = booster.offer;
  co_await Screens::Stack()->PushAsync<InGameItemInputParameter>("InGameItemPurchasePanel", booster.offer, false);
}

// ---------------------------------------------------------------------------------------------------------------------

ZEMBREL_COMPONENT(RuntimeGamePlayPanel);

void RuntimeGamePlayPanel::Describe(Fields<RuntimeGamePlayPanel>& f) {
  f.Base<UIPanel>()
      .Add(FIELD(cookieImage))
      .Add(FIELD(_topBar))
      .Add(FIELD(_bottomBar))
      .Add(FIELD(containers))
      .Add(FIELD(image_BottomBG))
      .Add(FIELD(bg_RocketClose));
}

void RuntimeGamePlayPanel::OnCreate() {
  UIPanel::OnCreate();
  // The cookie count and the booster stocks are hidden until play shows them.
  PrepareGlyphs(GetObject());
  Init();
}

void RuntimeGamePlayPanel::Init() {
  if (_isInitialized) return;
  LogInfo("RuntimeGamePlayPanel Init");
  _topBar->Init();
  _bottomBar->Init();
  containers->Init();
  _isInitialized = true;
  CheckIfChangeBottomBG();
}

void RuntimeGamePlayPanel::Clear() {
  if (!_isInitialized) return;
  _topBar->Clear();
  _bottomBar->Clear();
  _isInitialized = false;
}

void RuntimeGamePlayPanel::Refresh() {
  Clear();
  Init();
}

void RuntimeGamePlayPanel::CheckIfChangeBottomBG() { image_BottomBG->SetSprite(bg_RocketClose); }

Ref<Object> RuntimeGamePlayPanel::CookieImage() const { return &cookieImage->GetObject(); }

}  // namespace zembrel::minigames::droviq
