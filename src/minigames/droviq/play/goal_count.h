#pragma once

#include <map>
#include <string>

namespace zembrel::minigames::droviq {

// What a level still asks for: the goal items left to collect and the other items left on the board, by id. A count
// that reaches 0 goes; the level is won when no goal is left. A plain value: the play field owns one a level.
struct GoalCount {
  std::map<std::string, int> goals;
  std::map<std::string, int> board;

  enum class From { Goals, Board };
  // What one item taken did to the count.
  struct Taken {
    bool counted = false;
    bool goal = false;
    // The goal's count after it, 0 when it is done.
    int left = 0;
    bool operator==(const Taken&) const = default;
  };

  // A pick: a goal item counts down its goal, any other item its board count.
  Taken Take(const std::string& id);
  // A strike on one list: only that list's count falls.
  Taken TakeFrom(From from, const std::string& id);
  // An item back from the bar onto the field: its goal's count, or else its board count, rises by one.
  void Return(const std::string& id);
  // Whether taking one of `id` collects the last goal.
  bool CompletesLevel(const std::string& id) const;
  bool IsGoal(const std::string& id) const { return goals.contains(id); }
  bool Won() const { return goals.empty(); }
  void Clear() {
    goals.clear();
    board.clear();
  }
};

}  // namespace zembrel::minigames::droviq
