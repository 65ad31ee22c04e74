// Reads assets/data/puzzle, whose README describes the files.

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/json_depth.h"
#include "engine/core/json_numbers.h"
#include "puzzle/rules/game.h"
#include "puzzle/rules/json_members.h"
#include "puzzle/rules/records_json.h"
#include "puzzle/rules/rule_tables.h"

namespace zembrel::puzzle {
namespace {

using Json = nlohmann::ordered_json;

// A missing member reads as an empty object, so its table comes out empty instead of failing here.
// Tables that must hold something are checked after parsing.
Json Member(const Json& object, const char* name) { return object.value(name, Json::object()); }

std::vector<Named<Shape>> ParseShapes(const Json& table) {
  std::vector<Named<Shape>> shapes;
  for (const auto& [key, record] : table.items()) {
    Shape shape;
    ReadMember(record, "Name", shape.Name);
    ReadMember(record, "Anchor", shape.Anchor);
    ReadMember(record, "Weight", shape.Weight);
    for (const Json& cell : record.at("Cells")) {
      // An entry that is not a pair is left out: [[0, 0], [1]] gives a piece of one cell.
      if (cell.size() == 2) shape.Cells.push_back({cell.at(0).get<int>(), cell.at(1).get<int>()});
    }
    // Such a piece would fit anywhere and could be dealt, but it has nothing to hold or show.
    if (shape.Cells.empty()) throw std::runtime_error(fmt::format("{} has no cells", key));
    shapes.push_back({key, std::move(shape)});
  }
  return shapes;
}

// A cell that the tray's grid has no place for would be played without being shown, and a saved game holding the piece
// could not be continued.
std::vector<Named<Shape>> ParsePreviews(const Json& table) {
  std::vector<Named<Shape>> previews = ParseShapes(table);
  const BlockGrid tray = BlockGrid::ForTraySlot();
  for (const auto& [key, preview] : previews) {
    if (!std::ranges::all_of(preview.Cells, [&](Cell cell) { return tray.Contains(cell); })) {
      throw std::runtime_error(
          fmt::format("{} has a cell outside the tray's {} by {} grid", key, kPieceGridSize, kPieceGridSize));
    }
  }
  return previews;
}

// The map sorts the rows by number whatever their order in the file, which RowFor's search relies
// on: with keys "50", "0" and "100", a value of 70 finds row 50. A key that does not start with a
// number makes std::stoi throw.
template <typename ParseRow>
auto ParseNumberedRows(const Json& table, ParseRow parseRow) {
  std::map<int, decltype(parseRow(table))> rows;
  for (const auto& [key, row] : table.items()) rows[std::stoi(key)] = parseRow(row);
  return rows;
}

// The member `name`_1 for slot 0, and so on.
template <typename T>
T SlotMember(const Json& row, std::string_view name, int slot) {
  return row.value(fmt::format("{}_{}", name, slot + 1), T{});
}

AdventureData ParseKind(const Json& row) { return {row.value("TargetType", ""), row.value("GemKind", 0)}; }

std::array<float, kTraySlots> ParseGemChances(const Json& row) {
  std::array<float, kTraySlots> chances;
  for (int slot = 0; slot < kTraySlots; ++slot) chances[slot] = SlotMember<float>(row, "GemProb", slot);
  return chances;
}

// A chance left out is 0, and its share goes to hard pieces: OptProb_1 of 0.5 and RandProb_1 of
// 0.3 leave 0.2 for a hard piece in slot 0.
DifficultyRow ParseDifficulty(const Json& row) {
  DifficultyRow slots;
  for (int slot = 0; slot < kTraySlots; ++slot) {
    slots[slot] = {SlotMember<int>(row, "OptLen", slot), SlotMember<float>(row, "OptProb", slot),
                   SlotMember<float>(row, "RandProb", slot)};
  }
  return slots;
}

// The case of the letter chooses the kind: a small one names a colour and leaves the gem empty, a
// capital the reverse. The sets differ: cyan has no gem letter, and pink is 'K' because 'P' is
// purple.
LevelInfo::GridCellState ParsePictureCell(char letter, Cell pos) {
  static const std::map<char, const char*> kColors = {{'r', "red"},    {'g', "green"}, {'b', "blue"},  {'y', "yellow"},
                                                      {'o', "orange"}, {'c', "cyan"},  {'p', "purple"}};
  static const std::map<char, const char*> kGems = {{'R', "red"},    {'G', "green"},  {'B', "blue"}, {'Y', "yellow"},
                                                    {'O', "orange"}, {'P', "purple"}, {'K', "pink"}};
  if (kColors.contains(letter)) return {pos, kColors.at(letter), ""};
  if (kGems.contains(letter)) return {pos, "", kGems.at(letter)};
  throw std::runtime_error(fmt::format("'{}' in a picture is neither a colour nor a gem", letter));
}

LevelInfo ParseLevel(const Json& json) {
  auto level = json.get<LevelInfo>();
  std::vector<std::string> picture;
  ReadMember(json, "picture", picture);
  // Pictures are written top row first while y counts up from the bottom, so the first string
  // lands on y = kBoardSize - 1 and the third on kBoardSize - 3.
  int y = kBoardSize;
  for (const std::string& row : picture) {
    --y;
    for (int x = 0; x < std::ssize(row); ++x) {
      if (row[x] != '.') level.board.push_back(ParsePictureCell(row[x], {x, y}));
    }
  }
  return level;
}

// File order has to survive, because classic levels are fetched by index and tutorial steps by
// position.
std::vector<Named<LevelInfo>> ParseLevels(const Json& json) {
  std::vector<Named<LevelInfo>> levels;
  for (const auto& [name, level] : json.items()) levels.push_back({name, ParseLevel(level)});
  return levels;
}

// Pieces are dealt only from shapes that the tray can show: without one, no game could be dealt its first piece.
void CheckDealable(const GameJsonDataManager& tables) {
  // The two lists are matched by the Name member, not by their keys.
  const auto isShown = [&](const Named<Shape>& shape) {
    return std::ranges::any_of(tables.ShapePosConfig,
                               [&](const Named<Shape>& preview) { return preview.value.Name == shape.value.Name; });
  };
  if (!std::ranges::any_of(tables.ShapeConfig, isShown)) {
    throw std::runtime_error("it shows none of the pieces of shapes.json");
  }
}

// A new player's first game is the tutorial: each of its steps must offer a piece that the tray can show.
void CheckTutorial(const GameJsonDataManager& tables) {
  const auto& steps = tables.TutorialLevelConfigs;
  // Steps count from 0, so a last step of 3 would need four levels.
  if (std::ssize(steps) <= kLastTutorialStep) {
    throw std::runtime_error(fmt::format("it holds {} of the {} steps", steps.size(), kLastTutorialStep + 1));
  }
  for (int step = 0; step <= kLastTutorialStep; ++step) {
    const std::vector<std::string>& pawn = steps[step].value.pawn;
    // Only the first pawn of a step is looked up, by its preview key: "1_2" needs an entry
    // "S_1_2".
    const bool hasPiece = !pawn.empty() && std::ranges::any_of(tables.ShapePosConfig, [&](const Named<Shape>& preview) {
      return preview.name == "S_" + pawn.front() && !preview.value.Cells.empty();
    });
    if (!hasPiece) throw std::runtime_error(fmt::format("step {} offers no piece that the tray can show", step));
  }
}

}  // namespace

// Fills the members one file at a time, so an error leaves the tables before it replaced and those
// after it as they were.
void GameJsonDataManager::LoadShapeConfigData(const std::filesystem::path& folder) {
  // Declared outside the lambda so that the catch below can name the file read last. Each check
  // therefore has to run before the next read, or the error would name the wrong file.
  std::filesystem::path path;
  const auto read = [&](const char* name) {
    path = folder / name;
    std::ifstream file(path);
    if (!file) throw std::runtime_error("the file cannot be opened");
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // Checked on the text, before parsing builds a tree of that depth.
    if (NestsTooDeeply(text)) throw std::runtime_error(fmt::format("it nests deeper than {} levels", kMaxJsonDepth));
    Json table = Json::parse(text);
    // The library's get<int>() narrows without a range check, so an oversized number has to be
    // stopped before the parsers convert it.
    RejectNumbersOutsideInt(table);
    return table;
  };

  try {
    ShapeConfig = ParseShapes(Member(read("shapes.json"), "Shapes"));
    if (ShapeConfig.empty()) throw std::runtime_error("it holds no piece");
    ShapePosConfig = ParsePreviews(Member(read("shape_previews.json"), "ShapesPos"));
    CheckDealable(*this);
    AdventureLevelConfig = ParseNumberedRows(Member(read("daily_kinds.json"), "data"), ParseKind);
    gemChances = ParseNumberedRows(Member(read("gem_chances.json"), "items"), ParseGemChances);
    ClassicLevelConfigs = ParseLevels(read("classic_levels.json"));
    // A classic game opens on one of them, and the calendar shows them.
    if (ClassicLevelConfigs.empty()) throw std::runtime_error("it holds no level");
    GemLevelConfigs = ParseLevels(read("gem_levels.json"));
    ScoreLevelConfigs = ParseLevels(read("score_levels.json"));
    TutorialLevelConfigs = ParseLevels(read("tutorial_levels.json"));
    // Looks up the pieces in ShapePosConfig, so the previews must be loaded by now.
    CheckTutorial(*this);
    allClearGlyphs = ParseLevels(read("glyphs.json"));

    // Held in a variable because items() only refers to the document, which must outlive the loop
    // below.
    const Json difficulty = read("difficulty.json");
    difficultyConfigType = difficulty.value("difficultyConfigType", 0);
    // The loop appends; without this a second load would keep the old tables in front, where a
    // search by name finds them first.
    ClassicDifficultyConfigs.clear();
    for (const auto& [name, table] : difficulty.at("tables").items()) {
      ClassicDifficultyConfigs.push_back({name, ParseNumberedRows(Member(table, "data"), ParseDifficulty)});
    }
  } catch (const std::exception& error) {
    throw std::runtime_error(fmt::format("cannot load the rule table {}: {}", path.string(), error.what()));
  }
}

}  // namespace zembrel::puzzle
