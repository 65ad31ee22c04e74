/*
 * Turns the game's records and level presets into JSON and back. The library finds these to_json
 * and from_json overloads by argument type, so a record that holds cells, grids or lists converts
 * them through the overloads for those. Reading goes mostly through ReadMember, which leaves a
 * default in place where a member is missing or null. The key strings are the saved form: renaming
 * one makes the value under the old key go unread.
 */
#include "puzzle/rules/records_json.h"

#include <algorithm>

#include "puzzle/rules/json_members.h"

namespace zembrel::puzzle {
namespace {

using Json = nlohmann::ordered_json;

// Null stands for no text. ReadMember skips it, so a fresh record gets its empty string back.
Json TextOrNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

}  // namespace

void to_json(Json& json, const Cell& cell) { json = {{"Item1", cell.x}, {"Item2", cell.y}}; }

void from_json(const Json& json, Cell& cell) {
  ReadMember(json, "Item1", cell.x);
  ReadMember(json, "Item2", cell.y);
}

// Member by member: a save holds 139 of these, and a braced list would build each member as an array first.
void to_json(Json& json, const MatrixBlock& block) {
  // Only reserves room, so a wrong number costs a reallocation and loses nothing. emplace_back
  // does not look for an equal key, so each key must be added just once.
  constexpr size_t kMembers = 7;
  Json::object_t members;
  members.reserve(kMembers);
  members.emplace_back("blockType", TextOrNull(block.blockType));
  members.emplace_back("hasBlockBg", block.hasBlockBg);
  members.emplace_back("hasShadow", block.hasShadow);
  members.emplace_back("highlight", block.highlight);
  members.emplace_back("occupied", block.occupied);
  members.emplace_back("x", block.x);
  members.emplace_back("y", block.y);
  json = std::move(members);
}

void from_json(const Json& json, MatrixBlock& block) {
  ReadMember(json, "blockType", block.blockType);
  ReadMember(json, "hasBlockBg", block.hasBlockBg);
  ReadMember(json, "hasShadow", block.hasShadow);
  ReadMember(json, "highlight", block.highlight);
  ReadMember(json, "occupied", block.occupied);
  ReadMember(json, "x", block.x);
  ReadMember(json, "y", block.y);
}

void to_json(Json& json, const BlockGrid& grid) {
  // Drops any old content and lets emplace_back turn the null into an array. A grid of size 0
  // therefore stays null.
  json = nullptr;
  for (int x = 0; x < grid.Size(); ++x) {
    // Outer index x, inner index y, as from_json reads it. The reference holds only until the next
    // column is added.
    Json& column = json.emplace_back(Json::array());
    for (int y = 0; y < grid.Size(); ++y) column.emplace_back(grid[{x, y}]);
  }
}

// Takes square arrays only: 5 columns of 5 cells are read, but if one column has 4, the whole grid
// comes out empty.
void from_json(const Json& json, BlockGrid& grid) {
  grid = {};
  const auto isFullColumn = [&](const Json& column) { return column.is_array() && column.size() == json.size(); };
  if (!json.is_array() || !std::all_of(json.begin(), json.end(), isFullColumn)) return;

  grid = BlockGrid(static_cast<int>(json.size()), false, false);
  for (int x = 0; x < grid.Size(); ++x) {
    for (int y = 0; y < grid.Size(); ++y) {
      // Members that the saved block lacks keep the values that the new grid gave them.
      MatrixBlock& block = grid[{x, y}];
      json[x][y].get_to(block);
      // A cell's place in the arrays holds over what it says about itself.
      block.x = x;
      block.y = y;
    }
  }
}

void to_json(Json& json, const GameData& data) {
  json = {{"adventureLevelId", data.adventureLevelId},
          {"isEnd", data.isEnd},
          {"enableDrag", data.enableDrag},
          {"normalScore", data.normalScore},
          {"inFillAnim", data.inFillAnim},
          {"leftReviveTimes", data.leftReviveTimes},
          {"noCombo", data.noCombo},
          {"combo", data.combo},
          {"fixedShapeNames", data.fixedShapeNames},
          {"fixedIdx", data.fixedIdx},
          {"bottomUseColor", data.bottomUseColor}};
}

void from_json(const Json& json, GameData& data) {
  ReadMember(json, "adventureLevelId", data.adventureLevelId);
  ReadMember(json, "isEnd", data.isEnd);
  ReadMember(json, "enableDrag", data.enableDrag);
  ReadMember(json, "normalScore", data.normalScore);
  ReadMember(json, "inFillAnim", data.inFillAnim);
  ReadMember(json, "leftReviveTimes", data.leftReviveTimes);
  ReadMember(json, "noCombo", data.noCombo);
  ReadMember(json, "combo", data.combo);
  ReadMember(json, "fixedShapeNames", data.fixedShapeNames);
  ReadMember(json, "fixedIdx", data.fixedIdx);
  ReadMember(json, "bottomUseColor", data.bottomUseColor);
}

void to_json(Json& json, const MainMatrixData& data) {
  json = Json::object();
  json["adjoinScreenLenX"] = data.adjoinScreenLenX;
  json["adjoinScreenLenY"] = data.adjoinScreenLenY;
  json["matrix"] = data.matrix;
  // No preview is written as an empty grid, which comes out as null.
  json["prevMatrix"] = data.prevMatrix.value_or(BlockGrid());
}

void from_json(const Json& json, MainMatrixData& data) {
  ReadMember(json, "adjoinScreenLenX", data.adjoinScreenLenX);
  ReadMember(json, "adjoinScreenLenY", data.adjoinScreenLenY);
  ReadMember(json, "matrix", data.matrix);
  // Read into a local first, since a null or missing member leaves it at size 0. Only a grid with
  // cells sets the optional, so "no preview" survives a save.
  BlockGrid previous;
  ReadMember(json, "prevMatrix", previous);
  if (previous.Size() > 0) data.prevMatrix = std::move(previous);
}

// Both the painted grid and the shape are saved. Reading takes each as stored and does not repaint
// the grid from the shape.
void to_json(Json& json, const BottomMatrixData& data) {
  json = Json::object();
  json["blockType"] = TextOrNull(data.blockType);
  json["used"] = data.used;
  json["gemType"] = TextOrNull(data.gemType);
  json["gemPos"] = data.gemPos;
  json["matrix"] = data.matrix;
  json["shape"] = data.shape;
}

void from_json(const Json& json, BottomMatrixData& data) {
  ReadMember(json, "blockType", data.blockType);
  ReadMember(json, "used", data.used);
  ReadMember(json, "gemType", data.gemType);
  ReadMember(json, "gemPos", data.gemPos);
  ReadMember(json, "matrix", data.matrix);
  ReadMember(json, "shape", data.shape);
}

void to_json(Json& json, const ClassicData& data) {
  json = {{"newRecord", data.newRecord},
          {"clearCount", data.clearCount},
          {"bottomPutPoses", data.bottomPutPoses},
          {"bottomOrder", data.bottomOrder}};
  // Left out at their defaults, which from_json then keeps: an empty id and 0.
  if (!data.gameId.empty()) json["gameId"] = data.gameId;
  if (data.scoreCounted != 0) json["scoreCounted"] = data.scoreCounted;
}

void from_json(const Json& json, ClassicData& data) {
  ReadMember(json, "newRecord", data.newRecord);
  ReadMember(json, "clearCount", data.clearCount);
  ReadMember(json, "bottomPutPoses", data.bottomPutPoses);
  ReadMember(json, "bottomOrder", data.bottomOrder);
  ReadMember(json, "gameId", data.gameId);
  ReadMember(json, "scoreCounted", data.scoreCounted);
}

// The lists must keep equal lengths and order, because CollectGems uses a position in the types as
// the index into what is left.
void to_json(Json& json, const GemModeData& data) {
  json = Json::object();
  json["targetGemTypes"] = data.targetGemTypes;
  json["targetGemLeft"] = data.targetGemLeft;
  json["targetGemNeed"] = data.targetGemNeed;
}

void from_json(const Json& json, GemModeData& data) {
  ReadMember(json, "targetGemTypes", data.targetGemTypes);
  ReadMember(json, "targetGemLeft", data.targetGemLeft);
  ReadMember(json, "targetGemNeed", data.targetGemNeed);
}

// The double braces matter: the inner pair becomes a member of an object, while a single pair
// would make an array of two values.
void to_json(Json& json, const ScoreModeData& data) { json = {{"targetScore", data.targetScore}}; }

void from_json(const Json& json, ScoreModeData& data) { ReadMember(json, "targetScore", data.targetScore); }

void to_json(Json& json, const LevelInfo& level) {
  json = {{"board", Json::array()}, {"pawn", level.pawn}, {"target", Json::object()}};
  for (const auto& cell : level.board) {
    // `pos` is a plain array here, not the Item1 and Item2 of a Cell: {3, 4} is written as [3, 4].
    json["board"].push_back({{"pos", {cell.pos.x, cell.pos.y}}, {"color", cell.color}, {"gem", cell.gem}});
  }
  // Keys stay in the order they are added. A key that occurs twice keeps its first place and its
  // last count.
  for (const auto& [key, count] : level.target) json["target"][key] = count;
}

void from_json(const Json& json, LevelInfo& level) {
  // Starts afresh, since the lists are appended to below; a reused level would otherwise keep its
  // old cells and targets.
  level = {};
  Json board = Json::array();
  ReadMember(json, "board", board);
  for (const Json& entry : board) {
    auto& cell = level.board.emplace_back();
    // The position is required: `at` throws when it is missing or has fewer than two numbers.
    // Colour and gem may be absent and stay empty.
    cell.pos = {entry.at("pos").at(0).get<int>(), entry.at("pos").at(1).get<int>()};
    ReadMember(entry, "color", cell.color);
    ReadMember(entry, "gem", cell.gem);
  }
  ReadMember(json, "pawn", level.pawn);
  // An empty object by default, so a level without targets gets an empty list.
  Json target = Json::object();
  ReadMember(json, "target", target);
  // The ordered JSON type yields the keys in file order, which `target` promises to keep. A count
  // that is not a number throws.
  for (const auto& [key, count] : target.items()) level.target.emplace_back(key, count.get<int>());
}

}  // namespace zembrel::puzzle
