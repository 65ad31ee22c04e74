#include "levels/generator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/random.h"

namespace zembrel::levels {

namespace {

constexpr float kHalfHeight = 33;
constexpr float kRoadHeight = 3.2f;
// Roads run across the map; the bands between them hold the buildings and gardens.
constexpr float kRoads[] = {20, 4, -12, -28};
// The pavement's width beside the road, both sides together.
constexpr float kPavementWidth = 1.2f;
// Where the flower beds may lie, from the lowest to the highest.
constexpr float kLawnBottom = -31;
constexpr float kLawnTop = 31;
constexpr Vec2 kFlowerBed{150, 70};
// The part of a pond's picture that its water fills, with a margin for the feet of what stands at its edge.
constexpr float kWaterShare = 0.95f;
// How far a stand's members reach to either side of it.
constexpr float kStandReach = 3.8f;
// Points looked at along each leg of a walker's round, for water.
constexpr int kWadeChecks = 20;

struct Slot {
  Vec2 position;
  Placement placement;
};

float Jitter(Random& random, float amount) { return random.Range(-amount, amount); }

int OrderAt(float y) {
  const int order = 2 + static_cast<int>(std::lround((kHalfHeight - y) / (2 * kHalfHeight) * 34));
  return std::clamp(order, 1, kHighestMapOrder - 3);
}

float ScaleOf(Placement placement) {
  switch (placement) {
    case Placement::Building: return 1.5f;
    case Placement::Road: return 1.4f;
    case Placement::Walker: return 1.5f;
    default: return 1.3f;
  }
}

// Where things may stand: one row of buildings at the back of each band, a grid of garden places in front of them,
// the pavement along the road and parking places on it.
std::vector<Slot> MakeSlots(Random& random) {
  std::vector<Slot> slots;
  std::vector<std::pair<float, float>> bands;  // bottom, top
  float top = kHalfHeight;
  for (const float road : kRoads) {
    bands.emplace_back(road + kRoadHeight / 2, top);
    top = road - kRoadHeight / 2;
  }
  bands.emplace_back(-kHalfHeight, top);
  for (const auto& [bottom, bandTop] : bands) {
    const bool tall = bandTop - bottom > 8;
    if (tall) {
      for (float x = -15.2f; x <= 15.3f; x += 4.35f) {
        slots.push_back({{x + Jitter(random, 0.35f), bandTop - 5.4f}, Placement::Building});
      }
      for (float y = bandTop - 6.6f; y >= bottom + 2.2f; y -= 2.5f) {
        for (float x = -16; x <= 16.1f; x += 2.7f) {
          slots.push_back({{x + Jitter(random, 0.5f), y + Jitter(random, 0.4f)}, Placement::Garden});
        }
      }
    } else {
      for (float x = -16; x <= 16.1f; x += 2.7f) {
        slots.push_back({{x + Jitter(random, 0.5f), bandTop - 2.6f}, Placement::Garden});
      }
    }
    if (bottom > -kHalfHeight + 1) {
      for (float x = -16.5f; x <= 16.6f; x += 2.2f) {
        slots.push_back({{x + Jitter(random, 0.3f), bottom + 0.35f}, Placement::Street});
      }
    }
  }
  for (const float road : kRoads) {
    for (float x = -15.5f; x <= 15.6f; x += 4.4f) {
      slots.push_back({{x + Jitter(random, 0.6f), road - 1.1f}, Placement::Road});
    }
  }
  random.Shuffle(slots);
  return slots;
}

// Half the size of a piece of ground, in world units.
Vec2 Reach(Vec2 size) { return size / kPixelsPerUnit / 2.f; }

// Where a piece of that size lies on the lawn for a point drawn anywhere on the map: its height is spread over the
// stretches of lawn between the pavements, in the same order, and out of any square or pond it would lie on, to the
// nearer side. The draws stay as they were, so the rest of the level does not change with it.
Vec2 OnTheLawn(Vec2 drawn, Vec2 size, const std::vector<GroundPiece>& ground) {
  const Vec2 reach = Reach(size);
  const float pavement = (kRoadHeight + kPavementWidth) / 2 + reach.y;
  std::vector<std::pair<float, float>> lawns;  // bottom, top
  float top = kLawnTop;
  for (const float road : kRoads) {
    if (top > road + pavement) lawns.emplace_back(road + pavement, top);
    top = road - pavement;
  }
  float length = 0;
  for (const auto& [bottom, lawnTop] : lawns) length += lawnTop - bottom;
  float along = std::clamp((drawn.y - kLawnBottom) / (kLawnTop - kLawnBottom), 0.f, 1.f) * length;
  Vec2 at = drawn;
  for (auto lawn = lawns.rbegin(); lawn != lawns.rend(); ++lawn) {
    at.y = lawn->first + along;
    if (along <= lawn->second - lawn->first) break;
    along -= lawn->second - lawn->first;
  }
  for (const GroundPiece& piece : ground) {
    if (piece.sprite != "pavlune_pond" && piece.sprite != "pavlune_plaza") continue;
    const Vec2 apart = Reach(piece.size) + reach;
    if (std::abs(at.x - piece.position.x) >= apart.x || std::abs(at.y - piece.position.y) >= apart.y) continue;
    at.x = piece.position.x + (at.x < piece.position.x ? -1.f : 1.f) * (apart.x + 0.1f);
  }
  return at;
}

// Whether something whose foot is at that point, and which reaches that far to either side, would stand in a pond's
// water.
bool InWater(Vec2 foot, const std::vector<GroundPiece>& ground, float halfWidth = 0) {
  for (const GroundPiece& piece : ground) {
    if (piece.sprite != "pavlune_pond") continue;
    const Vec2 water = Reach(piece.size) * kWaterShare + Vec2(halfWidth, 0);
    const Vec2 off = (foot - piece.position) / water;
    if (glm::dot(off, off) < 1) return true;
  }
  return false;
}

void AddGround(Level& level, Random& random) {
  const Vec2 map = level.mapSize * kPixelsPerUnit;
  level.ground.push_back({"pavlune_lawn", {0, 0}, map, -40});
  for (const float road : kRoads) {
    level.ground.push_back(
        {"pavlune_pavement", {0, road}, {map.x, (kRoadHeight + kPavementWidth) * kPixelsPerUnit}, -36});
    level.ground.push_back({"pavlune_road", {0, road}, {map.x, kRoadHeight * kPixelsPerUnit}, -34});
  }
  // A square or a pond in each band, where no building stands.
  float top = kHalfHeight;
  for (const float road : kRoads) {
    const float middle = (top + road) / 2 - 1.5f;
    const float x = random.Range(-10.f, 10.f);
    const bool pond = random.Value() < 0.4f;
    level.ground.push_back({pond ? "pavlune_pond" : "pavlune_plaza", {x, middle}, {560, 360}, -30});
    top = road;
  }
  for (int i = 0; i < 10; ++i) {
    const Vec2 drawn{random.Range(-16.f, 16.f), random.Range(-31.f, 31.f)};
    level.ground.push_back({"pavlune_flowerbed", OnTheLawn(drawn, kFlowerBed, level.ground), kFlowerBed, -28});
  }
}

// A round of four diagonal legs that ends where it began, so that a walker never jumps.
// It keeps out of the ponds: turned to the other side, or walked downwards instead, where the drawn one would wade;
// none when every way would, and the walker stands.
std::optional<MapPath> MakeRound(std::string id, Vec2 start, const std::vector<GroundPiece>& ground, Random& random) {
  const float across = random.Range(2.2f, 3.6f);
  const float up = random.Range(1.0f, 1.8f);
  const float side = random.Value() < 0.5f ? 1.f : -1.f;
  const auto round = [&](float toSide, float upwards) {
    return std::vector<Vec2>{start, start + Vec2{toSide * across, upwards}, start + Vec2{0, 2 * upwards},
                             start + Vec2{-toSide * across, upwards}, start};
  };
  const auto wades = [&](const std::vector<Vec2>& points) {
    for (std::size_t leg = 1; leg < points.size(); ++leg) {
      for (int step = 0; step <= kWadeChecks; ++step) {
        if (InWater(glm::mix(points[leg - 1], points[leg], static_cast<float>(step) / kWadeChecks), ground))
          return true;
      }
    }
    return false;
  };
  for (const auto& [toSide, upwards] : {std::pair{side, up}, {-side, up}, {side, -up}, {-side, -up}}) {
    if (std::vector<Vec2> points = round(toSide, upwards); !wades(points))
      return MapPath{std::move(id), std::move(points)};
  }
  return std::nullopt;
}

struct Plan {
  const ItemKind* kind;
  int count;
  bool goal;
};

int ThreesOf(Random& random, int most) { return 3 * random.Range(1, most + 1); }

std::vector<Plan> PlanItems(int number, Difficulty difficulty, Random& random) {
  std::vector<const ItemKind*> small;  // what may be a goal: things a player has to look for
  std::vector<const ItemKind*> all;
  for (const ItemKind& kind : ItemKinds()) {
    all.push_back(&kind);
    if (kind.placement != Placement::Building) small.push_back(&kind);
  }
  random.Shuffle(small);
  const int hardness = difficulty == Difficulty::Normal ? 0 : difficulty == Difficulty::Hard ? 3 : 5;
  const int goalKinds = number <= 2 ? 1 : number <= 8 ? 2 : number <= 40 ? 3 : 4;
  const int boardKinds = std::min(6 + number / 5 + hardness, 24);
  const float doubleGoal = std::min(0.15f + number / 80.f, 0.7f);

  std::vector<Plan> plans;
  for (int i = 0; i < goalKinds; ++i) {
    plans.push_back({small[i], random.Value() < doubleGoal ? 6 : 3, true});
  }
  std::vector<const ItemKind*> rest;
  for (const ItemKind* kind : all) {
    if (std::none_of(plans.begin(), plans.end(), [&](const Plan& plan) { return plan.kind == kind; })) {
      rest.push_back(kind);
    }
  }
  random.Shuffle(rest);
  const int most = number < 15 ? 2 : 3;
  for (int i = 0; i < boardKinds && i < static_cast<int>(rest.size()); ++i) {
    const bool building = rest[i]->placement == Placement::Building;
    plans.push_back({rest[i], ThreesOf(random, building ? 2 : most), false});
  }
  return plans;
}

Difficulty DifficultyOf(int number) {
  if (number >= 10 && number % 10 == 0) return Difficulty::VeryHard;
  if (number % 5 == 0 || (number > 20 && number % 7 == 0)) return Difficulty::Hard;
  return Difficulty::Normal;
}

PlacedItem MakeItem(const ItemKind& kind, Vec2 position, bool goal, Random& random) {
  PlacedItem item;
  item.kind = &kind;
  item.position = position;
  item.scale = ScaleOf(kind.placement);
  item.flip = kind.placement != Placement::Walker && random.Value() < 0.4f;
  item.editType = goal ? EditType::Target : EditType::Board;
  item.sortingOrder = OrderAt(position.y);
  return item;
}

// Which places a kind may take, best first.
std::vector<Placement> PlacesFor(Placement placement) {
  switch (placement) {
    case Placement::Building: return {Placement::Building, Placement::Garden};
    case Placement::Road: return {Placement::Road, Placement::Street};
    case Placement::Street: return {Placement::Street, Placement::Garden};
    default: return {Placement::Garden, Placement::Street};
  }
}

// Three or six items of the stand's kinds, side by side, taken from the left.
void AddGroup(Level& level, std::vector<Plan>& plans, std::vector<Slot>& slots, Random& random) {
  std::vector<Plan*> candidates;
  for (Plan& plan : plans) {
    const Placement placement = plan.kind->placement;
    if (placement == Placement::Garden || placement == Placement::Street) candidates.push_back(&plan);
  }
  if (candidates.size() < 2) return;
  random.Shuffle(candidates);
  const auto slot = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) {
    return s.placement == Placement::Garden && std::abs(s.position.x) < 12 &&
           !InWater(s.position, level.ground, kStandReach);
  });
  if (slot == slots.end()) return;
  ItemGroup group;
  group.objectName = fmt::format("Stand_{}", level.groups.size() + 1);
  group.position = slot->position;
  slots.erase(slot);
  const int kinds = level.number >= 20 ? 2 : 1;
  std::vector<const Plan*> order;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < kinds; ++k) order.push_back(candidates[k]);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    const float offset = (static_cast<float>(i) - (order.size() - 1) / 2.f) * 1.25f;
    PlacedItem member = MakeItem(*order[i]->kind, {offset, 0}, order[i]->goal, random);
    member.flip = false;
    member.sortingOrder = std::min(OrderAt(group.position.y) + static_cast<int>(i % 3), kHighestMapOrder);
    group.members.push_back(member);
    group.collectOrder.push_back(static_cast<int>(i));
  }
  level.groups.push_back(std::move(group));
}

void NameItems(Level& level) {
  std::map<std::string, int> counts;
  const auto name = [&](PlacedItem& item) {
    item.objectName = fmt::format("{}_{}", item.kind->name, ++counts[item.kind->name]);
  };
  for (PlacedItem& item : level.board) name(item);
  for (PlacedItem& item : level.target) name(item);
  for (ItemGroup& group : level.groups) {
    for (PlacedItem& item : group.members) name(item);
  }
}

}  // namespace

Level GenerateLevel(int number, std::int64_t seed) {
  Random random(seed * 7919 + number);
  Level level;
  level.number = number;
  level.name = LevelName(number);
  level.difficulty = DifficultyOf(number);
  AddGround(level, random);
  std::vector<Slot> slots = MakeSlots(random);
  // Nothing of the garden stands in a pond. Taken out after the shuffle, so that the draws stay as they were.
  std::erase_if(slots, [&](const Slot& slot) {
    return slot.placement == Placement::Garden && InWater(slot.position, level.ground);
  });
  std::vector<Plan> plans = PlanItems(number, level.difficulty, random);

  const int groups = number < 6 || number % 3 != 0 ? 0 : number >= 40 && number % 6 == 0 ? 2 : 1;
  for (int i = 0; i < groups; ++i) AddGroup(level, plans, slots, random);

  const bool walkersMove = number >= 4;
  for (const Plan& plan : plans) {
    for (int i = 0; i < plan.count; ++i) {
      auto slot = slots.end();
      for (const Placement place :
           PlacesFor(plan.kind->placement == Placement::Walker ? Placement::Garden : plan.kind->placement)) {
        slot = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.placement == place; });
        if (slot != slots.end()) break;
      }
      if (slot == slots.end())
        throw std::runtime_error(fmt::format("{} has no room for {}", level.name, plan.kind->name));
      PlacedItem item = MakeItem(*plan.kind, slot->position, plan.goal, random);
      slots.erase(slot);
      if (plan.kind->placement == Placement::Walker && walkersMove && random.Value() < 0.75f) {
        item.pathId = fmt::format("Round{}", level.paths.size() + 1);
        item.elapsedTimeRate = random.Value() < 0.3f ? random.Range(-0.4f, -0.1f) : random.Range(0.f, 0.9f);
        if (std::optional<MapPath> round = MakeRound(item.pathId, item.position, level.ground, random)) {
          level.paths.push_back(std::move(*round));
        } else {
          item.pathId.clear();
          item.elapsedTimeRate = 0;
        }
      }
      (plan.goal ? level.target : level.board).push_back(item);
    }
  }
  NameItems(level);

  int items = 0;
  for (const Plan& plan : plans) items += plan.count;
  for (const ItemGroup& group : level.groups) items += static_cast<int>(group.members.size());
  const float pace = level.difficulty == Difficulty::Normal ? 1 : level.difficulty == Difficulty::Hard ? 0.9f : 0.82f;
  level.timeLimit = std::clamp(static_cast<int>(std::lround((100 + 2.4f * items * pace) / 10)) * 10, 120, 300);
  return level;
}

}  // namespace zembrel::levels
