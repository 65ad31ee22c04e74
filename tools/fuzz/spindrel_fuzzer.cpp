// Feeds arbitrary text to the reader of Spindrel's downloaded level table. Anything but an Error is a fault, and so is
// a level whose floors are not those of its stages.
#include <cstdlib>

#include "engine/core/errors.h"
#include "minigames/spindrel/level_design.h"

namespace {

using namespace zembrel;

// As many difficulty groups as the game defines.
constexpr size_t kGroups = 3;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  std::vector<spindrel::LevelItem> levels;
  try {
    levels = spindrel::ParseLevelTable({bytes, size}, kGroups);
  } catch (const Error&) {
    return 0;
  }
  for (const spindrel::LevelItem& level : levels) {
    Check(level.prob.size() == 2 && level.tierRank.size() == 2);
    int64_t floors = 0;
    for (const auto& stage : level.prob) {
      for (const spindrel::ProbItem& item : stage) {
        if (item.num >= 1) Check(item.prob_id >= 0 && static_cast<size_t>(item.prob_id) < kGroups);
        floors += std::max(0, item.num);
      }
    }
    Check(floors == level.floorNum);
  }
  return 0;
}
