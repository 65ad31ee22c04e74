#include "levels/level_file.h"

#include <fmt/format.h>

#include <algorithm>

namespace zembrel::levels {

const char* DifficultyName(Difficulty difficulty) {
  switch (difficulty) {
    case Difficulty::Hard: return "Hard";
    case Difficulty::VeryHard: return "VeryHard";
    default: return "Normal";
  }
}

const char* EditTypeName(EditType type) {
  switch (type) {
    case EditType::Patch: return "Patch";
    case EditType::Target: return "Target";
    default: return "Board";
  }
}

std::string LevelName(int number) { return fmt::format("PavluneLevel{:03}", number); }
std::string LevelBundle(int number) { return fmt::format("pavlune_level_{:03}", number); }

namespace {

std::string Number(float value) {
  std::string text = fmt::format("{:.3f}", value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string Pair(Vec2 value) { return Number(value.x) + " " + Number(value.y); }

const char* MapTypeOf(const ItemKind& kind) {
  switch (kind.placement) {
    case Placement::Building: return "ImageTemplate_Building";
    case Placement::Walker: return "SkeletalItem_Movable";
    default: return "ImageTemplate_NonBuilding";
  }
}

// The item's look on a slot of the bar: its longer side fills the slot, and its middle sits on the slot's centre. A
// mirrored item is mirrored by its visual, so its bar size stays positive and it shows mirrored there too.
Vec2 BarSize(const ItemKind& kind) {
  const float longest = std::max(kind.size.x, kind.size.y) / kPixelsPerUnit;
  const float scale = kBarFit / (kBarSizeRatio * longest);
  return {scale, scale};
}

Vec2 BarOffset(const ItemKind& kind) { return {0, -0.5f * kBarFit * kind.size.y / std::max(kind.size.x, kind.size.y)}; }

void WriteItem(std::string& out, const PlacedItem& item, const std::string& indent, const std::string& group) {
  const ItemKind& kind = *item.kind;
  const bool walker = kind.placement == Placement::Walker;
  const bool building = kind.placement == Placement::Building;
  fmt::format_to(std::back_inserter(out), "{}<Object name=\"{}\" pos=\"{}\" z=\"{}\" scale=\"{}\">\n", indent,
                 item.objectName, Pair(item.position), Number(item.position.y * 0.01f), Number(item.scale));
  fmt::format_to(std::back_inserter(out),
                 "{}  <{}.Item_MorvaneEditor _itemType=\"{}\" _itemName=\"{}\" _editType=\"{}\" _ItemTypeOnMap=\"{}\""
                 " _spriteRenderer=\"Visual\" hasGrassEffect=\"{}\" barSize=\"{}\" barOffset=\"{}\""
                 " ColliderMinPos=\"0 0\" moveSpeed=\"2.5\" selectedPathID=\"{}\" elapsedTimeRate=\"{}\"{}/>\n",
                 indent, kScope, walker ? "SkeletalItem" : "ImageItem", kind.name, EditTypeName(item.editType),
                 MapTypeOf(kind), building ? "true" : "false", Pair(BarSize(kind)), Pair(BarOffset(kind)),
                 item.pathId.empty() ? "Empty" : item.pathId, Number(item.elapsedTimeRate),
                 group.empty() ? "" : " _hasGroup=\"true\" groupItem=\"..\"");
  if (walker) {
    fmt::format_to(std::back_inserter(out),
                   "{0}  <Object name=\"Visual\">\n"
                   "{0}    <SkeletonAnimation skeleton=\"{1}\" skin=\"{2}\" animation=\"{3}\" sortingOrder=\"{4}\"/>\n"
                   "{0}    <{5}.SkeletalClickDetection/>\n"
                   "{0}  </Object>\n",
                   indent, kWalkerSkeleton, kind.sprite, item.pathId.empty() ? "Idle" : "RightOut", item.sortingOrder,
                   kScope);
  } else {
    const Vec2 half = kind.size / kPixelsPerUnit * 0.5f;
    std::string points;
    for (const Vec2& point : kind.outline) {
      if (!points.empty()) points += ", ";
      points += Pair(point * kind.size / kPixelsPerUnit);
    }
    fmt::format_to(std::back_inserter(out),
                   "{0}  <Object name=\"Visual\" pos=\"0 {1}\"{2}>\n"
                   "{0}    <SpriteRenderer sprite=\"{3}\" sortingOrder=\"{4}\"/>\n"
                   "{0}    <PolygonCollider2D points=\"{5}\"/>\n"
                   "{0}  </Object>\n",
                   indent, Number(half.y), item.flip ? " scale=\"-1 1 1\"" : "", kind.sprite, item.sortingOrder,
                   points);
    if (building) {
      fmt::format_to(std::back_inserter(out),
                     "{0}  <Object name=\"GrassUnderBuilding\" pos=\"{1} 0.05\">\n"
                     "{0}    <SkeletonAnimation skeleton=\"{2}\" animation=\"Glass1\" timeScale=\"0\""
                     " sortingOrder=\"{3}\"/>\n"
                     "{0}  </Object>\n",
                     indent, Number(half.x * (item.flip ? 0.55f : -0.55f)), kGrassSkeleton,
                     std::min(item.sortingOrder + 1, kHighestMapOrder));
    }
  }
  fmt::format_to(std::back_inserter(out), "{}</Object>\n", indent);
}

}  // namespace

std::string LevelTemplate(const Level& level) {
  std::string out;
  const Vec2 map = level.mapSize;
  fmt::format_to(std::back_inserter(out), "<!-- Made by zembrel-levels; do not edit. -->\n<Object name=\"{}\">\n",
                 level.name);
  fmt::format_to(std::back_inserter(out),
                 "  <{0}.LevelSettings timeLimit=\"{1}\" difficulty=\"{2}\" turnOn_GrassEffect=\"{3}\"/>\n"
                 "  <BoxCollider2D size=\"{4}\" offset=\"{5} 0\"/>\n  <{0}.MapClickDetection/>\n",
                 kScope, level.timeLimit, DifficultyName(level.difficulty), level.grassEffect ? "true" : "false",
                 Pair(map), Number(kMapCentreX));
  fmt::format_to(std::back_inserter(out), "  <Object name=\"Map\" pos=\"{} 0\">\n", Number(kMapCentreX));
  out += "    <Object name=\"Board\">\n";
  for (const PlacedItem& item : level.board) WriteItem(out, item, "      ", "");
  out += "    </Object>\n    <Object name=\"Target\">\n";
  for (const PlacedItem& item : level.target) WriteItem(out, item, "      ", "");
  out += "    </Object>\n    <Object name=\"Group\">\n";
  for (const ItemGroup& group : level.groups) {
    std::string order;
    for (const int index : group.collectOrder) order += (order.empty() ? "" : " ") + group.members[index].objectName;
    fmt::format_to(std::back_inserter(out),
                   "      <Object name=\"{0}\" pos=\"{1}\" z=\"{2}\">\n"
                   "        <{3}.Item_MorvaneEditor _itemType=\"GroupItem\" _itemName=\"{0}\" _editType=\"Board\""
                   " selectedPathID=\"Empty\"/>\n"
                   "        <{3}.Group_MorvaneEditor collectOrder=\"{4}\"/>\n",
                   group.objectName, Pair(group.position), Number(group.position.y * 0.01f), kScope, order);
    for (const PlacedItem& member : group.members) WriteItem(out, member, "        ", group.objectName);
    out += "      </Object>\n";
  }
  out += "    </Object>\n    <Object name=\"PathRoot\">\n";
  for (const MapPath& path : level.paths) {
    fmt::format_to(std::back_inserter(out), "      <Object name=\"{}\">\n", path.id);
    for (std::size_t i = 0; i < path.points.size(); ++i) {
      fmt::format_to(std::back_inserter(out), "        <Object name=\"Point{}\" pos=\"{}\"/>\n", i,
                     Pair(path.points[i]));
    }
    out += "      </Object>\n";
  }
  out += "    </Object>\n    <Object name=\"Ground\">\n";
  for (std::size_t i = 0; i < level.ground.size(); ++i) {
    const GroundPiece& piece = level.ground[i];
    fmt::format_to(std::back_inserter(out),
                   "      <Object name=\"Ground{}\" pos=\"{}\" z=\"1\"><SpriteRenderer sprite=\"{}\" size=\"{}\""
                   " sortingOrder=\"{}\"/></Object>\n",
                   i, Pair(piece.position), piece.sprite, Pair(piece.size), piece.sortingOrder);
  }
  out += "    </Object>\n  </Object>\n</Object>\n";
  return out;
}

std::string ItemTemplate(const ItemKind& kind) {
  PlacedItem item;
  item.objectName = kind.name;
  item.kind = &kind;
  item.scale = 1;
  item.sortingOrder = 10;
  std::string out = "<!-- Made by zembrel-levels; do not edit. -->\n";
  WriteItem(out, item, "", "");
  return out;
}

std::string LevelListTemplate(const std::vector<Level>& levels) {
  std::string out =
      "<!-- Made by zembrel-levels; do not edit. The order of play. -->\n<Object name=\"PavluneLevels\">\n";
  fmt::format_to(std::back_inserter(out), "  <{}.LevelManagerData>\n", kScope);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const Level& level = levels[i];
    fmt::format_to(std::back_inserter(out),
                   "    <levelEntries index=\"{}\" levelName=\"{}\" levelPath=\"{}:templates/{}.xml\""
                   " dateAdded=\"2026-12-28\" isLocked=\"false\"/>\n",
                   i, level.name, LevelBundle(level.number), level.name);
  }
  fmt::format_to(std::back_inserter(out), "  </{}.LevelManagerData>\n</Object>\n", kScope);
  return out;
}

}  // namespace zembrel::levels
