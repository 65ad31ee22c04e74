#pragma once

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/rules/cell.h"

namespace zembrel {
class Random;
}

namespace zembrel::puzzle {

struct GameJsonDataManager;

// The chances of the shape classes 1, 2, 3, 4, 5, 6 and 9.
using ClassChances = std::array<float, 7>;

// The pieces by name, in the form that the search takes and in the form that the tray shows.
class BottleMatrixManager {
 public:
  // Throws std::runtime_error when a table names a shape twice.
  void CreateShapes(const GameJsonDataManager& tables);

  // Both give null for an unknown name.
  const CellList* GetShapeByName(std::string_view name) const;
  const CellList* GetShapePosByName(std::string_view name) const;

  // Parallel lists, in table order.
  const std::vector<CellList>& GetAllShapes() const { return shapes; }
  const std::vector<std::string>& GetAllShapesName() const { return names; }

 private:
  std::vector<std::string> names;
  std::vector<CellList> shapes;
  std::map<std::string, CellList, std::less<>> shapesPos;
};

// The size class that a shape's name gives. The two builds write it in different parts of the name.
using ShapeClassOf = int (*)(std::string_view name);

// The number after the first "_": the class in this build's names ("shape_4_t").
int ClassAfterFirstPart(std::string_view name);
// The number that the name starts with ("4_T_1").
int ClassInFirstPart(std::string_view name);

// Draws a class, then one of its members among `names`; any of `names` when that finds none. `names` must not be empty.
std::string GetRandomShape(std::span<const std::string> names, const ClassChances& chances, Random& random,
                           ShapeClassOf classOf = ClassAfterFirstPart);

}  // namespace zembrel::puzzle
