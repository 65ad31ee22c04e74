/*
 * Gives the game's screens their shared access to services, texts, ad counts, clicks and closing,
 * plus the base of its pop-ups. Text lookups go through one dictionary getter and fall back to the
 * key while no dictionary is ready; the two label components show such texts again when the game's
 * language changes. A pop-up refuses taps until its base enter has ended. After that two guards
 * work together: a flag per button binding drops taps while its handler runs, and the panel's own
 * `closed` flag lets only the first close request reach the stack.
 */
#include "minigames/droviq/screens/screen_kit.h"

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/text.h"
#include "engine/core/date_time.h"
#include "engine/core/finally.h"
#include "engine/core/shared.h"
#include "minigames/droviq/config.h"
#include "minigames/droviq/data/local_records.h"
#include "minigames/droviq/game_manager.h"
#include "minigames/droviq/quote_helper.h"
#include "minigames/droviq/screens/screen_rules.h"
#include "services/localization/localization.h"
#include "services/localization/rtl_mirror.h"
#include "services/text/right_to_left.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/audio_manager.h"
#include "ui/ui_animation.h"
#include "ui/ui_stack.h"

namespace zembrel::minigames::droviq {

namespace Screens {
namespace {

constexpr float kPopInSeconds = 0.1f;
constexpr float kPopInRatio = 1.05f;

// Null until the game, its manager and a loaded dictionary are all there, so callers have to be
// ready to show the key instead.
const services::LocalizationDictionary* GameDictionary() {
  DroviqGameManager* manager = Droviq_QuoteHelper::Existing() ? Service<DroviqGameManager>() : nullptr;
  return manager && manager->ld && manager->ld->IsReady() ? manager->ld.Get() : nullptr;
}

}  // namespace

IEventBus& Bus() {
  IEventBus* bus = Service<IEventBus>();
  if (!bus) throw InvalidOperation("The game's event bus is gone: its screens are used outside the game");
  return *bus;
}

void Publish(GameState state) { PublishGameState(Bus(), state); }

Ref<ui::UIStack> Stack() {
  ui::UIStack* stack = Service<ui::UIStack>();
  return stack ? Ref<ui::UIStack>(stack) : Ref<ui::UIStack>();
}

std::string GameText(std::string_view key, const std::vector<std::string>& args) {
  const services::LocalizationDictionary* dictionary = GameDictionary();
  const std::string text = dictionary ? (*dictionary)[key] : std::string(key);
  // The unfilled text goes along as well, so the conversion sees the translation apart from the
  // values put into it.
  return services::ToRTLString(services::FormatText(text, args), text);
}

std::string GameTextThen(std::string_view key, std::string_view after) {
  return GameTextBetween({}, key, fmt::format(" {}", after));
}

std::string GameTextBetween(std::string_view before, std::string_view key, std::string_view after) {
  const services::LocalizationDictionary* dictionary = GameDictionary();
  const std::string text = dictionary ? (*dictionary)[key] : std::string(key);
  return services::ToRTLString(fmt::format("{}{}{}", before, text, after), text);
}

// Unlike `GameText`, this does not fall back to the key: an empty result tells the caller to leave
// the label alone.
std::optional<std::string> GameTextOf(const Text& label) {
  const services::LocalizationDictionary* dictionary = GameDictionary();
  const std::string key = label.TextKey();
  if (!dictionary || key.empty() || !dictionary->ContainsKey(key)) return std::nullopt;
  return GameText(key);
}

// Without a manager nothing is subscribed, and one that appears later is not followed.
void FollowGameTexts(Mortal* owner, std::function<void()> refresh) {
  DroviqGameManager* manager = Droviq_QuoteHelper::Existing() ? Service<DroviqGameManager>() : nullptr;
  if (manager) manager->TextsChanged().Subscribe(owner, [refresh = std::move(refresh)](const Unit&) { refresh(); });
}

std::string HostText(std::string_view key, const std::vector<std::string>& args) { return services::Tr(key, args); }

shell::IAudioManager& Audio() { return Provided<shell::IAudioManager>(); }

void PlaySfx(const std::string& name) {
  if (auto* audio = FindShared<shell::IAudioManager>()) audio->PlaySfx(name);
}

shell::AdManager* Ads() { return FindShared<shell::AdManager>(); }

bool CanShowInterstitial() {
  const shell::AdManager* ads = Ads();
  return ads && ads->CanShowInterstitialAd();
}

void CountRewardView(PlayerData_Droviq& player, std::int64_t nowMillis) {
  // The stamp moves before the count is set, because a watcher of the count may compare the stamp
  // with today, as the in-level purchase panel does. With 4 views stamped yesterday, a view today
  // sets the count to 0 and then 1; the next one today makes it 2 and leaves the stamp.
  if (ScreenRules::IsEarlierUtcDay(player.latestRewardVideoDate, nowMillis)) {
    player.latestRewardVideoDate = nowMillis;
    player.rewardAdViewTime.Set(0);
  }
  player.rewardAdViewTime.Set(player.rewardAdViewTime.Get() + 1);
}

bool CountLifeAd(PlayerData_Droviq& player, std::int64_t givenAt, std::int64_t nowMillis) {
  // Zero or less means that no life ad was given.
  if (givenAt <= 0 || givenAt == player.lifeAdCounted) return false;
  player.lifeAdCounted = givenAt;
  // An ad given at 23:59 UTC and handled at 00:01 is remembered as counted, yet adds nothing to
  // the new day. The result is still true, as `lifeAdCounted` has changed.
  if (!ScreenRules::IsEarlierUtcDay(givenAt, nowMillis)) CountRewardView(player, givenAt);
  return true;
}

const std::map<std::string, Sprite>& UiIcons() {
  // Static, so that the returned reference stays valid when there is no catalogue.
  static const std::map<std::string, Sprite> kNone;
  const SpriteCenter_Droviq* sprites = Service<SpriteCenter_Droviq>();
  return sprites ? sprites->GetUIIconDic() : kNone;
}

Sprite UiIcon(const std::string& name) {
  const auto& icons = UiIcons();
  const auto found = icons.find(name);
  if (found != icons.end()) return found->second;
  LogError("The game's sprite catalogue has no UI icon \"{}\"", name);
  return {};
}

Tween PopIn(Ref<Object> target) { return ui::UIAnimation::DoPanelEnterAnimation(target, kPopInSeconds, kPopInRatio); }

namespace {

// Ends with the enter, or as the panel begins to leave or is destroyed before that enter has ended.
Task<> TakeTapsAfter(Ref<CanvasGroup> group, Task<> baseEnter, CancellationToken leaving) {
  // Runs on every way out, also when the base enter throws, so the panel is not left deaf to taps.
  // The group may be gone by then.
  const Finally takeTaps([group] {
    if (group) group->SetInteractable(true);
  });
  try {
    co_await WithCancellation(std::move(baseEnter), std::move(leaving));
  } catch (const Cancelled&) {
    // Left before it had come in.
  }
}

}  // namespace

void EnterBeforeTaps(ui::UIPanel& panel, Task<> baseEnter) {
  const Ref<CanvasGroup> group = panel.GetObject().GetOrAdd<CanvasGroup>();
  // Taps go off before the task starts: if the enter ended at once, the opposite order would
  // switch them off for good.
  group->SetInteractable(false);
  TakeTapsAfter(group, std::move(baseEnter), panel.ExitToken()).Forget();
}

namespace {

// The flag is shared and the handler is held by value, so both outlast a subscription that ends
// while the handler still runs.
Task<> RunGuarded(std::shared_ptr<bool> running, std::function<Task<>()> handler) {
  *running = true;
  try {
    co_await handler();
  } catch (...) {
    *running = false;
    // The flag is cleared before the error goes on, so the button answers again after a failed
    // handler.
    throw;
  }
  *running = false;
}

}  // namespace

Subscription OnClickOnce(const Ref<Button>& button, std::function<Task<>()> handler) {
  // Each binding has its own flag, so two buttons of one panel do not block each other; their
  // handlers need `closed` for that.
  return button->onClick.Subscribe([running = std::make_shared<bool>(false), handler = std::move(handler)] {
    if (*running) return Task<>();
    return RunGuarded(running, handler);
  });
}

Subscription OnClick(const Ref<Button>& button, std::function<void()> handler) {
  return button->onClick.Subscribe(std::move(handler));
}

namespace {

Task<> PopWhenOnTop(Ref<ui::UIPanel> panel) {
  const Ref<ui::UIStack> stack = panel->UiStack();
  const CancellationToken leaving = panel->ExitToken();
  while (stack && stack->TopPanel() != panel) {
    // `Pop(1)` takes whatever is on top, so a panel that is already leaving must not reach it and
    // remove another.
    if (leaving.IsCancelled()) co_return;
    co_await NextFrame(leaving);
  }
  if (stack) co_await stack->Pop(1);
}

}  // namespace

void CloseOnce(ui::UIPanel& panel, bool& closed) {
  // `closed` is set at once, even if the pop has to wait or there is no stack, so handlers can
  // test it after each wait.
  if (std::exchange(closed, true) || !panel.UiStack()) return;
  PopWhenOnTop(&panel).Forget();
}

std::int64_t NowMillis() { return DateTime::Utc(Time::Now()).UnixMillis(); }

float TowardsLineStart() { return services::CurrentLanguageIsRightToLeft() ? 1 : -1; }

}  // namespace Screens

Task<> PopupPanel::OnEnter(CancellationToken token) {
  Screens::EnterBeforeTaps(*this, UIPanel::OnEnter(token));
  Init();
  Screens::PopIn(&GetObject());
  return {};
}

Task<> PopupPanel::OnExit(CancellationToken token) {
  co_await UIPanel::OnExit(token);
  // Bindings stay alive during the base exit and end only after it.
  Clear();
}

ZEMBREL_COMPONENT(GameTexts);

void GameTexts::OnCreate() {
  for (const Ref<Text>& label : GetObject().GetAllInChildren<Text>(Inactive::Include)) {
    // Keys are collected once, hidden labels included. The dictionary has to be ready by now,
    // since later language changes go over these labels only.
    if (Screens::GameTextOf(*label)) keyed.emplace_back(label, label->TextKey());
  }
  Show();
  Screens::FollowGameTexts(this, [this] { Show(); });
}

void GameTexts::Show() {
  for (const auto& [label, key] : keyed) {
    // A label may have been destroyed since it was collected.
    if (label) label->SetText(Screens::GameText(key));
  }
}

ZEMBREL_COMPONENT(GameText);

void GameText::Describe(Fields<GameText>& f) {
  f.Base<Text>().Add(FIELD(key), LocalizationKeyAttribute{"droviq"}).Add(FIELD(args));
}

void GameText::OnCreate() {
  // The base goes first, so that the game's text is the last one set.
  Text::OnCreate();
  SetText(Screens::GameText(key, args));
  Screens::FollowGameTexts(this, [this] { SetText(Screens::GameText(key, args)); });
}

}  // namespace zembrel::minigames::droviq
