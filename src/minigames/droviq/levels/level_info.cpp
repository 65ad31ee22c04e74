#include "minigames/droviq/levels/level_info.h"

namespace zembrel::minigames::droviq {

bool IsSpecialId(std::string_view id) {
  return id == kLightningId || id == kLightBallId || id == kExtraTimeId || id == kEventItemId;
}
bool IsMovingAnimalId(std::string_view id) { return id.find("movingAnimal") != std::string_view::npos; }
bool IsGroupId(std::string_view id) { return id.find('!') != std::string_view::npos; }

int LoopKey(int index) { return (index - kAuthoredLevels) % kLoopLength + kLoopStart; }

}  // namespace zembrel::minigames::droviq
