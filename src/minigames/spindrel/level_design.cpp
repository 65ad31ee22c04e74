/*
 * Turns the JSON text of a level table into checked level records, and turns one such record into
 * a shuffled queue of floors to hand out. LevelDesign reads its table on first use:
 * ParseLevelTable checks the numbers and the shape, CheckDrawnTiers checks that the groups can
 * serve every draw, and only then is the result kept. FloorFactory draws a whole level's templates
 * at once when it is loaded, and Create then rents one pooled floor for each template in turn. The
 * factory indexes groups, stages and ranks without bounds checks, so it relies on the parser
 * having refused bad values.
 */
#include "minigames/spindrel/level_design.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "engine/assets/assets.h"
#include "engine/async/scheduler.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "minigames/spindrel/visit_services.h"

namespace zembrel::spindrel {
namespace {

// ReadLevelTable refuses a level whose prob or tierRank has another size, which lets later loops
// index both up to this count.
constexpr size_t kStages = 2;
// Far more than any tower is built of: a level of more would only fill the memory with floors to come.
constexpr int kMostFloors = 10'000;

[[noreturn]] void NullItem(int probId) { throw Error(fmt::format("LevelDesign probid {} contain null item!", probId)); }

}  // namespace

ZEMBREL_COMPONENT(LevelDesign);

void DifficultyItem::Describe(Fields<DifficultyItem>& f) { f.Add(FIELD(tier_1)).Add(FIELD(tier_2)); }

// Null when the tier is empty; RandStage turns that into an error.
Ref<Floor> DifficultyItem::RandomFromTier_1() const {
  if (tier_1.empty()) return nullptr;
  return Shared<Random>().Pick(tier_1);
}

Ref<Floor> DifficultyItem::RandomTogether() const {
  const size_t count = tier_1.size() + tier_2.size();
  if (count == 0) return nullptr;
  const size_t r = Shared<Random>().Index(count);
  // One index runs over both tiers laid end to end: with 3 and 2 floors, r = 1 gives tier_1[1] and
  // r = 4 gives tier_2[1].
  return r < tier_1.size() ? tier_1[r] : tier_2[r - tier_1.size()];
}

namespace {

// A number of a table of levels: an integer, a whole float or a truth value (1 or 0), within an int.
std::optional<int> LevelNumber(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // Tested before the signed case because the library's is_number_integer is also true for
  // unsigned values, and a huge one read as int64 would wrap.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (std::in_range<int>(number)) return static_cast<int>(number);
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (std::in_range<int>(number)) return static_cast<int>(number);
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    // The range is tested before the cast, since casting a double outside int's range is
    // undefined. 3.0 passes as 3, while 3.5 fails the trunc test.
    if (number == std::trunc(number) && number >= std::numeric_limits<int>::min() &&
        number <= std::numeric_limits<int>::max()) {
      return static_cast<int>(number);
    }
  }
  return std::nullopt;
}

int TableNumber(const nlohmann::json& value) {
  if (const auto number = LevelNumber(value)) return *number;
  throw Error(fmt::format("The level table holds {}, which is no whole number within an int", value.dump()));
}

std::vector<int> TableNumbers(const nlohmann::json& list) {
  if (!list.is_array())
    throw Error(fmt::format("The level table holds {} where a list of numbers belongs", list.dump()));
  std::vector<int> numbers;
  for (const auto& value : list) numbers.push_back(TableNumber(value));
  return numbers;
}

std::vector<LevelItem> ReadLevelTable(const nlohmann::json& table, size_t groups) {
  std::vector<LevelItem> levels;
  if (!table.is_array() || table.empty()) throw Error("The level table is not a list of levels");
  for (const auto& entry : table) {
    LevelItem& level = levels.emplace_back();
    // A missing key makes at() throw a JSON exception, which ParseLevelTable rethrows as an Error.
    level.levelId = TableNumber(entry.at("levelId"));
    const std::string where = fmt::format("level {} (entry {})", level.levelId, levels.size());
    for (const auto& stage : entry.at("prob")) {
      auto& items = level.prob.emplace_back();
      for (const auto& item : stage) {
        items.push_back({TableNumber(item.at("prob_id")), TableNumber(item.at("num"))});
        // The group index matters only for an item that draws something; with num below 1 it may
        // be out of range, because the later loops skip such items.
        if (items.back().num >= 1 &&
            (items.back().prob_id < 0 || static_cast<size_t>(items.back().prob_id) >= groups)) {
          throw Error(fmt::format("The level table's {} draws from group {}, of {} groups", where, items.back().prob_id,
                                  groups));
        }
        // Compares with the room left instead of adding first, so a num near int's maximum cannot
        // overflow the sum. With 9,990 floors counted, 10 more pass and 11 are refused.
        if (items.back().num > kMostFloors - level.floorNum) {
          throw Error(fmt::format("The level table's {} has more than {} floors", where, kMostFloors));
        }
        // A negative num counts as zero, which matches RandStage skipping it.
        level.floorNum += std::max(0, items.back().num);
      }
    }
    level.tierRank = TableNumbers(entry.at("tierRank"));
    if (level.prob.size() != kStages || level.tierRank.size() != kStages) {
      throw Error(fmt::format("The level table's {} needs exactly two stages and two tier ranks", where));
    }
    // A stage draws from the first tier (1) or from both (2); by any other rank its floors cannot be drawn.
    for (size_t stage = 0; stage < kStages; ++stage) {
      const int rank = level.tierRank[stage];
      // A stage that draws nothing may carry any rank.
      const bool draws = std::ranges::any_of(level.prob[stage], [](const ProbItem& item) { return item.num >= 1; });
      if (draws && rank != 1 && rank != 2) {
        throw Error(fmt::format("The level table's {} draws stage {} by tier rank {}, which is neither 1 nor 2", where,
                                stage + 1, rank));
      }
    }
  }
  return levels;
}

// Every stage that draws floors must find them where its tier rank draws: in the first tier (1) or in either (2), and
// no slot there may be empty. The groups come with the table's bundle, so one that cannot serve refuses the table.
void CheckDrawnTiers(const std::vector<LevelItem>& levels, const std::vector<DifficultyItem>& groups) {
  // Needs levels already parsed against this same number of groups, since prob_id is used as an
  // index unchecked.
  for (size_t entry = 0; entry < levels.size(); ++entry) {
    const LevelItem& level = levels[entry];
    for (size_t stage = 0; stage < kStages; ++stage) {
      const bool both = level.tierRank[stage] == 2;
      for (const ProbItem& item : level.prob[stage]) {
        if (item.num < 1) continue;
        const DifficultyItem& group = groups[static_cast<size_t>(item.prob_id)];
        // By rank 2 one empty tier is allowed as long as the other has a floor; by rank 1 only the
        // first tier counts.
        const bool empty = group.tier_1.empty() && (!both || group.tier_2.empty());
        const auto missing = [](const std::vector<Ref<Floor>>& tier) {
          return std::ranges::any_of(tier, std::logical_not{});
        };
        if (!empty && !missing(group.tier_1) && !(both && missing(group.tier_2))) continue;
        throw Error(
            fmt::format("The level table's level {} (entry {}) draws stage {} from group {}, which has {} in {}",
                        level.levelId, entry + 1, stage + 1, item.prob_id, empty ? "no floor" : "an empty slot",
                        both ? "its two tiers" : "its first tier"));
      }
    }
  }
}

}  // namespace

std::vector<LevelItem> ParseLevelTable(std::string_view json, size_t groups) {
  const auto table = ParseOutsideTable<nlohmann::json>(json, "The level table");
  try {
    return ReadLevelTable(table, groups);
  } catch (const nlohmann::json::exception& error) {
    throw Error(fmt::format("The level table is damaged: {}", error.what()));
  }
}

std::vector<int> ParseLevelList(std::string_view json, const std::string& what) {
  const auto list = ParseOutsideTable<nlohmann::json>(json, what);
  if (!list.is_array()) throw InvalidArgument(what + " is not a list of level numbers");
  std::vector<int> levels;
  for (const auto& value : list) {
    // Uses LevelNumber rather than TableNumber so that the error names this list and not the level
    // table.
    const auto level = LevelNumber(value);
    if (!level) throw InvalidArgument(what + " is not a list of level numbers");
    levels.push_back(*level);
  }
  if (levels.empty()) throw InvalidArgument(what + " names no level");
  return levels;
}

// The groups are kept by reference, so the vector passed in must outlive the factory.
FloorFactory::FloorFactory(LevelItem levelItem, const std::vector<DifficultyItem>& difficultyDefine)
    : difficultyDefine(difficultyDefine) {
  Reset(std::move(levelItem));
}

// Taking the level by value lets Reset() pass curLevelItem itself: the copy is made before the
// member is overwritten. Templates not yet handed out are dropped.
void FloorFactory::Reset(LevelItem levelItem) {
  curLevelItem = std::move(levelItem);
  originFloorQueue.clear();
  GenerateFloors(curLevelItem);
}

void FloorFactory::GenerateFloors(const LevelItem& levelItem) {
  for (size_t stage = 0; stage < kStages; ++stage) RandStage(levelItem, stage);
}

void FloorFactory::RandStage(const LevelItem& levelItem, size_t stage) {
  // A stage whose draw failed leaves nothing for the next.
  tmpFloors.clear();
  const int rank = levelItem.tierRank[stage];
  for (const ProbItem& item : levelItem.prob[stage]) {
    if (item.num < 1) continue;
    const DifficultyItem& group = difficultyDefine[static_cast<size_t>(item.prob_id)];
    for (int i = 0; i < item.num; ++i) {
      // Each draw is independent, so one template can come up several times in a stage.
      const Ref<Floor> floor = rank == 2 ? group.RandomTogether() : rank == 1 ? group.RandomFromTier_1() : nullptr;
      if (!floor) NullItem(item.prob_id);
      tmpFloors.push_back(floor);
    }
  }
  Random& random = Shared<Random>();
  // Moves a random remaining template to the queue until none is left, which mixes the floors of
  // all the stage's items. Appending stage by stage keeps the first stage's floors ahead of the
  // second's.
  while (!tmpFloors.empty()) {
    const size_t pick = random.Index(tmpFloors.size());
    originFloorQueue.push_back(tmpFloors[pick]);
    tmpFloors.erase(tmpFloors.begin() + static_cast<std::ptrdiff_t>(pick));
  }
}

// Null means the queue is used up or there is no pool service; in the latter case the template has
// still been taken off the queue.
Ref<Floor> FloorFactory::Create() {
  if (originFloorQueue.empty()) return nullptr;
  const Ref<Floor> origin = originFloorQueue.front();
  originFloorQueue.pop_front();
  FloorPools* pools = MadeService<FloorPools>();
  return pools ? pools->RentFromPool(origin) : nullptr;
}

void LevelDesign::Describe(Fields<LevelDesign>& f) { f.Add(FIELD(prob)).Add(FIELD(difficultyDefine)); }

const std::vector<LevelItem>& LevelDesign::LevelItems() const {
  if (!levelItems) {
    std::vector<LevelItem> read = ParseLevelTable(Shared<Assets>().ReadText(prob), difficultyDefine.size());
    CheckDrawnTiers(read, difficultyDefine);
    // Stored only after both checks pass, so after a throw the next call reads the table again.
    levelItems = std::move(read);
  }
  return *levelItems;
}

// The id is the 1-based position in the table, not the entry's levelId field.
int LevelDesign::GetLevelFloorNum(int id) const {
  const auto& items = LevelItems();
  if (id < 1 || static_cast<size_t>(id) > items.size()) return -1;
  return items[static_cast<size_t>(id) - 1].floorNum;
}

// Every call reloads and returns the same object, so an earlier holder of it sees its queue
// replaced.
std::shared_ptr<FloorFactory> LevelDesign::CreateFactory(int levelId) {
  LoadFactory(floorFactory, levelId);
  return floorFactory;
}

void LevelDesign::LoadFactory(std::shared_ptr<FloorFactory>& factory, int levelId) {
  const auto& items = LevelItems();
  // Ids outside the table go to the nearest end: in a table of 50 levels, 0 gives index 0 and 60
  // gives index 49. The clamp's bounds are valid because an empty table is refused on reading.
  const size_t index = static_cast<size_t>(std::clamp(levelId, 1, LevelNum())) - 1;
  if (factory) {
    factory->Reset(items.at(index));
  } else {
    factory = std::make_shared<FloorFactory>(items.at(index), difficultyDefine);
  }
}

}  // namespace zembrel::spindrel
