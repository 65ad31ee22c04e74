/*
 * Turns the texts of the rules and levels into structures and answers look-ups on them. A text
 * passes a depth check, a parse that does not throw and a check of its numbers before its members
 * are read. A config that fails gives the default rules, and a level that fails gives no level,
 * which callers pass over or replace. The threshold look-ups search from the last row back, so
 * their tables must stand in ascending order.
 */
#include "older/rule_tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "frame/my_config.h"
#include "older/main_matrix.h"
#include "puzzle/rules/block_type.h"
#include "puzzle/rules/json_members.h"

namespace zembrel::older {
namespace {

using Json = nlohmann::ordered_json;
using puzzle::ReadMember;

constexpr int kAllOptimalTable = 10;
constexpr int kAllRandomTable = 11;
constexpr int kAllHardTable = 12;
constexpr int kDefaultGemTarget = 1;
constexpr int kDefaultScoreTarget = 100;

// A block of the game: one of the seven colours, or, on a cell without a colour, one of the seven gems.
bool ShowsABlock(const LevelInfo::GridCellState& cell) {
  const std::string type = BlockTypeOf(cell);
  return std::ranges::find(puzzle::kPlainColors, type) != puzzle::kPlainColors.end() ||
         std::ranges::find(puzzle::kGemTypes, type) != puzzle::kGemTypes.end();
}

// A cell off the 8 by 8 board, or on a place that an earlier cell of the file holds, is no cell of the level: a day's
// picture would count a level for it that reveals nothing, and would have no place on its grid to draw it. Nor is a
// cell of a colour or gem that the game has no block for, which would stand on the board unseen and keep pieces off
// its place.
void DropCellsThatCannotStand(LevelInfo& level, const std::string& levelName) {
  // One flag for each place, row by row: x 3, y 2 has the index 2 * 8 + 3 = 19.
  std::array<bool, kMainLen * kMainLen> taken{};
  const auto dropped = std::erase_if(level.board, [&taken](const LevelInfo::GridCellState& cell) {
    const auto [x, y] = cell.pos;
    if (x < 0 || x >= kMainLen || y < 0 || y >= kMainLen || !ShowsABlock(cell)) return true;
    // Marks the place and returns its earlier flag, so the first cell stays and later ones go.
    // Cells refused above never mark a place, and the range test there keeps this index inside the
    // array.
    return std::exchange(taken[static_cast<size_t>(y * kMainLen + x)], true);
  });
  if (dropped > 0) {
    LogError("the level file {} has {} cells off the board, on a place taken or of no block; they are skipped",
             levelName, dropped);
  }
}

}  // namespace

// The whole key must be a number that fits an int: "300" gives 300, while "", "300a" and " 300"
// throw. The test of the end is needed because from_chars accepts "300a" and merely stops at the
// "a".
int RowThreshold(const std::string& key, std::string_view what) {
  int value = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (error != std::errc() || end != key.data() + key.size()) {
    throw std::runtime_error(fmt::format("{} has a row \"{}\" that is not a number; reinstall the game", what, key));
  }
  return value;
}

// Members are filled in one by one, so an exception midway leaves the earlier ones changed.
void GameConfig::FromJson(const nlohmann::ordered_json& json) {
  using frame::ReadConfigMember;
  ReadConfigMember(json, "randomPutable", randomPutable);
  ReadConfigMember(json, "difficultyConfigType", difficultyConfigType);
  ReadConfigMember(json, "power", power);
  ReadConfigMember(json, "maxPower", maxPower);
  ReadConfigMember(json, "calcShapeType", calcShapeType);
  ReadConfigMember(json, "alwaysEmpty", alwaysEmpty);
  ReadConfigMember(json, "baseOnEliminate", baseOnEliminate);
}

// A missing text gives the default rules quietly; one that cannot be used gives them with a
// warning.
GameConfig ParseGameConfig(const std::optional<std::string>& text) {
  GameConfig config;
  if (!text) return config;
  if (NestsTooDeeply(*text)) {
    LogWarning("GameConfig nests deeper than {} levels; playing with the default rules", kMaxJsonDepth);
    return config;
  }
  // With exceptions off, a malformed text becomes a discarded value, which fails the object test
  // below.
  const Json json = Json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    LogWarning("GameConfig is not a JSON object; playing with the default rules");
    return config;
  }
  try {
    RejectNumbersOutsideInt(json);
    config.FromJson(json);
  } catch (const std::exception& error) {
    LogWarning("GameConfig has a member of the wrong type ({}); playing with the default rules", error.what());
    // A fresh config, since the one above may be half filled.
    return {};
  }
  return config;
}

// The remote value counts only under the boot road and once start-up is complete; until then the
// config keeps its own. Exactly 1 turns the rule on, and any other number turns it off.
void WhenConfigLoaded(GameConfig& config, bool useSelfOnly, float totalInitProgress, int randomUsePutable) {
  if (!useSelfOnly && totalInitProgress >= 1) config.randomPutable = randomUsePutable == 1;
}

// The config's own types 10 to 12 win over the remote number; with another type, a remote 3 gives
// "ClassicDifficultyConfig_3".
std::string ClassicDifficultyTableName(const GameConfig& config, int remoteClassicDifficultyConfig) {
  switch (config.difficultyConfigType) {
    case kAllOptimalTable: return "ClassicDifficultyConfig全优化";
    case kAllRandomTable: return "ClassicDifficultyConfig全随机";
    case kAllHardTable: return "ClassicDifficultyConfig全困难";
    default: return fmt::format("ClassicDifficultyConfig_{}", remoteClassicDifficultyConfig);
  }
}

// With thresholds 0, 500 and 1000, a score of 700 gets the 500 row. A score below every threshold,
// or an empty table, gives null. The pointer leads into the caller's table and lasts only as long
// as its rows stay put.
const DifficultyRow* RowForScore(const DifficultyTable& table, int useScore) {
  for (auto row = table.rbegin(); row != table.rend(); ++row) {
    if (row->threshold <= useScore) return &*row;
  }
  return nullptr;
}

std::optional<LevelInfo> ParseLevelInfo(std::string_view text) {
  // A text nested too deeply becomes a null value and leaves by the same test as a malformed one.
  const Json json = NestsTooDeeply(text) ? Json() : Json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  try {
    RejectNumbersOutsideInt(json);
    LevelInfo level;
    // A missing board counts as an empty one, but a cell without a position of two numbers throws,
    // and the whole level is refused.
    for (const Json& cell : json.value("board", Json::array())) {
      const Json& pos = cell.at("pos");
      LevelInfo::GridCellState state{.pos = {pos.at(0).get<int>(), pos.at(1).get<int>()}};
      ReadMember(cell, "color", state.color);
      ReadMember(cell, "gem", state.gem);
      level.board.push_back(std::move(state));
    }
    ReadMember(json, "pawn", level.pawn);
    if (const auto target = json.find("target"); target != json.end() && target->is_object()) {
      // Set even for an empty target object, so it tells that the file has one, not that something
      // is asked for.
      level.hasTarget = true;
      for (const auto& [key, need] : target->items()) level.target.emplace_back(key, need.get<int>());
    }
    return level;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

LevelFolder::LevelFolder(LevelKind kind, std::vector<std::string> names, Reader read)
    : kind(kind), names(std::move(names)), read(std::move(read)) {}

// An unreadable file gives nothing without a log here, and a damaged one is logged. A level with
// some bad cells is still returned without them, so its board may end up empty.
std::optional<LevelInfo> LevelFolder::GetLevelInfoByName(const std::string& levelName) const {
  const std::optional<std::string> text = read ? read(levelName) : std::nullopt;
  if (!text) return std::nullopt;
  std::optional<LevelInfo> level = ParseLevelInfo(*text);
  if (!level) {
    LogError("the level file {} is damaged; it is skipped", levelName);
  } else {
    DropCellsThatCannotStand(*level, levelName);
  }
  return level;
}

LevelInfo LevelFolder::GetRandomLevel(Random& random) const {
  if (!names.empty()) {
    if (auto level = GetLevelInfoByName(random.Pick(names))) return *level;
  }
  LevelInfo level = GetEmptyClassicLevel();
  if (kind == LevelKind::Gem) level.target = {{"red", kDefaultGemTarget}};
  if (kind == LevelKind::Score) level.target = {{std::string(kScoreTarget), kDefaultScoreTarget}};
  level.hasTarget = !level.target.empty();
  return level;
}

LevelInfo GetEmptyClassicLevel() { return {}; }

// Goes round the list once from `idx`: with 5 names and `idx` 3 the order is 3, 4, 0, 1, 2. `idx`
// must not be negative, as its remainder would become a huge index. Without names the loop does
// not run, so nothing is divided by zero.
std::optional<std::pair<std::string, LevelInfo>> UsableLevelFrom(const LevelFolder& folder,
                                                                 const std::vector<std::string>& names, int idx,
                                                                 const std::function<bool(const LevelInfo&)>& usable) {
  const int count = static_cast<int>(names.size());
  for (int step = 0; step < count; ++step) {
    const std::string& name = names[static_cast<size_t>((idx + step) % count)];
    if (std::optional<LevelInfo> level = folder.GetLevelInfoByName(name); level && usable(*level)) {
      return std::pair{name, std::move(*level)};
    }
    LogError("the level {} cannot be played; it is passed over", name);
  }
  return std::nullopt;
}

// The kind is the number that starts the second non-empty part: "a_3_12" and "a__3" both give 3.
// With fewer parts, or a second one that starts with no number, -1 remains, since from_chars
// leaves its output alone on failure.
int GemKindInName(std::string_view levelName) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= levelName.size();) {
    // After the last underscore the search finds nothing and the end becomes the length, which
    // ends the loop.
    const std::size_t end = std::min(levelName.find('_', start), levelName.size());
    if (end > start) parts.push_back(levelName.substr(start, end - start));
    start = end + 1;
  }
  int kind = -1;
  if (parts.size() >= 2) std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), kind);
  return kind;
}

// Ids are compared as text, so a row "07" is not found for 7. An unknown id gives a default row
// rather than an error.
AdventureLevelRow RuleTables::AdventureRow(int id) const {
  const std::string key = std::to_string(id);
  for (const auto& [rowId, row] : adventure) {
    if (rowId == key) return row;
  }
  return {};
}

// Keeps the folder's order; asking for -1 gives the names that carry no kind.
std::vector<std::string> RuleTables::GemLevelNamesOfKind(int gemKind) const {
  std::vector<std::string> names;
  for (const std::string& name : gemLevels.GetAllLevelNames()) {
    if (GemKindInName(name) == gemKind) names.push_back(name);
  }
  return names;
}

// Null when no table has the chosen name, which callers must check.
const DifficultyTable* RuleTables::ClassicDifficulty() const {
  const auto found = difficultyTables.find(classicDifficultyName);
  return found == difficultyTables.end() ? nullptr : &found->second;
}

// The same search as `RowForScore`: with thresholds 0 and 5, 3 gems left get the 0 row.
const PawnGemRow* RuleTables::GemChancesFor(int gemsLeft) const {
  for (auto row = pawnGemProb.rbegin(); row != pawnGemProb.rend(); ++row) {
    if (row->threshold <= gemsLeft) return &*row;
  }
  return nullptr;
}

}  // namespace zembrel::older
