#pragma once

#include <string>

namespace zembrel::minigames::droviq {

// Plays a sound effect on the host's sound, as the visit's registry holds it; nothing while there is none.
void PlayEffect(const std::string& clip);

// The names of the sounds that cycle: each read gives the current name and moves on, back to the first after the last.
class CyclingSounds {
 public:
  // "gameplay_item_select_01" to "gameplay_item_select_04".
  std::string Select();
  // "gameplay_item_merge_01" to "gameplay_item_merge_04".
  std::string Merge();
  // "ui_goal_collect_01" and "ui_goal_collect_02".
  std::string GoalCollected();

 private:
  int select = 1, merge = 1, goalCollected = 1;
};

}  // namespace zembrel::minigames::droviq
