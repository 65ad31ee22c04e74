#include "minigames/pavlune/level_progress.h"

#include <algorithm>
#include <limits>

#include "engine/async/wait.h"
#include "engine/core/log.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/pavlune/catalogues.h"
#include "minigames/pavlune/city_rules.h"
#include "minigames/pavlune/game_play.h"
#include "minigames/pavlune/player_data.h"
#include "social/backend/progress.h"

namespace zembrel::pavlune {

namespace db = PlayerDB_Pavlune;

Task<StoredLevel> ReadStoredLevel() {
  const int level = (co_await Progress().Read(social::Level::City)).value_or(0);
  const int real = co_await Progress().Read(social::Place::City);
  co_return StoredLevel{.level = level, .real = real};
}

NextEntry TakeNextLevel(const LevelManagerData& list, StoredLevel stored, std::optional<int> most) {
  if (list.levelEntries.empty()) {
    LogError("The city's level list is empty; there is no level to play");
    return {};
  }
  std::vector<std::string> names;
  names.reserve(list.levelEntries.size());
  for (const LevelEntry& entry : list.levelEntries) names.push_back(entry.levelName);
  const LevelChoice choice = NextLevel(names, stored.level, stored.real, GamePlay_Pavlune::kWrapLevelIndex, most);
  for (const int skipped : choice.skipped) LogError("未加载到levelName  index: {}", skipped);
  if (choice.levelMoved) Progress().Raise(social::Level::City, choice.level);
  // An entry passed over moves the place on only: a device that read it before another device moved it further takes
  // it back over no level played there. A wrap puts it back.
  if (choice.realMoved && choice.real > std::max(0, stored.real)) {
    Progress().Raise(social::Place::City, choice.real);
  } else if (choice.realMoved) {
    Progress().Put(social::Place::City, choice.real);
  }
  NextEntry next{.skipped = static_cast<int>(choice.skipped.size()), .won = choice.level};
  if (choice.index < 0) {
    LogError("No entry left in the city's level list names a level; there is no level to play");
    return next;
  }
  next.name = names[static_cast<size_t>(choice.index)];
  LogInfo("levelName: {}, realLevel: {}", next.name, choice.index);
  return next;
}

namespace {

// Both counters one on from the levels won that this device shows (`won`), or from those that the level played was
// chosen at where given; with the winning streak's step where given.
void MoveOnFrom(int won, std::optional<int> chosenAt, social::Goods alongside = {}) {
  // A win of the same level that another device has recorded since the level was chosen, and this device has seen,
  // is the same win: counted from what it shows now, it would pass for the next level's and move the place on again.
  if (chosenAt) won = std::min(won, *chosenAt);
  // A count at the top of the int range stays there, and the place moves on alone. Otherwise both go in one write,
  // which the service refuses where another device has recorded the same win already.
  if (won == std::numeric_limits<int>::max()) {
    Progress().MoveOn(social::Place::City, 1);
    for (auto& [node, value] : alongside) minigames::UpdateDataAsync(node, std::move(value));
  } else {
    Progress().MoveOnForWin(social::Place::City, social::Level::City, won + 1, std::move(alongside));
  }
}

}  // namespace

Task<> MoveOnOneLevel(std::optional<int> chosenAt) {
  // This device shows the raise and the move at once, so the next level read after them finds both.
  MoveOnFrom((co_await Progress().Read(social::Level::City)).value_or(0), chosenAt);
}

Task<> RecordWin(std::optional<int> chosenAt) {
  const int won = (co_await Progress().Read(social::Level::City)).value_or(0);
  // A streak stored as a text or a flag, which the service would add to as 0, goes on from what it reads as.
  co_await minigames::SettleAsNumber(db::winningStreak());
  // Every read done, the level and the streak go in one write, so that a game killed after the win keeps both or
  // neither, and the same level won on two devices steps the streak once, as it moves the place on once. The streak
  // stays at the int range's end, past which it would read as no streak at all.
  MoveOnFrom(won, chosenAt, {{db::winningStreak(), social::Value::IncrementUpTo(1, std::numeric_limits<int>::max())}});
}

}  // namespace zembrel::pavlune
