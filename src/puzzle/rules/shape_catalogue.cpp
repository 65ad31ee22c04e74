/*
 * Fills the catalogue from the two shape tables, looks pieces up by name, and picks random pieces
 * by class. A random pick first rolls a class against the chances, then gathers the names whose
 * class number matches, and falls back to the whole list when either step yields nothing.
 */
#include "puzzle/rules/shape_catalogue.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "puzzle/rules/rule_tables.h"

namespace zembrel::puzzle {
namespace {

constexpr std::array kShapeClasses = {1, 2, 3, 4, 5, 6, 9};

// Takes each chance off the roll in turn: with chances 0.2 and 0.3, a roll of 0.4 passes the
// first, leaves 0.2, and gives class 2. A roll beyond the sum of the chances gives no class.
std::optional<int> DrawClass(const ClassChances& chances, Random& random) {
  float roll = random.Value();
  for (size_t i = 0; i < chances.size(); ++i) {
    if (roll < chances[i]) return kShapeClasses[i];
    roll -= chances[i];
  }
  return std::nullopt;
}

}  // namespace

void BottleMatrixManager::CreateShapes(const GameJsonDataManager& tables) {
  *this = {};
  for (const Shape& shape : tables.GetAllShapes()) {
    if (GetShapeByName(shape.Name)) throw std::runtime_error("the shape table holds " + shape.Name + " twice");
    // Name and cells go in together, because GetShapeByName uses a name's index to find its cells.
    names.push_back(shape.Name);
    shapes.push_back(shape.Cells);
  }
  for (const Shape& preview : tables.GetAllShapesPos()) {
    const bool isNew = shapesPos.emplace(preview.Name, preview.Cells).second;
    if (!isNew) throw std::runtime_error("the preview table holds " + preview.Name + " twice");
  }
}

const CellList* BottleMatrixManager::GetShapeByName(std::string_view name) const {
  const auto found = std::ranges::find(names, name);
  return found == names.end() ? nullptr : &shapes[found - names.begin()];
}

const CellList* BottleMatrixManager::GetShapePosByName(std::string_view name) const {
  const auto found = shapesPos.find(name);
  return found == shapesPos.end() ? nullptr : &found->second;
}

int ClassAfterFirstPart(std::string_view name) { return NumberInName(name); }

int ClassInFirstPart(std::string_view name) {
  // std::from_chars leaves the number alone when no digits lead the name, so -1 remains, which
  // matches no class.
  int number = -1;
  std::from_chars(name.data(), name.data() + name.size(), number);
  return number;
}

std::string GetRandomShape(std::span<const std::string> names, const ClassChances& chances, Random& random,
                           ShapeClassOf classOf) {
  if (const std::optional<int> shapeClass = DrawClass(chances, random)) {
    std::vector<std::string_view> members;
    for (const std::string& name : names) {
      if (classOf(name) == *shapeClass) members.push_back(name);
    }
    if (!members.empty()) return std::string(random.Pick(members));
    LogDebug("特殊处理");
  }
  return random.Pick(names);
}

}  // namespace zembrel::puzzle
