/*
 * Plays a level by simulation, without regard to where items lie. MapOf turns the level into
 * counts of loose items and a queue for each group. AutoPlay then takes the best-scored reachable
 * item and updates the bar, until the goals are gone, the bar is stuck or nothing is reachable.
 */
#include "levels/auto_player.h"

#include <deque>
#include <map>

namespace zembrel::levels {

namespace {

// What the player can reach: loose items by id, and each group's members in the order that its taps take them.
struct Map {
  std::map<std::string, int> loose;
  // These point into the level's groups, so the level must outlive the map.
  std::vector<std::deque<const PlacedItem*>> queues;
  std::map<std::string, bool> isGoal;
  int goalsLeft = 0;
  int itemsLeft = 0;

  bool CanTake(const std::string& id) const {
    if (const auto found = loose.find(id); found != loose.end() && found->second > 0) return true;
    for (const auto& queue : queues) {
      if (!queue.empty() && queue.front()->kind->name == id) return true;
    }
    return false;
  }
  // Expects an id from Reachable, as itemsLeft falls whether or not a match is found. A loose item
  // goes before a group's front one.
  void Take(const std::string& id) {
    if (auto found = loose.find(id); found != loose.end() && found->second > 0) {
      --found->second;
    } else {
      for (auto& queue : queues) {
        if (!queue.empty() && queue.front()->kind->name == id) {
          queue.pop_front();
          break;
        }
      }
    }
    --itemsLeft;
    if (isGoal[id]) --goalsLeft;
  }
  std::vector<std::string> Reachable() const {
    std::vector<std::string> ids;
    for (const auto& [id, count] : loose) {
      if (count > 0) ids.push_back(id);
    }
    for (const auto& queue : queues) {
      if (!queue.empty()) ids.push_back(queue.front()->kind->name);
    }
    return ids;
  }
};

Map MapOf(const Level& level) {
  Map map;
  const auto add = [&](const PlacedItem& item) {
    map.isGoal[item.kind->name] = item.editType == EditType::Target;
    if (item.editType == EditType::Target) ++map.goalsLeft;
    ++map.itemsLeft;
  };
  for (const auto* items : {&level.board, &level.target}) {
    for (const PlacedItem& item : *items) {
      ++map.loose[item.kind->name];
      add(item);
    }
  }
  for (const ItemGroup& group : level.groups) {
    std::deque<const PlacedItem*> queue;
    for (const int index : group.collectOrder) {
      queue.push_back(&group.members[index]);
      add(group.members[index]);
    }
    map.queues.push_back(std::move(queue));
  }
  return map;
}

}  // namespace

PlayResult AutoPlay(const Level& level, float secondsPerPick, float secondsPerItemOnMap) {
  Map map = MapOf(level);
  std::map<std::string, int> bar;
  int held = 0;
  PlayResult result;
  while (map.goalsLeft > 0) {
    const std::vector<std::string> reachable = map.Reachable();
    std::string choice;
    int best = -1;
    for (const std::string& id : reachable) {
      // A pair on the bar first, then goals by what the bar holds of them, then board items the same way.
      const int score = (bar[id] == 2 ? 100 : 0) + (map.isGoal[id] ? 10 : 0) + bar[id];
      // A goal pair scores 112, a board pair 102, a goal with one on the bar 11. A tie keeps the
      // earlier id, loose ones first.
      if (score > best) {
        best = score;
        choice = id;
      }
    }
    if (choice.empty()) break;
    // With six held, only the third of a triple may come; another item would fill the seventh
    // slot.
    if (held >= 6 && bar[choice] < 2) {
      result.barFilled = true;
      break;
    }
    // Counted before the item is taken: with 50 on the map and the default rates, 1.2 + 0.01 * 50
    // = 1.7 seconds.
    result.seconds += secondsPerPick + secondsPerItemOnMap * static_cast<float>(map.itemsLeft);
    ++result.picks;
    map.Take(choice);
    if (++bar[choice] == 3) {
      bar[choice] = 0;
      // The third item was never added to held, so only the other two come off.
      held -= 2;
    } else {
      ++held;
    }
  }
  // The time limit is judged only here; running over it does not stop the picks.
  result.won = map.goalsLeft == 0 && result.seconds <= static_cast<float>(level.timeLimit);
  return result;
}

}  // namespace zembrel::levels
