/*
 * Shared helpers for the game's components: starting a level, showing the time left of a period,
 * small tweens, and granting rewards. A countdown joins a watch on the end time with a ticker that
 * each new value replaces, and both live until the returned handle is disposed. Rewards given by
 * name are turned into a typed stock or a period's end time, and their writes are started without
 * waiting for the result.
 */
#include "minigames/droviq/extensions.h"

#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/scene/object_tweens.h"
#include "minigames/droviq/data/player_db.h"
#include "minigames/kit/remote_writes.h"
#include "social/backend/progress.h"
#include "social/backend/readers.h"

namespace zembrel::minigames::droviq::DroviqExtensions {
namespace {

constexpr double kMinute = 60;

std::int64_t NowMillis() { return DateTime::Utc(Time::Now()).UnixMillis(); }

// Whether the period is over, as a countdown shows it.
void ShowOver(const Ref<Text>& text, const std::function<void(bool)>& ended, bool over) {
  if (text) text->GetObject().SetActive(!over);
  if (ended) ended(over);
}

Task<> TickCountDown(Ref<Text> text, std::function<void(bool)> ended, std::int64_t end, CancellationToken token) {
  while (!token.IsCancelled()) {
    // Worked out from the clock in each round, so late wake-ups do not add up. With 900 ms left
    // this is 0.9: not over yet, and shown as "00:00".
    const double left = static_cast<double>(end - NowMillis()) / 1000;
    if (left <= 0) {
      ShowOver(text, ended, true);
      co_return;
    }
    if (text) text->SetText(CountDownText(left));
    co_await Delay(1, token);
  }
}

// One countdown: its database watch and its ticker.
struct CountDown {
  std::optional<CancellationSource> ticker;
  Subscription watch;

  void StopTicker() {
    if (ticker) ticker->Cancel();
    ticker.reset();
  }
};

}  // namespace

void GameStart(IEventBus& bus) {
  LogInfo("GameStart");
  // On `BeforeStart` the navigation hides the home and shows the in-level panel; `Start` then
  // resets the play's data and takes the life.
  PublishGameState(bus, GameState::BeforeStart);
  PublishGameState(bus, GameState::Start);
}

// Both sides are local times, which is why `ConvertLongToDateTimeUtc` returns one. A stored 0
// becomes a moment in 1970 and counts as expired.
bool IsExpired(DateTime end) { return end < DateTime::Local(Time::Now()); }

std::int64_t ConvertDateTimeToLongUtc(DateTime time) { return time.UnixMillis(); }

DateTime ConvertLongToDateTimeUtc(std::int64_t milliseconds) {
  return DateTime::FromUnixMillis(milliseconds).ToLocalTime();
}

std::string CountDownText(double secondsLeft) {
  // The fraction is cut off: 3725.9 gives "1:02:05", 59.9 gives "00:59", and 90000 gives
  // "25:00:00".
  const auto total = static_cast<std::int64_t>(secondsLeft);
  const std::int64_t hours = total / 3600;
  const std::int64_t minutes = total / 60 % 60;
  const std::int64_t seconds = total % 60;
  if (hours > 0) return fmt::format("{}:{:02}:{:02}", hours, minutes, seconds);
  return fmt::format("{:02}:{:02}", minutes, seconds);
}

Subscription SubscribeToCountDownText(realtime::DbRef endTime, Ref<Text> text, std::function<void(bool)> ended) {
  // Owned by the returned handle alone. The watch's callback holds it weakly, since the watch is a
  // part of it and a strong hold would be a cycle.
  auto countDown = std::make_shared<CountDown>();
  // The end is only read: a past end means the same as none, and clearing it here would race a grant that another
  // device makes, which raises the end to its own now and then adds to it, and would lose the grant.
  countDown->watch = social::OnLongValueChangedAsObservable(endTime).Subscribe(
      [countDown = std::weak_ptr(countDown), text, ended](std::int64_t end) {
        const auto self = countDown.lock();
        if (!self) return;
        const bool over = end <= NowMillis();
        ShowOver(text, ended, over);
        // The ticker of the earlier end stops before another starts; otherwise two of them would
        // write different times into one text.
        self->StopTicker();
        if (over) return;
        self->ticker.emplace();
        TickCountDown(text, ended, end, self->ticker->Token()).Forget();
      });
  // This capture keeps the countdown alive, so the caller has to keep the handle for as long as
  // the text should tick.
  return Subscription([countDown] {
    countDown->StopTicker();
    countDown->watch.Dispose();
  });
}

Task<> Shake(Ref<Object> target, float enlarge, float shrink, float enlargeTime, float shrinkTime,
             CancellationToken token) {
  co_await TweenScale(target, enlarge, enlargeTime).KillOn(token);
  // Without this check a pulse cancelled while growing would still start its second tween.
  if (token.IsCancelled()) co_return;
  co_await TweenScale(target, shrink, shrinkTime).KillOn(token);
}

Tween DoProgressFillAmount(Ref<Image> image, float fraction, float duration) {
  Object& object = image->GetObject();
  // In a parent 400 wide, a fraction of 0.25 gives 100; without a parent the width goes to 0. The
  // height stays as it is.
  const float width = object.Parent() ? object.Parent()->Size().x * fraction : 0;
  return TweenSizeDelta(&object, {width, object.SizeDelta().y}, duration);
}

void Init(ILoseItem& row, const std::map<std::string, Sprite>& icons, int winStreak) {
  if (winStreak < 1 || winStreak > 3) return;
  const auto icon = icons.find(fmt::format("crown{}", winStreak));
  // A missing icon gives an empty sprite, and the row still gets its count.
  row.Init(icon == icons.end() ? Sprite() : icon->second, winStreak);
}

void AddReward(const RewardItem_Droviq& item) {
  LogInfo("Reward {} x{}", RewardTypeName(item.type), item.amount);
  switch (item.type) {
    // The currency is shared by the games and changes through `Progress()` only; the cases below
    // add to this game's own stock nodes.
    case RewardType::Coin: Progress().Add(social::Counter::Currency, item.amount); break;
    case RewardType::Magnet: AddToStock(PlayerDB_Droviq::magnetInv(), item.amount); break;
    case RewardType::Undo: AddToStock(PlayerDB_Droviq::undoInv(), item.amount); break;
    case RewardType::Shuffle: AddToStock(PlayerDB_Droviq::shuffleInv(), item.amount); break;
    case RewardType::FreezeTime: AddToStock(PlayerDB_Droviq::freezeTimeInv(), item.amount); break;
    case RewardType::ExtraTime: AddToStock(PlayerDB_Droviq::extraTimeInv(), item.amount); break;
    case RewardType::SuperLightning: AddToStock(PlayerDB_Droviq::lightningInv(), item.amount); break;
    // Other types have been logged above but grant nothing.
    default: break;
  }
}

void AddReward(const std::string& name, int amount) {
  const std::pair<std::string_view, RewardType> stocks[] = {
      {"Coins", RewardType::Coin},          {"Coin", RewardType::Coin},
      {"Magnet", RewardType::Magnet},       {"Undo", RewardType::Undo},
      {"Shuffle", RewardType::Shuffle},     {"FreezeTime", RewardType::FreezeTime},
      {"ExtraTime", RewardType::ExtraTime}, {"SuperLightning", RewardType::SuperLightning},
  };
  for (const auto& [stock, type] : stocks) {
    if (name == stock) return AddReward(RewardItem_Droviq{type, amount, 0});
  }
  // Functions and not references, so that a node is built only for the name that matches, and an
  // unknown name asks for no signed-in player.
  const std::pair<std::string_view, realtime::DbRef (*)()> periods[] = {
      {"UnlimitedLife", &PlayerDB_Droviq::unlimitedLivesEndingTime},
      {"UnlimitedSuperLightning", &PlayerDB_Droviq::unlimitedLightningEndingTime},
      {"UnlimitedExtraTime", &PlayerDB_Droviq::unlimitedExtraTimeEndingTime},
      {"DoubleWeekly", &PlayerDB_Droviq::doubleWeeklyEndingTime},
  };
  for (const auto& [period, reference] : periods) {
    // The amount counts minutes here: 30 becomes 1800 seconds, which `AddTimeAsync` passes on as
    // 1,800,000 milliseconds.
    if (name == period) AddTimeAsync(reference(), amount * kMinute).Forget();
  }
}

void AddRewards(const std::vector<RewardItem_Droviq>& items) {
  for (const RewardItem_Droviq& item : items) AddReward(item);
}

Task<> AddTimeAsync(realtime::DbRef endTime, double seconds) {
  // A grant on a period that has already ended starts now, so that none of it is lost.
  return social::ExtendWithLvAsync(std::move(endTime), NowMillis(), static_cast<std::int64_t>(seconds * 1000));
}

}  // namespace zembrel::minigames::droviq::DroviqExtensions
