/*
 * Counts picked items down by id in two maps, goals and board, and counts them up again when an
 * item returns to the field.
 */
#include "minigames/droviq/play/goal_count.h"

namespace zembrel::minigames::droviq {

GoalCount::Taken GoalCount::Take(const std::string& id) {
  return TakeFrom(goals.contains(id) ? From::Goals : From::Board, id);
}

GoalCount::Taken GoalCount::TakeFrom(From from, const std::string& id) {
  std::map<std::string, int>& counts = from == From::Goals ? goals : board;
  const auto found = counts.find(id);
  if (found == counts.end()) return {};
  const int left = --found->second;
  if (left <= 0) counts.erase(found);
  return {.counted = true, .goal = from == From::Goals, .left = from == From::Goals ? left : 0};
}

void GoalCount::Return(const std::string& id) {
  if (goals.contains(id)) {
    ++goals[id];
  } else {
    ++board[id];
  }
}

bool GoalCount::CompletesLevel(const std::string& id) const {
  // With two goals at 1 each, taking either leaves the other, so only a sole goal at 1 can be the
  // last.
  if (goals.size() != 1) return false;
  const auto& [goal, count] = *goals.begin();
  return goal == id && count == 1;
}

}  // namespace zembrel::minigames::droviq
