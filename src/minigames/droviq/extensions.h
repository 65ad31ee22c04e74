#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/assets/sprite.h"
#include "engine/async/tween.h"
#include "engine/core/date_time.h"
#include "engine/scene/object.h"
#include "minigames/droviq/data/local_records.h"
#include "minigames/droviq/events.h"
#include "realtime/client/reference.h"

namespace zembrel {
class Text;
class Image;
}  // namespace zembrel

// Operations that many of the game's components share.
namespace zembrel::minigames::droviq::DroviqExtensions {

// Publishes `BeforeStart`, then `Start`.
void GameStart(IEventBus& bus);

// Whether the end lies before now.
bool IsExpired(DateTime end);
std::int64_t ConvertDateTimeToLongUtc(DateTime time);
DateTime ConvertLongToDateTimeUtc(std::int64_t milliseconds);

// Follows an end time in Unix milliseconds: the text shows the time left, ticking each second ("h:mm:ss" from an
// hour up, counting all the hours; else "mm:ss"), and is hidden once the end has passed. The end is only read.
// `ended` hears whether the period is over, on every value and as the end passes. Disposing the handle ends it all.
Subscription SubscribeToCountDownText(realtime::DbRef endTime, Ref<Text> text, std::function<void(bool)> ended = {});
// The text of the time left.
std::string CountDownText(double secondsLeft);

// A scale pulse: to `enlarge` over `enlargeTime`, then to `shrink` over `shrinkTime`.
Task<> Shake(Ref<Object> target, float enlarge, float shrink, float enlargeTime, float shrinkTime,
             CancellationToken token = {});
// Widens the image to that share of its parent's width.
Tween DoProgressFillAmount(Ref<Image> image, float fraction, float duration);

// A row of the lose list: an icon and a count. The screens make them.
class ILoseItem {
 public:
  virtual ~ILoseItem() = default;
  virtual void Init(const Sprite& icon, int count) = 0;
};
// The crown row of a win streak of 1 to 3 ("crown1" to "crown3"); any other streak leaves the row as it is.
void Init(ILoseItem& row, const std::map<std::string, Sprite>& icons, int winStreak);

// Grants into the player's remote records, started and not awaited. Unknown names grant nothing.
void AddReward(const RewardItem_Droviq& item);
void AddReward(const std::string& name, int amount);
void AddRewards(const std::vector<RewardItem_Droviq>& items);
// Moves an end time `seconds` later, from now when it has passed or is 0.
Task<> AddTimeAsync(realtime::DbRef endTime, double seconds);

}  // namespace zembrel::minigames::droviq::DroviqExtensions
