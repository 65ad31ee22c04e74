/*
 * Builds the table of map item kinds once and looks kinds up in it by name. Most entries share one
 * of a few outlines, scaled by their own size. The table does not change after it is made, so
 * pointers to its entries stay good, and placed items refer to their kind that way.
 */
#include "levels/catalogue.h"

#include <fmt/format.h>

namespace zembrel::levels {

namespace {

using Outline = std::vector<Vec2>;

// Corners run counter-clockwise with y up, and -0.5 is the foot. On a 220 by 250 house, {0.45,
// -0.5} lies 99 right of the centre and 125 below it.
const Outline kHouse = {{-0.45f, -0.5f}, {0.45f, -0.5f}, {0.45f, 0.1f}, {0, 0.48f}, {-0.45f, 0.1f}};
const Outline kBlock = {{-0.45f, -0.5f}, {0.45f, -0.5f}, {0.45f, 0.44f}, {-0.45f, 0.44f}};
// Turns inwards where the narrow stem meets the crown, so unlike the others it is not convex.
const Outline kCrown = {{-0.1f, -0.5f}, {0.1f, -0.5f},   {0.1f, -0.2f}, {0.44f, 0},    {0.38f, 0.36f},
                        {0, 0.48f},     {-0.38f, 0.36f}, {-0.44f, 0},   {-0.1f, -0.2f}};
const Outline kCar = {{-0.48f, -0.5f}, {0.48f, -0.5f},  {0.48f, 0.05f},
                      {0.24f, 0.44f},  {-0.24f, 0.44f}, {-0.48f, 0.05f}};
const Outline kPole = {{-0.22f, -0.5f}, {0.22f, -0.5f}, {0.4f, 0.46f}, {-0.4f, 0.46f}};

// The level generator shuffles this list with seeded draws, so adding, removing or moving a kind
// changes the levels that a seed gives.
std::vector<ItemKind> MakeKinds() {
  std::vector<ItemKind> kinds;
  const auto add = [&](std::string name, std::string sprite, Vec2 size, Placement placement, const Outline& outline) {
    kinds.push_back({std::move(name), "pavlune_" + sprite, size, placement, outline});
  };
  for (const char* colour : {"red", "yellow", "blue", "green", "purple", "orange", "cyan"}) {
    add(fmt::format("House_{}", colour), fmt::format("house_{}", colour), {220, 250}, Placement::Building, kHouse);
  }
  for (const char* colour : {"red", "blue", "green"}) {
    add(fmt::format("Shop_{}", colour), fmt::format("shop_{}", colour), {240, 220}, Placement::Building, kBlock);
  }
  for (const char* colour : {"purple", "blue"}) {
    add(fmt::format("Tower_{}", colour), fmt::format("tower_{}", colour), {180, 330}, Placement::Building, kBlock);
  }
  add("Tree_round", "tree_round", {170, 210}, Placement::Garden, kCrown);
  add("Tree_pine", "tree_pine", {150, 230}, Placement::Garden, kCrown);
  add("Bush", "bush", {150, 110}, Placement::Garden, kBlock);
  add("Flowers", "flowers", {130, 96}, Placement::Garden, kBlock);
  add("Fountain", "fountain", {210, 170}, Placement::Garden, kBlock);
  add("Bench", "bench", {170, 100}, Placement::Garden, kBlock);
  add("Balloons", "balloons", {120, 210}, Placement::Garden, kPole);
  add("Umbrella", "umbrella", {180, 190}, Placement::Garden, kCrown);
  add("Mailbox", "mailbox", {90, 130}, Placement::Street, kBlock);
  add("Hydrant", "hydrant", {80, 110}, Placement::Street, kBlock);
  add("Lamp", "lamp", {80, 230}, Placement::Street, kPole);
  add("Kiosk", "kiosk", {190, 210}, Placement::Street, kHouse);
  add("IceCream", "icecream", {160, 180}, Placement::Street, kBlock);
  add("Flowerpot", "flowerpot", {100, 110}, Placement::Street, kBlock);
  for (const char* colour : {"red", "blue", "yellow", "green"}) {
    add(fmt::format("Car_{}", colour), fmt::format("car_{}", colour), {210, 130}, Placement::Road, kCar);
  }
  add("Scooter", "scooter", {150, 110}, Placement::Road, kCar);
  for (const char* skin : {"red", "blue", "green", "yellow"}) {
    // Walkers skip add: their skin takes no prefix, their outline stays empty and their size is 72
    // by 150, from the bounding boxes.
    kinds.push_back(
        {fmt::format("Walker_{}", skin), skin, {2 * kWalkerHalfWidth, kWalkerHeight}, Placement::Walker, {}});
  }
  return kinds;
}

}  // namespace

const std::vector<ItemKind>& ItemKinds() {
  // Made on the first call. It reads the outlines above, so that call must not come from another
  // file's static initialiser, which may run before theirs.
  static const std::vector<ItemKind> kinds = MakeKinds();
  return kinds;
}

// Names must match exactly, case included; null when none does.
const ItemKind* FindKind(std::string_view name) {
  for (const ItemKind& kind : ItemKinds()) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

}  // namespace zembrel::levels
