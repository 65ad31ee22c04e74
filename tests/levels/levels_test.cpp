/*
 * Tests run in two halves. The first generates 120 levels from one fixed seed and checks them with
 * the validator, the automatic player and direct geometry over ground, items and paths. The second
 * turns to the validator itself: small string builders assemble a tiny level template, `LevelOf`
 * joins them, and `TinyArt` supplies the only sprite and skeletons that it may refer to. One sound
 * level must give no problem, and each parameterised case then breaks a single rule and must give
 * exactly one.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "engine/core/install.h"
#include "levels/auto_player.h"
#include "levels/generator.h"
#include "levels/level_file.h"
#include "levels/validator.h"

namespace zembrel::levels {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Tests run from build/<preset>/bin.
std::filesystem::path Sources() { return ProgramFolder().parent_path().parent_path().parent_path() / "assets"; }

// The validator reads the template text rather than the `Level` itself, so the writing of the
// template is checked along with the generator.
TEST(Levels, EveryMadeLevelKeepsTheRulesWithTheRealArt) {
  const Art art = ReadArt(Sources() / "bundles/pavlune", Sources() / "art/palette.json");
  std::set<Difficulty> difficulties;
  for (int number = 1; number <= 120; ++number) {
    const Level level = GenerateLevel(number, 2026);
    EXPECT_THAT(ValidateLevel(LevelTemplate(level), art), IsEmpty()) << level.name;
    // Keeping the rules does not prove that a level can be won, so the first 50 are also played
    // through.
    if (number <= 50) EXPECT_TRUE(AutoPlay(level).won) << level.name << " is lost by the automatic player";
    difficulties.insert(level.difficulty);
  }
  // All three difficulties must turn up somewhere among the 120 levels, or some kind of level
  // would go unchecked.
  EXPECT_EQ(difficulties.size(), 3u);
}

// Flower beds lie on the lawn: none on a road or its pavement, none in a pond or on a square.
TEST(Levels, FlowerBedsLieOnTheLawn) {
  // Sizes are in pixels and positions in world units. The result is half the size, measured from
  // the centre.
  const auto extent = [](const GroundPiece& piece) { return piece.size / kPixelsPerUnit / 2.f; };
  const auto overlap = [&](const GroundPiece& a, const GroundPiece& b) {
    // Two boxes overlap only when their centres are closer than the summed half sizes on both
    // axes. The comparison is strict, so a bed that just touches a road's edge passes.
    const Vec2 reach = extent(a) + extent(b);
    return std::abs(a.position.x - b.position.x) < reach.x && std::abs(a.position.y - b.position.y) < reach.y;
  };
  int beds = 0;
  for (int number = 1; number <= 120; ++number) {
    const Level level = GenerateLevel(number, 2026);
    for (const GroundPiece& bed : level.ground) {
      if (bed.sprite != "pavlune_flowerbed") continue;
      ++beds;
      for (const GroundPiece& other : level.ground) {
        // The lawn lies under the beds by design, and skipping beds also keeps a bed from being
        // compared with itself.
        if (other.sprite == "pavlune_lawn" || other.sprite == "pavlune_flowerbed") continue;
        EXPECT_FALSE(overlap(bed, other)) << level.name << ": a bed at " << bed.position.x << ", " << bed.position.y
                                          << " lies on the " << other.sprite << " at " << other.position.y;
      }
    }
  }
  // The exact total, ten beds a level on average, keeps the test from passing because no bed was
  // found.
  EXPECT_EQ(beds, 1200);
}

// No tree, bench, stand or person stands in a pond: every item's foot is clear of the water.
TEST(Levels, NothingStandsInAPond) {
  for (int number = 1; number <= 120; ++number) {
    const Level level = GenerateLevel(number, 2026);
    std::vector<std::pair<std::string, Vec2>> feet;
    for (const auto* items : {&level.board, &level.target}) {
      for (const PlacedItem& item : *items) feet.emplace_back(item.objectName, item.position);
    }
    for (const ItemGroup& group : level.groups) {
      for (const PlacedItem& member : group.members) {
        // A member's position is relative to its group, so the group's position is added before it
        // is compared with a pond, which is placed in the level's own space.
        feet.emplace_back(group.objectName + "/" + member.objectName, group.position + member.position);
      }
    }
    for (const GroundPiece& pond : level.ground) {
      if (pond.sprite != "pavlune_pond") continue;
      // The water's ellipse within the picture.
      const Vec2 water = pond.size / kPixelsPerUnit / 2.f * 0.85f;
      for (const auto& [name, foot] : feet) {
        // Dividing by the ellipse's half axes turns the water into a unit circle. A squared length
        // below 1 is in the water, and exactly 1, the shore, passes.
        const Vec2 off = (foot - pond.position) / water;
        EXPECT_GE(off.x * off.x + off.y * off.y, 1) << level.name << ": " << name << " stands in the pond";
      }
    }
  }
}

// Nobody walks a round through a pond: every point of every leg is clear of the water.
TEST(Levels, NobodyWalksThroughAPond) {
  int rounds = 0;
  for (int number = 1; number <= 120; ++number) {
    const Level level = GenerateLevel(number, 2026);
    for (const MapPath& path : level.paths) {
      ++rounds;
      for (std::size_t leg = 1; leg < path.points.size(); ++leg) {
        // Each leg is sampled at 21 points, both ends included, so a leg whose ends are dry is
        // still caught where its middle crosses the water.
        for (int step = 0; step <= 20; ++step) {
          const Vec2 at = glm::mix(path.points[leg - 1], path.points[leg], step / 20.f);
          for (const GroundPiece& pond : level.ground) {
            if (pond.sprite != "pavlune_pond") continue;
            const Vec2 off = (at - pond.position) / (pond.size / kPixelsPerUnit / 2.f * 0.85f);
            EXPECT_GE(off.x * off.x + off.y * off.y, 1) << level.name << ": " << path.id << " crosses the pond";
          }
        }
      }
    }
  }
  // Without this count, levels with no paths would pass without a single point checked.
  EXPECT_GT(rounds, 500);
}

// A stand that hands out seven kinds before any of them a second time fills the bar, whatever the player does.
TEST(Levels, TheAutomaticPlayerLosesWhereAnOrderFillsTheBar) {
  Level level;
  ItemGroup stand;
  for (int round = 0; round < 3; ++round) {
    for (int kind = 0; kind < 7; ++kind) {
      PlacedItem member;
      member.kind = &ItemKinds()[kind];
      // Kinds 0 to 5 are board items and kind 6 is the goal, so every round of the stand holds six
      // board items and then one goal item.
      member.editType = kind == 6 ? EditType::Target : EditType::Board;
      // The index is taken before the member is added, so the order runs 0 to 20, the same as the
      // members' own order.
      stand.collectOrder.push_back(static_cast<int>(stand.members.size()));
      stand.members.push_back(member);
    }
  }
  level.groups.push_back(stand);
  const PlayResult result = AutoPlay(level);
  EXPECT_FALSE(result.won);
  EXPECT_TRUE(result.barFilled);
  // The loss comes within the first round: the six members ahead of the goal kind are all
  // different, so no kind has come twice by then.
  EXPECT_EQ(result.picks, 6);
}

// The level number stays at 12 and only the seed changes, so the difference in the second
// comparison comes from the seed alone.
TEST(Levels, ASeedGivesTheSameLevelAndAnotherSeedAnother) {
  EXPECT_EQ(LevelTemplate(GenerateLevel(12, 5)), LevelTemplate(GenerateLevel(12, 5)));
  EXPECT_NE(LevelTemplate(GenerateLevel(12, 5)), LevelTemplate(GenerateLevel(12, 6)));
}

// The index counts from zero while the names count from one, so level 1 is listed at index 0.
TEST(Levels, TheListNamesEachLevelByItsBundleInTheOrderOfPlay) {
  const std::string list = LevelListTemplate({GenerateLevel(1, 1), GenerateLevel(2, 1)});
  EXPECT_THAT(list, HasSubstr("index=\"0\" levelName=\"PavluneLevel001\" "
                              "levelPath=\"pavlune_level_001:templates/PavluneLevel001.xml\""));
  EXPECT_LT(list.find("PavluneLevel001"), list.find("PavluneLevel002"));
}

// Builds one item as template text. `visual` is inserted as raw markup, which lets a case put
// another child ahead of it, and `editor` replaces both bar attributes at once, so a caller that
// overrides it must repeat those it still needs.
std::string Item(std::string_view name, std::string_view id, std::string_view type, std::string_view visual,
                 std::string_view editor = "barSize=\"0.3 0.3\" barOffset=\"0 -0.5\"") {
  return fmt::format(
      "<Object name=\"{}\"><pavlune.Item_MorvaneEditor _itemName=\"{}\" _editType=\"{}\" {}/>{}</Object>", name, id,
      type, editor, visual);
}

// A sprite of one world unit square, its collider inside it, its foot at the item's origin.
std::string Box(std::string_view points = "-0.5 -0.5, 0.5 -0.5, 0.5 0.5", std::string_view pos = "0 0.5",
                int order = 10) {
  // The box reaches 0.5 below its centre, so the default `pos` of 0.5 puts its bottom at 0, the
  // item's origin. With "0 0" the bottom would sink to -0.5.
  return fmt::format(
      "<Object name=\"Visual\" pos=\"{}\"><SpriteRenderer sprite=\"box\" sortingOrder=\"{}\"/>"
      "<PolygonCollider2D points=\"{}\"/></Object>",
      pos, order, points);
}

// The object names differ but the id is shared, and it is the id that the validator counts in
// threes.
std::string Crates(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) items += Item(fmt::format("Crate{}", i), "Crate", "Board", Box());
  return items;
}

std::string Cones(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) items += Item(fmt::format("Cone{}", i), "Cone", "Target", Box());
  return items;
}

// A level of one board kind and one goal kind, with room for each case to break one rule.
struct Parts {
  // The defaults are valid by themselves. A case that sets `board` replaces the crates altogether,
  // so it has to bring its own and keep their count at three unless the count is what it breaks.
  std::string board = Crates(3);
  std::string target = Cones(3);
  std::string groups;
  std::string paths;
};

// The path is named only by its id here. `Path` must add an object of that name to `paths`, or the
// walker refers to a path that PathRoot lacks.
std::string Walker(std::string_view skeleton, std::string_view path) {
  return Item("Walker", "Walker", "Board",
              fmt::format("<Object name=\"Visual\"><SkeletonAnimation skeleton=\"{}\" animation=\"Bar\"/>"
                          "<pavlune.SkeletalClickDetection/></Object>",
                          skeleton),
              fmt::format("barSize=\"0.3 0.3\" barOffset=\"0 -0.5\" selectedPathID=\"{}\"", path));
}

// A walker and two more items of its id, so that it comes in a three.
std::string Walkers(std::string_view skeleton, std::string_view path) {
  return Walker(skeleton, path) + Item("W2", "Walker", "Board", Box()) + Item("W3", "Walker", "Board", Box());
}

// Each point becomes a node, P0, P1 and so on, in walking order. The points are "x y" text and go
// into the template unchanged.
std::string Path(std::string_view id, std::vector<std::string> points) {
  std::string nodes;
  for (std::size_t i = 0; i < points.size(); ++i)
    nodes += fmt::format("<Object name=\"P{}\" pos=\"{}\"/>", i, points[i]);
  return fmt::format("<Object name=\"{}\">{}</Object>", id, nodes);
}

// Members are named M0, M1 and so on by their place in `ids`, and `order` refers to those names.
// The two are separate arguments so that an order can leave members out.
std::string Group(std::vector<std::string> ids, std::string_view order) {
  std::string members;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    members += Item(fmt::format("M{}", i), ids[i], "Board", Box());
  }
  return fmt::format(
      "<Object name=\"Stand\"><pavlune.Item_MorvaneEditor _itemType=\"GroupItem\" _itemName=\"Stand\"/>"
      "<pavlune.Group_MorvaneEditor collectOrder=\"{}\"/>{}</Object>",
      order, members);
}

std::string LevelOf(const Parts& parts) {
  return fmt::format(
      "<Object name=\"Tiny\"><pavlune.LevelSettings timeLimit=\"90\"/><BoxCollider2D size=\"36 66\"/>"
      "<pavlune.MapClickDetection/><Object name=\"Map\"><Object name=\"Board\">{}</Object>"
      "<Object name=\"Target\">{}</Object><Object name=\"Group\">{}</Object><Object name=\"PathRoot\">{}</Object>"
      "</Object></Object>",
      parts.board, parts.target, parts.groups, parts.paths);
}

Art TinyArt() {
  Art art;
  art.sprites["box"] = {kPixelsPerUnit, kPixelsPerUnit};
  // The walker has an animation for standing in the bar and one for each direction, while its
  // boxes start empty and are filled by the loop below. The stiff skeleton lacks the directions in
  // both.
  Art::Skeleton walker{{"Bar", "LeftIn", "LeftOut", "RightIn", "RightOut"}, {}};
  for (const std::string_view direction : kWalkerDirections) walker.boxes[std::string(direction)] = 0;
  art.skeletons["walker.json"] = walker;
  art.skeletons["stiff.json"] = {{"Bar"}, {{"hit", 0}}};
  return art;
}

TEST(Levels, ALevelThatKeepsTheRulesHasNoProblem) {
  Parts parts;
  parts.board = Crates(3) + Walkers("walker.json", "Round");
  // Both coordinates change on each of the three legs, so all are diagonal. The way from the last
  // point back to the first would be level, and it is not reported.
  parts.paths = Path("Round", {"0 0", "2 1", "0 2", "0.5 0"});
  parts.groups = Group({"Sun", "Moon", "Sun", "Moon", "Sun", "Moon"}, "M0 M1 M2 M3 M4 M5");
  EXPECT_THAT(ValidateLevel(LevelOf(parts), TinyArt()), IsEmpty());
}

struct Broken {
  const char* rule;
  Parts parts;
  const char* problem;
};

class EachBrokenRule : public ::testing::TestWithParam<Broken> {};

TEST_P(EachBrokenRule, IsNamed) {
  // `ElementsAre` with one matcher demands exactly one problem, so a case fails if its level
  // breaks a second rule as well.
  EXPECT_THAT(ValidateLevel(LevelOf(GetParam().parts), TinyArt()), ElementsAre(HasSubstr(GetParam().problem)));
}

// Gives 21 ids, Kind0 to Kind6 three times over, so the first repeat comes only at the eighth
// member.
std::vector<std::string> SevenKindsFirst() {
  std::vector<std::string> ids;
  for (int round = 0; round < 3; ++round) {
    for (int kind = 0; kind < 7; ++kind) ids.push_back(fmt::format("Kind{}", kind));
  }
  return ids;
}

std::string InOrder(std::size_t count) {
  std::string order;
  for (std::size_t i = 0; i < count; ++i) order += fmt::format("M{} ", i);
  return order;
}

// Each case keeps the other rules. The three extra goal crates bring Crate to six, still in
// threes, and the path "Flat" is level only on its first leg, as the second goes from 2 0 to 0 1.
INSTANTIATE_TEST_SUITE_P(
    Levels, EachBrokenRule,
    ::testing::Values(
        Broken{"no goal", {.target = ""}, "has no goal item"},
        Broken{"an id on both sides",
               {.target = Cones(3) + Item("C1", "Crate", "Target", Box()) + Item("C2", "Crate", "Target", Box()) +
                          Item("C3", "Crate", "Target", Box())},
               "Crate is both a goal and a board item"},
        Broken{"a count not in threes", {.board = Crates(4)}, "Crate comes 4 times"},
        Broken{"the visual not first",
               {.board = Crates(2) + Item("Late", "Crate", "Board", "<Object name=\"Grass\"/>" + Box())},
               "its first child is not its visual"},
        Broken{"a collider outside its sprite",
               {.board = Crates(2) + Item("Wide", "Crate", "Board", Box("-0.9 -0.5, 0.5 -0.5, 0.5 0.5"))},
               "reaches outside its sprite"},
        Broken{"the origin at the middle",
               {.board = Crates(2) + Item("Mid", "Crate", "Board", Box("-0.5 -0.5, 0.5 -0.5, 0.5 0.5", "0 0"))},
               "its origin is not at its foot"},
        Broken{"no bar size",
               {.board = Crates(2) + Item("Flat", "Crate", "Board", Box(), "barOffset=\"0 0\"")},
               "has no size on the bar"},
        Broken{"a sorting order of 40",
               {.board = Crates(2) + Item("Top", "Crate", "Board", Box("-0.5 -0.5, 0.5 -0.5, 0.5 0.5", "0 0.5", 40))},
               "sorting order of 40"},
        Broken{"a level leg",
               {.board = Crates(3) + Walkers("walker.json", "Flat"), .paths = Path("Flat", {"0 0", "2 0", "0 1"})},
               "leg 1 is not diagonal"},
        Broken{"a path of one leg",
               {.board = Crates(3) + Walkers("walker.json", "Short"), .paths = Path("Short", {"0 0", "2 1"})},
               "fewer than two legs"},
        Broken{"an unknown path", {.board = Crates(3) + Walkers("walker.json", "Nowhere")}, "which PathRoot lacks"},
        Broken{"a walker without a box per direction",
               {.board = Crates(3) + Walkers("stiff.json", "Round"), .paths = Path("Round", {"0 0", "2 1", "0 2"})},
               "lacks one box and animation per direction"},
        Broken{
            "an order that fills the bar", {.groups = Group(SevenKindsFirst(), InOrder(21))}, "fills the seven slots"},
        Broken{"an order that leaves members out",
               {.groups = Group({"Sun", "Sun", "Sun"}, "M0 M1")},
               "orders 2 of its 3 members"},
        Broken{"a sprite that the art lacks",
               {.board = Crates(2) + Item("Odd", "Crate", "Board",
                                          "<Object name=\"Visual\"><SpriteRenderer sprite=\"nothing\"/></Object>")},
               "the sprite \"nothing\""}),
    [](const auto& info) {
      std::string name = info.param.rule;
      // GoogleTest does not accept spaces in a parameter name, so "no goal" becomes "nogoal". The
      // cast is needed because `std::isalnum` is undefined for negative values.
      std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
      return name;
    });

}  // namespace
}  // namespace zembrel::levels
