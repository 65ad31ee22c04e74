/*
 * Sends sound effects to the audio service in the game's registry and builds numbered clip names
 * from counters that cycle independently.
 */
#include "minigames/droviq/play/sound_names.h"

#include <fmt/format.h>

#include <utility>

#include "minigames/droviq/quote_helper.h"
#include "shell/audio/audio_manager.h"

namespace zembrel::minigames::droviq {

void PlayEffect(const std::string& clip) {
  if (auto* audio = ServiceIfAny<shell::IAudioManager>()) audio->PlaySfx(clip);
}

std::string CyclingSounds::Select() {
  // `std::exchange` returns the old number and stores the next: 1, 2, 3, 4, then 4 % 4 + 1 = 1.
  return fmt::format("gameplay_item_select_0{}", std::exchange(select, select % 4 + 1));
}

std::string CyclingSounds::Merge() {
  return fmt::format("gameplay_item_merge_0{}", std::exchange(merge, merge % 4 + 1));
}

std::string CyclingSounds::GoalCollected() {
  return fmt::format("ui_goal_collect_0{}", std::exchange(goalCollected, goalCollected % 2 + 1));
}

}  // namespace zembrel::minigames::droviq
