/*
 * Reads the art a level may name and checks a level template's XML against it and against the
 * rules of play, giving back one message for each problem found. ReadArt gathers sprite sizes,
 * animation names and tap boxes once, and ValidateLevel then runs a new LevelCheck over a
 * template's text. The walk over board, goals and groups counts items as it goes, so the check for
 * triples has to come after it. Faults in a level are mostly collected so that one run shows many
 * of them, while an art file that can't be read or parsed throws.
 */
#include "levels/validator.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "levels/catalogue.h"
#include "levels/level_file.h"

namespace zembrel::levels {

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("{}: cannot be read", path.string()));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs of separators give no empty words, so "a  b" is two words. A tab also splits, but only when
// the separator is a space.
std::vector<std::string> Words(std::string_view text, char separator = ' ') {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c == separator || (separator == ' ' && c == '\t')) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // built in it.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Takes commas and spaces alike, so the points "0 0.5, 1 2" become four numbers. A missing
// attribute reads as no text and gives an empty list, which callers test by size; a word that
// doesn't start as a number makes std::stof throw.
std::vector<float> Numbers(std::string_view text) {
  std::vector<float> numbers;
  std::string cleaned(text);
  std::replace(cleaned.begin(), cleaned.end(), ',', ' ');
  for (const std::string& word : Words(cleaned)) numbers.push_back(std::stof(word));
  return numbers;
}

// The search goes on behind the inserted text, so a replacement that itself contains `what` isn't
// replaced again. `what` must not be empty, or the loop would never end.
void Replace(std::string& text, std::string_view what, std::string_view with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// Adds one sprite for each colour of each symbol. A word in `data-colours` is either a set of the
// palette, which is spread out into its colours, or a colour itself: with a set "warm" of red and
// orange, "warm blue" turns "car_{colour}" into car_red, car_orange and car_blue, all of the same
// size. The palette must have a "sets" object.
void ReadSymbols(const fs::path& file, const nlohmann::json& palette, Art& art) {
  pugi::xml_document svg;
  if (!svg.load_string(ReadFile(file).c_str())) throw std::runtime_error(file.string() + ": is not XML");
  for (const pugi::xpath_node found : svg.select_nodes("//symbol")) {
    const pugi::xml_node symbol = found.node();
    const std::vector<float> box = Numbers(symbol.attribute("viewBox").value());
    // An SVG viewBox is min-x, min-y, width and height, so the last two numbers are the sprite's
    // size.
    if (box.size() != 4)
      throw std::runtime_error(fmt::format("{}: {} has no viewBox", file.string(), symbol.attribute("id").value()));
    std::vector<std::string> colours;
    for (const std::string& word : Words(symbol.attribute("data-colours").value())) {
      if (palette["sets"].contains(word)) {
        for (const auto& colour : palette["sets"][word]) colours.push_back(colour);
      } else {
        colours.push_back(word);
      }
    }
    // A symbol that names no colours still needs one round of the loop below to be recorded.
    if (colours.empty()) colours.push_back("");
    for (const std::string& colour : colours) {
      std::string id = symbol.attribute("id").value();
      Replace(id, "{colour}", colour);
      art.sprites[id] = {box[2], box[3]};
    }
  }
}

// Keeps the animation names and, for each slot whose starting attachment is a bounding box, the
// lowest height of that box. Only the "default" skin is searched, and "skins" must be an object
// keyed by skin name.
Art::Skeleton ReadSkeleton(const fs::path& file) {
  // Parsing without exceptions gives a discarded value on bad text, so the error can name the
  // file.
  const auto json = nlohmann::json::parse(ReadFile(file), nullptr, false);
  if (json.is_discarded()) throw std::runtime_error(file.string() + ": is not JSON");
  Art::Skeleton skeleton;
  const auto animations = json.value("animations", nlohmann::json::object());
  for (const auto& [name, animation] : animations.items()) skeleton.animations.push_back(name);
  const auto defaults = json["skins"].value("default", nlohmann::json::object());
  const auto slots = json.value("slots", nlohmann::json::array());
  for (const auto& slot : slots) {
    const std::string name = slot.value("name", "");
    const std::string attachment = slot.value("attachment", "");
    if (!defaults.contains(name) || !defaults[name].contains(attachment)) continue;
    const auto& shown = defaults[name][attachment];
    // An attachment without a type is a region, that is a picture, and can't be tapped.
    if (shown.value("type", "region") != "boundingbox") continue;
    float lowest = 1e9f;
    const auto& vertices = shown["vertices"];
    // Coordinates run x, y, x, y, so the heights are at the odd indices: 0, 5, 10, -2 gives -2.
    for (std::size_t i = 1; i < vertices.size(); i += 2) lowest = std::min(lowest, vertices[i].get<float>());
    skeleton.boxes[name] = lowest;
  }
  return skeleton;
}

// A `name` attribute is what tells a child object from a component such as SpriteRenderer, so
// components written before the first object are passed over.
pugi::xml_node FirstObject(pugi::xml_node node) {
  for (const pugi::xml_node child : node.children()) {
    if (child.attribute("name")) return child;
  }
  return {};
}

// Gives an empty node when nothing matches. An empty node has no children either, so lookups can
// be chained through a missing parent without a test.
pugi::xml_node ObjectNamed(pugi::xml_node node, std::string_view name) {
  for (const pugi::xml_node child : node.children()) {
    if (child.attribute("name").value() == name) return child;
  }
  return {};
}

std::vector<pugi::xml_node> Objects(pugi::xml_node node) {
  std::vector<pugi::xml_node> objects;
  for (const pugi::xml_node child : node.children()) {
    if (child.attribute("name")) objects.push_back(child);
  }
  return objects;
}

std::string Scoped(std::string_view name) { return fmt::format("{}.{}", kScope, name); }

// One number stands for both axes, and numbers after the second are ignored: the scale "-1 1 1"
// gives -1 and 1.
Vec2 PairOf(pugi::xml_node node, const char* attribute, Vec2 otherwise) {
  const std::vector<float> numbers = Numbers(node.attribute(attribute).value());
  if (numbers.size() == 1) return Vec2{numbers[0]};
  return numbers.size() >= 2 ? Vec2{numbers[0], numbers[1]} : otherwise;
}

// Templates write "Empty" as the path of an item that stands.
bool Moves(std::string_view pathId) { return !pathId.empty() && pathId != "Empty"; }

// Good for one level only: counts, paths and problems build up during Run and are never reset. The
// Art is held by reference and must outlive the check.
class LevelCheck {
 public:
  LevelCheck(const Art& art) : art(art) {}

  std::vector<std::string> Run(const std::string& text) {
    pugi::xml_document document;
    if (const auto parsed = document.load_string(text.c_str()); !parsed) {
      return {fmt::format("is not XML: {}", parsed.description())};
    }
    const pugi::xml_node root = document.document_element();
    // Read before the first check, because Problem puts it in front of each message.
    name = root.attribute("name").value();
    CheckSettings(root);
    const pugi::xml_node map = FirstObject(root);
    for (const char* part : {"Board", "Target", "Group", "PathRoot"}) {
      if (!ObjectNamed(map, part)) Problem(fmt::format("its map (the root's first child) has no \"{}\"", part));
    }
    // CheckPath looks in this node, so it is set before any item is checked. It points into
    // `document` and is valid only until Run returns.
    paths = ObjectNamed(map, "PathRoot");
    for (const pugi::xml_node item : Objects(ObjectNamed(map, "Board"))) CheckItem(item, "Board");
    for (const pugi::xml_node item : Objects(ObjectNamed(map, "Target"))) CheckItem(item, "Target");
    for (const pugi::xml_node group : Objects(ObjectNamed(map, "Group"))) CheckGroup(group);
    CheckCounts();
    CheckNamedAssets(root);
    return problems;
  }

 private:
  void Problem(std::string what) { problems.push_back(fmt::format("{}: {}", name, what)); }

  void CheckSettings(pugi::xml_node root) {
    const pugi::xml_node settings = root.child(Scoped("LevelSettings").c_str());
    if (!settings) return Problem("has no LevelSettings on its root");
    // A missing or unreadable limit reads as 0 and is reported here too.
    if (settings.attribute("timeLimit").as_int() <= 0) Problem("has no time limit above 0");
    const std::string difficulty = settings.attribute("difficulty").as_string("Normal");
    if (difficulty != "Normal" && difficulty != "Hard" && difficulty != "VeryHard") {
      Problem(fmt::format("has the unknown difficulty \"{}\"", difficulty));
    }
    if (!root.child(Scoped("MapClickDetection").c_str()) || !root.child("BoxCollider2D")) {
      Problem("has no drag area (MapClickDetection beside a BoxCollider2D) on its root");
    }
  }

  // Counts the item under its item name, then checks its bar look, visual, path and sorting
  // orders. Inside a group the expected type isn't compared, since members may be of different
  // types.
  void CheckItem(pugi::xml_node item, std::string_view expectedType, bool inGroup = false) {
    const std::string object = item.attribute("name").value();
    const pugi::xml_node editor = item.child(Scoped("Item_MorvaneEditor").c_str());
    if (!editor) return Problem(fmt::format("{} has no Item_MorvaneEditor", object));
    const std::string type = editor.attribute("_editType").as_string("Board");
    // Left before the counting, so patches in a group need not come in threes.
    if (type == "Patch" && inGroup) return;
    if (!inGroup && type != expectedType) {
      Problem(fmt::format("{} stands under \"{}\" but is a {} item", object, expectedType, type));
    }
    const std::string id = editor.attribute("_itemName").value();
    if (id.empty()) return Problem(fmt::format("{} has no item name", object));
    (type == "Target" ? targets : boards)[id] += 1;

    const Vec2 barSize = PairOf(editor, "barSize", Vec2{0});
    // The width may be negative, but the height must be above 0. A missing `barSize` falls back to
    // 0 and fails as well.
    if (std::abs(barSize.x) <= 0.01f || barSize.y <= 0.01f) Problem(fmt::format("{} has no size on the bar", object));
    if (!editor.attribute("barOffset")) Problem(fmt::format("{} has no offset on the bar", object));

    const std::string pathId = editor.attribute("selectedPathID").value();
    CheckVisual(item, object, Moves(pathId));
    if (Moves(pathId)) CheckPath(object, pathId);
    // Searches all descendants, so the grass under a building is held to the same limit as the
    // visual. The highest order allowed is kHighestMapOrder, 39.
    for (const pugi::xpath_node found : item.select_nodes(".//*[@sortingOrder]")) {
      if (found.node().attribute("sortingOrder").as_int() >= 40) {
        Problem(fmt::format("{} has a sorting order of 40 or more, which hides it from its picked look", object));
      }
    }
  }

  // Sprites are tapped by a polygon and skeletons by bounding boxes, so each has its own branch.
  // In both, the item's origin has to lie at the foot of its tap shape.
  void CheckVisual(pugi::xml_node item, const std::string& object, bool moves) {
    const pugi::xml_node visual = FirstObject(item);
    const pugi::xml_node sprite = visual.child("SpriteRenderer");
    const pugi::xml_node skeleton = visual.child("SkeletonAnimation");
    if (!sprite && !skeleton) return Problem(fmt::format("{}: its first child is not its visual", object));
    const Vec2 offset = PairOf(visual, "pos", Vec2{0});
    const float flipY = PairOf(visual, "scale", Vec2{1}).y;
    if (sprite) {
      const auto found = art.sprites.find(sprite.attribute("sprite").value());
      if (found == art.sprites.end()) return;  // named by CheckNamedAssets
      // A `size` on the renderer overrides the art's own size. Both are in canvas units and are
      // turned into world units, in which the collider's points are given.
      const Vec2 half = PairOf(sprite, "size", found->second) / kPixelsPerUnit * 0.5f;
      const pugi::xml_node collider = visual.child("PolygonCollider2D");
      const std::vector<float> points = Numbers(collider.attribute("points").value());
      if (!collider || points.size() < 6 || points.size() % 2 != 0) {
        return Problem(fmt::format("{} has no polygon collider of three points or more on its visual", object));
      }
      float lowest = 1e9f;
      for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        // Points are measured from the sprite's centre, so half the size is the limit. The 0.01
        // leaves room for numbers rounded to three decimals.
        if (std::abs(points[i]) > half.x + 0.01f || std::abs(points[i + 1]) > half.y + 0.01f) {
          return Problem(fmt::format("{}: its collider reaches outside its sprite", object));
        }
        lowest = std::min(lowest, points[i + 1]);
      }
      // The lowest point, moved by the visual's offset, may miss the origin by 5% of the sprite's
      // height. For a sprite 2 units high placed at y = 1, a lowest point of -1 gives 0 and
      // passes, while -0.85 gives 0.15, above the 0.1 allowed.
      if (std::abs(offset.y + flipY * lowest) > 0.05f * half.y * 2) {
        Problem(fmt::format("{}: its origin is not at its foot", object));
      }
      return;
    }
    const auto found = art.skeletons.find(skeleton.attribute("skeleton").value());
    if (found == art.skeletons.end()) return;
    const Art::Skeleton& bones = found->second;
    if (bones.boxes.empty())
      return Problem(fmt::format("{}: its skeleton has no bounding box to be tapped by", object));
    if (!visual.child(Scoped("SkeletalClickDetection").c_str())) {
      Problem(fmt::format("{}: its visual has no SkeletalClickDetection", object));
    }
    const auto has = [&](std::string_view animation) {
      return std::find(bones.animations.begin(), bones.animations.end(), animation) != bones.animations.end();
    };
    if (moves) {
      // Exactly four boxes are wanted, so an extra one fails just as a missing one does.
      bool four = bones.boxes.size() == 4;
      for (const std::string_view direction : kWalkerDirections) {
        four = four && bones.boxes.contains(std::string(direction)) && has(direction);
      }
      if (!four) Problem(fmt::format("{} moves, but its skeleton lacks one box and animation per direction", object));
    }
    if (!has("Bar")) Problem(fmt::format("{}: its skeleton has no \"Bar\" animation for the bar", object));
    if (const char* shown = skeleton.attribute("animation").value(); *shown && !has(shown)) {
      Problem(fmt::format("{}: its skeleton has no animation \"{}\"", object, shown));
    }
    float lowest = 1e9f;
    for (const auto& [slot, y] : bones.boxes) lowest = std::min(lowest, y);
    // Box heights are in the skeleton's own units, so the offset is scaled up to them before the
    // two are added.
    if (std::abs(offset.y * kPixelsPerUnit + lowest) > 5)
      Problem(fmt::format("{}: its origin is not at its foot", object));
  }

  // Each leg must change both x and y, since walkers have only diagonal directions: a leg from 0 0
  // to 2 0 is reported. Leg i runs from point i - 1 to point i, and the first bad leg ends the
  // check.
  void CheckPath(const std::string& object, const std::string& pathId) {
    const pugi::xml_node path = ObjectNamed(paths, pathId);
    if (!path) return Problem(fmt::format("{} follows the path \"{}\", which PathRoot lacks", object, pathId));
    const std::vector<pugi::xml_node> points = Objects(path);
    if (points.size() < 3) return Problem(fmt::format("path {} has fewer than two legs", pathId));
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Vec2 leg = PairOf(points[i], "pos", Vec2{0}) - PairOf(points[i - 1], "pos", Vec2{0});
      if (std::abs(leg.x) < 0.05f || std::abs(leg.y) < 0.05f) {
        return Problem(fmt::format("path {}: leg {} is not diagonal, so it names no walking direction", pathId, i));
      }
    }
  }

  // Checks and counts the members like other items, then plays the collecting order through on an
  // empty bar.
  void CheckGroup(pugi::xml_node group) {
    const std::string object = group.attribute("name").value();
    const pugi::xml_node editor = group.child(Scoped("Item_MorvaneEditor").c_str());
    const pugi::xml_node order = group.child(Scoped("Group_MorvaneEditor").c_str());
    // The string_view makes this compare text; two plain char pointers would be compared by
    // address.
    if (!editor || editor.attribute("_itemType").value() != std::string_view("GroupItem") || !order) {
      return Problem(fmt::format("group {} lacks its GroupItem editor or its Group_MorvaneEditor", object));
    }
    // The order lists object names, but triples are made of equal item names, so this leads from
    // one to the other.
    std::map<std::string, std::string> idOf;
    const std::vector<pugi::xml_node> members = Objects(group);
    for (const pugi::xml_node member : members) {
      CheckItem(member, "", true);
      idOf[member.attribute("name").value()] =
          member.child(Scoped("Item_MorvaneEditor").c_str()).attribute("_itemName").value();
    }
    const std::vector<std::string> sequence = Words(order.attribute("collectOrder").value());
    if (sequence.empty()) return;
    if (sequence.size() != members.size()) {
      Problem(fmt::format("group {} orders {} of its {} members", object, sequence.size(), members.size()));
    }
    // The bar as the order fills it: a full bar with no triple to make ends the level.
    std::map<std::string, int> onBar;
    // Slots taken once triples have cleared.
    int held = 0;
    for (const std::string& member : sequence) {
      const auto id = idOf.find(member);
      if (id == idOf.end())
        return Problem(fmt::format("group {} orders {}, which is none of its members", object, member));
      // With six held, the next item takes the last slot and must complete a triple. In the order
      // a a b b c c a the last a finds two of its kind and clears; in a b c d e f a it finds one
      // and is reported.
      if (held >= 6 && onBar[id->second] < 2) {
        return Problem(fmt::format("group {}: its order fills the seven slots before a triple clears", object));
      }
      if (++onBar[id->second] == 3) {
        onBar[id->second] = 0;
        // The third item was never added to `held`, so only the two already on the bar are taken
        // off.
        held -= 2;
      } else {
        ++held;
      }
    }
  }

  // Needs the totals of the whole level, group members included. Items leave in threes, so a count
  // of 4 would leave one that can never clear.
  void CheckCounts() {
    if (targets.empty()) Problem("has no goal item");
    if (boards.empty()) Problem("has no board item");
    for (const auto& [id, count] : targets) {
      if (boards.contains(id)) Problem(fmt::format("{} is both a goal and a board item", id));
    }
    for (const auto* items : {&targets, &boards}) {
      for (const auto& [id, count] : *items) {
        const int all = count + (items == &targets && boards.contains(id) ? boards.at(id) : 0);
        if (all % 3 != 0) Problem(fmt::format("{} comes {} times, which is not a multiple of three", id, all));
      }
    }
  }

  // Searches from the root, so ground pieces and grass are covered as well as items. CheckVisual
  // passes silently over art it can't find and relies on this check to report it.
  void CheckNamedAssets(pugi::xml_node root) {
    std::set<std::string> named;
    for (const pugi::xpath_node found : root.select_nodes(".//SpriteRenderer")) {
      const std::string sprite = found.node().attribute("sprite").value();
      // `named` holds what has been reported, so a missing sprite used by many items gives one
      // message.
      if (!art.sprites.contains(sprite) && named.insert(sprite).second) {
        Problem(fmt::format("names the sprite \"{}\", which the art lacks", sprite));
      }
    }
    for (const pugi::xpath_node found : root.select_nodes(".//SkeletonAnimation")) {
      const std::string skeleton = found.node().attribute("skeleton").value();
      if (!art.skeletons.contains(skeleton) && named.insert(skeleton).second) {
        Problem(fmt::format("names the skeleton \"{}\", which the bundle lacks", skeleton));
      }
    }
  }

  const Art& art;
  std::string name;
  pugi::xml_node paths;
  // Number of pieces by item name, not by object name.
  std::map<std::string, int> targets, boards;
  std::vector<std::string> problems;
};

}  // namespace

// The "art" folder must exist, or its iterator throws, while a bundle without skeletons is
// accepted. Every entry in the skeleton folder is read as JSON, whatever its extension.
Art ReadArt(const fs::path& bundle, const fs::path& palette) {
  const auto colours = nlohmann::json::parse(ReadFile(palette), nullptr, false);
  if (colours.is_discarded()) throw std::runtime_error(palette.string() + ": is not JSON");
  Art art;
  for (const auto& entry : fs::recursive_directory_iterator(bundle / "art")) {
    if (entry.path().extension() == ".svg") ReadSymbols(entry.path(), colours, art);
  }
  if (const fs::path skeletons = bundle / "data/skeletons"; fs::exists(skeletons)) {
    for (const auto& entry : fs::directory_iterator(skeletons)) {
      const fs::path relative = entry.path().lexically_relative(bundle);
      // Keyed by the path within the bundle, with forward slashes on every platform, because the
      // `skeleton` attribute of a template is looked up as it stands.
      art.skeletons[relative.generic_string()] = ReadSkeleton(entry.path());
    }
  }
  return art;
}

// An empty result means that no problem was found.
std::vector<std::string> ValidateLevel(const std::string& templateText, const Art& art) {
  return LevelCheck(art).Run(templateText);
}

}  // namespace zembrel::levels
