/*
 * Reads level files, the item attribute table and the two loop tables from JSON, and derives from
 * a level the boards that are played. A parsed level keeps its boards as written and works on
 * resolved copies: `RandomGroup` rebuilds the copies with drawn items in place of group entries,
 * then `ImplementDynamicDifficultyBoard` changes the counts of the normal copy and appends items
 * to it. The order matters, as a later group draw would start again from the written board.
 * `DeserializedBoard` then picks the copy for a play count.
 */
#include "minigames/droviq/levels/level_info.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/errors.h"
#include "engine/core/json_numbers.h"
#include "engine/core/log.h"

namespace zembrel::minigames::droviq {
namespace {

using Json = nlohmann::json;

// One group entry becomes at most this many different items.
constexpr int kMostGroupMembers = 5;
// Every piece of a level is an object in play; the game's own levels have at most a few hundred.
constexpr std::int64_t kMostPieces = 3000;

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Keeps empty parts: "a,,b" gives three, and an empty text gives one empty part. For the last part
// `end` is npos, and `substr` cuts the oversized length to what is left.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// A missing or null key is an empty list. An entry without `id` or `count` throws a JSON
// exception, which `LevelInfo_Droviq::Parse` turns into `InvalidArgument`.
ItemList ReadItems(const Json& json, std::string_view key) {
  ItemList items;
  const auto found = json.find(key);
  if (found == json.end() || found->is_null()) return items;
  for (const Json& entry : *found) {
    // Read wide, so that a count past an int's range is seen as what it says rather than what a conversion makes of it.
    const auto count = entry.at("count").get<std::int64_t>();
    // The range check comes before the cast to int below, so the cast cannot change the value.
    if (count < 0 || count > kMostPieces) {
      throw InvalidArgument(
          fmt::format("The level's {} holds {} of an item; at most {} can be laid out", key, count, kMostPieces));
    }
    items.push_back({entry.at("id").get<std::string>(), static_cast<int>(count)});
  }
  return items;
}

int TotalOf(const ItemList& items) {
  int total = 0;
  for (const ItemInfo_Droviq& item : items) total += item.count;
  return total;
}

std::string_view BadgeName(Badge_Droviq badge) {
  switch (badge) {
    case Badge_Droviq::hard: return "hard";
    case Badge_Droviq::extreme: return "extreme";
    case Badge_Droviq::none: break;
  }
  return "none";
}

std::string GroupKey(std::string_view id) {
  std::string key(id);
  std::erase(key, '!');
  return key;
}

// The group entries of `list` become their members; see `RandomGroup`.
ItemList CheckGroup(const ItemList& list, const std::set<std::string>& excluded,
                    const std::map<std::string, std::vector<std::string>>& groups, Random& random) {
  ItemList result = list;
  // Runs from the back because an entry is erased and its members are appended: both move only
  // positions at or after `entry`, so the indexes still to be visited stay right. Drawn members
  // therefore end up behind the entries that were kept.
  for (auto entry = static_cast<std::ptrdiff_t>(list.size()) - 1; entry >= 0; --entry) {
    const ItemInfo_Droviq item = result[static_cast<std::size_t>(entry)];
    if (!IsGroupId(item.id)) continue;
    const std::string key = GroupKey(item.id);
    const auto group = groups.find(key);
    if (group == groups.end()) {
      LogError("当前不包含名字为:{}的Group", key);
      // An entry whose group the table lacks stays on the board with its "!" id.
      continue;
    }
    // Drawn only from the members that may be drawn, so that a small group ends the draw.
    std::vector<std::string> eligible;
    for (const std::string& member : group->second) {
      if (!excluded.contains(member)) eligible.push_back(member);
    }
    // Pieces are dealt in threes, so a remainder is dropped: a count of 20 gives 6 triples, 18
    // pieces.
    const int triples = item.count / 3;
    // Each drawn item gets at least one triple, hence the limit by `triples`. With fewer than
    // three pieces or no eligible member `n` is 0, and the entry is removed with nothing in its
    // place.
    const int n = std::min({kMostGroupMembers, triples, static_cast<int>(eligible.size())});
    std::vector<std::string> drawn;
    // A member drawn before is drawn again, so the number of random draws can exceed `n`.
    while (static_cast<int>(drawn.size()) < n) {
      const std::string& member = random.Pick(eligible);
      if (std::ranges::find(drawn, member) == drawn.end()) drawn.push_back(member);
    }
    result.erase(result.begin() + entry);
    for (int j = 0; j < n; ++j) {
      // The first `triples % n` items take one triple more. A count of 21 is 7 triples; over 5
      // items that is 2, 2, 1, 1, 1, so the counts are 6, 6, 3, 3, 3. With `n` at 0 the loop body,
      // and so the division, is not reached.
      const int per = triples / n + (j < triples % n ? 1 : 0);
      result.push_back({drawn[static_cast<std::size_t>(j)], per * 3});
    }
  }
  return result;
}

}  // namespace

bool IsSpecialId(std::string_view id) {
  return id == kLightningId || id == kLightBallId || id == kExtraTimeId || id == kEventItemId;
}
bool IsMovingAnimalId(std::string_view id) { return id.find("movingAnimal") != std::string_view::npos; }
bool IsGroupId(std::string_view id) { return id.find('!') != std::string_view::npos; }

ItemAttribute_Droviq ItemAttribute_Droviq::Parse(const std::string& text) {
  const auto json = ParseOutsideTable<Json>(text, "The item attribute table");
  ItemAttribute_Droviq table;
  try {
    // Only `id` is required; the other fields fall back to 0 or an empty text when absent.
    for (const Json& entry : json.at("itemAttributeInfos")) {
      table.infos.push_back({entry.value("rank", 0), entry.at("id").get<std::string>(), entry.value("type", ""),
                             entry.value("tags", "")});
    }
  } catch (const Json::exception& error) {
    throw InvalidArgument(fmt::format("The item attribute table is damaged: {}", error.what()));
  }
  for (const Info& info : table.infos) {
    const std::string tags = Trim(info.tags);
    if (tags.empty()) continue;
    // The first tagged row of an id creates its entry below, so an entry found here means a second
    // tagged row.
    if (table.itemGroups.contains(info.id)) {
      throw InvalidArgument(fmt::format("The item attribute table lists {} twice", info.id));
    }
    std::vector<std::string>& memberOf = table.itemGroups[info.id];
    for (const std::string& part : Split(tags, ',')) {
      // `ItemToGroups` keeps each part as it was split, spaces included, while the group keys are
      // trimmed: "fruit, red" lists "fruit" and " red" for the item, but files it under "fruit"
      // and "red".
      memberOf.push_back(part);
      const std::string key = Trim(part);
      if (!key.empty()) table.groups[key].push_back(info.id);
    }
  }
  return table;
}

std::string ItemAttribute_Droviq::ToString() const {
  std::string text;
  for (const auto& [key, members] : groups) {
    text += key + ": ";
    for (const std::string& member : members) text += member + ", ";
    text += "\n";
  }
  return text;
}

LevelInfo_Droviq LevelInfo_Droviq::Parse(const std::string& text) {
  const auto json = ParseOutsideTable<Json>(text, "The level");
  LevelInfo_Droviq level;
  try {
    level.levelName = json.value("levelName", "");
    level.duration = json.value("duration", 0.0f);
    // Clamped before the cast, so that the value is one of the enum's three: 7 becomes `extreme`,
    // -1 becomes `none`.
    level.badge = static_cast<Badge_Droviq>(std::clamp(json.value("badge", 0), 0, 2));
    level.assist = json.value("assist", 0);
    level.ease = json.value("ease", 0);
    level.add_1 = ReadItems(json, "add_1");
    level.add_2 = ReadItems(json, "add_2");
    level.add_3 = ReadItems(json, "add_3");
    level.add_4 = ReadItems(json, "add_4");
    level.movingAnimalGoals = ReadItems(json, "movingAnimalGoals");
    level.goals = ReadItems(json, "goals");
    level.board = ReadItems(json, "board");
    // `json` is const, and its `operator[]` needs a key that exists, so `contains` must come
    // first. A missing or null key leaves no easier board, whereas an empty array gives one
    // without items.
    if (json.contains("board_easy") && !json["board_easy"].is_null()) level.board_easy = ReadItems(json, "board_easy");
  } catch (const Json::exception& error) {
    throw InvalidArgument(fmt::format("The level is damaged: {}", error.what()));
  }
  // The limit covers all lists together, the easier board added to the normal one although a play
  // uses just one of them. `ReadItems` checks single entries only.
  std::int64_t pieces = 0;
  for (const ItemList* list :
       {&level.add_1, &level.add_2, &level.add_3, &level.add_4, &level.movingAnimalGoals, &level.goals, &level.board}) {
    for (const ItemInfo_Droviq& item : *list) pieces += std::max(item.count, 0);
  }
  for (const ItemInfo_Droviq& item : level.board_easy.value_or(ItemList())) pieces += std::max(item.count, 0);
  if (pieces > kMostPieces) {
    throw InvalidArgument(fmt::format("The level has {} pieces; at most {} can be laid out", pieces, kMostPieces));
  }
  // The copies start as written, so `DeserializedBoard` also works on a level whose groups have
  // not been drawn.
  level.resolvedBoard = level.board;
  level.resolvedEasyBoard = level.board_easy;
  return level;
}

void LevelInfo_Droviq::RandomGroup(const ItemAttribute_Droviq& attributes, Random& random) {
  // An empty table returns without setting `setGroup`, so a later call with groups can still draw.
  if (setGroup || attributes.GroupToItems().empty()) return;
  std::set<std::string> excluded = {std::string(kLightningId), std::string(kExtraTimeId), std::string(kEventItemId),
                                    std::string(kLightBallId)};
  // Goal items are kept out of the draw, so a group adds no further pieces of an item that the
  // player has to collect.
  for (const ItemInfo_Droviq& goal : goals) excluded.insert(goal.id);
  resolvedBoard = CheckGroup(board, excluded, attributes.GroupToItems(), random);
  // The easier board draws separately, so the same group may give it other items than the normal
  // board.
  if (board_easy) resolvedEasyBoard = CheckGroup(*board_easy, excluded, attributes.GroupToItems(), random);
  setGroup = true;
}

ItemList LevelInfo_Droviq::DeserializedBoard(int playedCount) const {
  // With `ease` 3, played counts 0 to 2 give the normal board and 3 onwards the easier one.
  if (ease > 0 && playedCount >= ease) {
    if (resolvedEasyBoard) return *resolvedEasyBoard;
    // The level has no easier board: the normal one is played rather than none.
    LogError("Level {} asks for its easier board after {} plays but has none; playing its board", levelName, ease);
  }
  return resolvedBoard;
}

// Returns a copy and leaves `goals` alone. Extra items are appended without merging, so an id in
// both lists appears twice; null adds nothing.
ItemList LevelInfo_Droviq::AddMovingAnimalGoals(const ItemList* extra) const {
  ItemList all = goals;
  if (!extra) return all;
  for (const ItemInfo_Droviq& item : *extra) {
    LogInfo("Add Animal item: {} : {}", item.id, item.count);
    all.push_back(item);
  }
  return all;
}

void LevelInfo_Droviq::ImplementDynamicDifficultyBoard(int levelIndex, int battlePosition,
                                                       const DynamicDifficultyConfig& table,
                                                       const std::vector<std::string>& catalogue, Random& random) {
  std::set<std::string> taken;
  // A played count of 0 cannot reach a positive `ease`, so this is the normal board, the one
  // changed below.
  for (const ItemInfo_Droviq& item : DeserializedBoard(0)) taken.insert(item.id);
  for (const ItemInfo_Droviq& goal : goals) taken.insert(goal.id);
  std::vector<std::string> candidates;
  for (const std::string& id : catalogue) {
    if (!IsSpecialId(id) && !taken.contains(id)) candidates.push_back(id);
  }
  const auto found = table.data.find(battlePosition);
  if (found == table.data.end()) {
    throw KeyNotFound(fmt::format("The difficulty table has no battle position {}", battlePosition));
  }
  const BattleState& state = found->second;
  const int n = static_cast<int>(resolvedBoard.size());
  if (n >= 1) {
    // `BoardDelta` counts triples, spread over the entries with the remainder going to the first
    // ones. A delta of 7 over 3 entries gives 3, 2 and 2 triples, so 9, 6 and 6 pieces; a negative
    // battle position takes them away instead. An empty board skips this, as there is nothing to
    // divide by.
    const int q = state.BoardDelta / n;
    const int r = state.BoardDelta % n;
    const int sign = battlePosition < 0 ? -1 : 1;
    for (int i = 0; i < n; ++i) resolvedBoard[static_cast<std::size_t>(i)].count += sign * (q + (i < r ? 1 : 0)) * 3;
  }
  // Ties the picks below to the level index and the candidate order. The caller's generator stays
  // seeded this way, so its later draws follow from the index too.
  random.Seed(levelIndex);
  // By now the counts above have changed, so a caller that wants to go on after this exception
  // must have worked on a copy.
  if (state.ItemDelta > 0 && candidates.empty()) {
    throw InvalidOperation(fmt::format("Level {} has no item left to add for its difficulty", levelIndex));
  }
  // Picks are not taken out of `candidates`, so one item may be appended more than once, each time
  // as its own entry.
  for (int i = 0; i < state.ItemDelta; ++i)
    resolvedBoard.push_back({random.Pick(candidates), state.ItemDeltaCount * 3});
  // Added as the table has it: unlike `BoardDelta`, it is not negated for a negative battle
  // position.
  duration += static_cast<float>(state.TimeDelta);
}

void LevelInfo_Droviq::ImplementDynamicDifficultyDuration(int levelIndex, float factor, bool dynamicDifficulty) {
  // Index 100 is the first to be scaled. Each call multiplies again, so a level should get it
  // once.
  if (levelIndex > 99 && dynamicDifficulty) duration *= factor;
}

std::string LevelInfo_Droviq::ToString() const {
  std::string text = "level name : " + levelName + "\n";
  text += fmt::format("{} : {}\n", "duration", duration);
  text += fmt::format("{} : {}\n", "badge", BadgeName(badge));
  text += fmt::format("{} : {}\n", "assist", assist);
  text += fmt::format("{} : {}\n", "ease", ease);
  // Sums the goals and both boards, whereas `TotalCount` takes only the board of the given play
  // count.
  int total = 0;
  const auto list = [&](std::string_view title, const ItemList& items) {
    text += fmt::format("{}::=========================================\n", title);
    for (const ItemInfo_Droviq& item : items) {
      text += fmt::format("{} : {}\n", item.id, item.count);
      total += item.count;
    }
  };
  list("goals", goals);
  list("board", resolvedBoard);
  if (resolvedEasyBoard) list("board_easy", *resolvedEasyBoard);
  return text + fmt::format("Total Count :: {}", total);
}

int LevelInfo_Droviq::TotalCount(int playedCount) const {
  return TotalOf(goals) + TotalOf(DeserializedBoard(playedCount));
}

// Maps to 99 through 2009: 2010 gives 99, 3920 gives 2009, and 3921 starts again at 99. An index
// below 2010 would make the remainder negative or zero, so callers check first.
int LoopKey(int index) { return (index - kAuthoredLevels) % kLoopLength + kLoopStart; }

FinalLoopLevelConfig FinalLoopLevelConfig::Parse(const std::string& text) {
  FinalLoopLevelConfig config;
  // No text means no configuration, not an error.
  if (text.empty()) return config;
  const auto json = ParseOutsideTable<Json>(text, "The final-loop configuration");
  for (const auto& [key, levels] : json.at("Configs").items()) config.Configs[key] = levels.get<std::vector<int>>();
  return config;
}

LoopTable ParseLoopTable(const std::string& text) {
  LoopTable table;
  if (text.empty()) return table;
  const auto json = ParseOutsideTable<Json>(text, "The loop table");
  // `std::stoi` throws on a key that does not start with a number, and the whole table is then
  // lost to the caller.
  for (const auto& [key, value] : json.items()) table[std::stoi(key)] = value.get<int>();
  return table;
}

}  // namespace zembrel::minigames::droviq
