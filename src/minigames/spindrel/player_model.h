#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/observable.h"
#include "engine/async/task.h"
#include "minigames/spindrel/scope.h"
#include "realtime/client/reference.h"
#include "social/backend/progress.h"

namespace zembrel::spindrel {

// The signed-in player's progress in the tower-drop game, one integer node per value under spindrel/users/<uid>/.
// It loads itself when first used and is usable at once with the defaults; once loaded, every change is written back
// at once. The two levels are `social::IProgress`'s; they and the three best scores only rise: a lower one, as from a
// device whose copy is behind another's, leaves the stored one as it is. The one exception: a best stored as a number
// past an int's range, which reads as 0 and which no raise would ever replace, is taken down by that number once
// loaded; the service refuses the take, and keeps the best, once another device has stored one there again.
class PlayerModel : public std::enable_shared_from_this<PlayerModel> {
 public:
  static constexpr const char* kCurLevel = "curLevel";
  static constexpr const char* kCurTurboLevel = "curTurboLevel";
  static constexpr const char* kLevelModeBestScore = "levelModeBestScore";
  static constexpr const char* kEndlessModeBestScore = "endlessModeBestScore";
  static constexpr const char* kTurboEndlessModeBestScore = "turboEndlessModeBestScore";
  static constexpr const char* kNumberOfCheckoutInterfaces = "numberOfCheckoutInterfaces";

  // The visit's model, created and set loading on first use; whoever still holds it after the visit keeps it, but a
  // load that the visit's end cut short stays unloaded.
  static std::shared_ptr<PlayerModel> Instance();

  // Ends in `Cancelled`, with nothing written, once `visit` is cancelled.
  Task<> LoadData(CancellationToken visit = {});
  // The stored value; `fallback` when the node is empty, 0 when it holds no number.
  static Task<int> GetData(std::string key, int fallback);
  // spindrel/users/<uid>/<key> of the signed-in player.
  static realtime::DbRef Node(std::string_view key);
  // Completes when the service has confirmed.
  static Task<> SaveData(std::string key, int value);
  // Stores `current` + `increase` without waiting for the service; a sum past the int range stops at its end.
  static void AddData(std::string key, int current, int increase);
  // Raises the levels and the three best scores again, without waiting. The turbo level has none: it is won without a
  // score.
  void Save() const;
  // Back to the defaults, which the writers then store, the best scores included; the stored levels stay, since they
  // only rise.
  void Reset();
  void Log() const;
  // Runs `changes` and stores every value that they change in one write, so that a kill keeps all of them or none.
  void InOneWrite(const std::function<void()>& changes);

  bool DateLoaded() const { return dateLoaded; }

  Property<int> curLevel{1};
  Property<int> curTurboLevel{1};
  Property<int> levelModeBestScore{0};
  Property<int> endlessModeBestScore{0};
  Property<int> turboEndlessModeBestScore{0};
  Property<int> numberOfCheckoutInterfaces{0};

 private:
  // The six values, one after the other; none once `visit` is cancelled.
  Task<> ReadValues(CancellationToken visit);
  void SubscribeWriter(const Property<int>& cell, const char* key);
  void SubscribeBest(const Property<int>& cell, const char* key);
  void SubscribeRaise(const Property<int>& cell, social::Level level);
  // Stores `value` unless the node holds a higher number, without waiting.
  static void RaiseData(const char* key, int value);

  bool dateLoaded = false;
  Subscriptions writers;
  // What the cells change within `InOneWrite`, and the level that carries it, if any.
  std::optional<social::Goods> gathered;
  std::optional<std::pair<social::Level, int>> gatheredLevel;
  // The best scores whose nodes held a number past an int's range when they were read, and that number.
  std::vector<std::pair<const char*, realtime::Value>> unreadableBests;
};

// A stored level that is no number, or below 1, is played as level 1.
inline int PlayableLevel(int stored) { return stored >= 1 ? stored : 1; }

}  // namespace zembrel::spindrel
