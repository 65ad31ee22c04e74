/*
 * Checks the general helpers: containers, deep copies, parameter strings, number texts, picture
 * effects, vector maths, physics queries and JSON access by path. Most tests are tables or direct
 * calls on values, with the edge cases listed beside the ordinary ones. Those that need scene
 * objects run on EngineTest, and the physics ones share a fixture that lays out the same boxes
 * afresh for each test. The circle query hands back one buffer kept in Global, so its successive
 * results are read through the same reference.
 */
#include <algorithm>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/assets/texture.h"
#include "engine/canvas/image.h"
#include "engine/sprites/world_sprite.h"
#include "engine/view/camera.h"
#include "frame/collections.h"
#include "frame/global.h"
#include "frame/json_paths.h"
#include "frame/number_texts.h"
#include "frame/picture_effects.h"
#include "frame/vectors.h"
#include "support/engine/engine_test.h"
#include "ui/stepped_animations.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

TEST(FrameCollections, MissingKeysGiveTheValueTypesDefaultAndAnUpdateLeavesOneEntry) {
  std::map<std::string, int> numbers;
  std::map<std::string, std::shared_ptr<int>> objects;
  EXPECT_EQ(GetValFromDict(numbers, "a"), 0);
  EXPECT_EQ(GetValFromDict(objects, "a"), nullptr);

  AddOrUpdateToDict(numbers, "a", 1);
  AddOrUpdateToDict(numbers, "a", 2);
  EXPECT_EQ(numbers.size(), 1u);
  int found = 0;
  EXPECT_TRUE(HasKeyInDict(numbers, "a", found));
  EXPECT_EQ(found, 2);

  // A null dictionary is accepted by both calls and nothing happens.
  std::map<std::string, int>* none = nullptr;
  ClearDict(none);
  RemoveFromDict(none, "a");
  std::shared_ptr<std::map<std::string, int>> made;
  CreateDictIfNone(made);
  ASSERT_TRUE(made);
  made->emplace("kept", 1);
  // Only a null pointer gets a new dictionary; this one keeps its entry.
  CreateDictIfNone(made);
  EXPECT_EQ(made->size(), 1u);
  const auto fresh = CreateDict<std::map<std::string, int>>();
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->empty());

  // A clone is a new array whose elements are those of the original.
  const std::vector<std::shared_ptr<int>> held{std::make_shared<int>(1), nullptr};
  std::vector<std::shared_ptr<int>> cloned = CloneArray(held);
  cloned.push_back(std::make_shared<int>(2));
  EXPECT_EQ(held.size(), 2u);
  // Only the pointers are copied, so both arrays hold the same int.
  EXPECT_EQ(cloned[0], held[0]);
  EXPECT_EQ(cloned[1], nullptr);
}

TEST(FrameCollections, ShufflesAndPicksKeepEveryElementOnce) {
  std::vector<int> empty;
  std::vector<int> one{7};
  RandomOriginList(empty);
  RandomOriginList(one);
  EXPECT_TRUE(empty.empty());
  EXPECT_THAT(one, ElementsAre(7));

  const std::vector<int> list{1, 2, 3};
  // Asking for more than the list holds gives each element once, never a repeat; a negative count
  // is refused.
  EXPECT_THAT(PickRandom(list, 5), UnorderedElementsAre(1, 2, 3));
  EXPECT_TRUE(PickRandom(list, 0).empty());
  EXPECT_EQ(PickRandom(list, 2).size(), 2u);
  EXPECT_THROW(PickRandom(list, -1), InvalidArgument);
  EXPECT_THAT(list, ElementsAre(1, 2, 3));
  EXPECT_FALSE(HasValueInArray(std::vector<int>{}, 1));

  // Successive shuffles of a long list differ: each has its own seed.
  std::vector<int> first(50);
  std::iota(first.begin(), first.end(), 0);
  std::vector<int> second = first;
  // Both lists start out equal, so one common seed would give them the same order. With 50
  // elements, two separate shuffles have practically no chance of agreeing.
  RandomOriginList(first);
  RandomOriginList(second);
  EXPECT_NE(first, second);
}

// The virtual destructor makes the type polymorphic, which the dynamic_cast in the copy test
// needs.
struct Reward {
  virtual ~Reward() = default;
};
struct CoinReward : Reward {
  int coins = 0;
  static void Describe(Fields<CoinReward>& f) { f.Add(FIELD(coins)); }
};
// Ties the derived type to its base: the copy below starts from a shared_ptr<Reward> and must
// still come out as a CoinReward.
ZEMBREL_CLASS(Reward, CoinReward);

// One field for each way a copy can go: a list by value, an owned object that is cloned, a scene
// object that stays shared, and one left out.
struct DailyQuest {
  std::vector<int> goals;
  std::shared_ptr<Reward> reward;
  Ref<Object> board;
  int unlisted = 0;  // not described, so not copied
  static void Describe(Fields<DailyQuest>& f) { f.Add(FIELD(goals)).Add(FIELD(reward)).Add(FIELD(board)); }
};

using FrameDeepCopy = test::EngineTest;

TEST_F(FrameDeepCopy, DescribedFieldsAreCopiedThroughAndSceneObjectsAreShared) {
  const Ref<Object> board = Object::Create("Board");
  DailyQuest quest{{3, 5}, std::make_shared<CoinReward>(), board, 9};
  static_cast<CoinReward&>(*quest.reward).coins = 40;

  DailyQuest copy = DeepCopyByReflection(quest);
  // The original changes after the copy is made, so anything still shared between them would show
  // up in the checks below.
  static_cast<CoinReward&>(*quest.reward).coins = 1;
  quest.goals.push_back(7);
  EXPECT_THAT(copy.goals, ElementsAre(3, 5));
  ASSERT_NE(copy.reward, quest.reward);
  EXPECT_EQ(dynamic_cast<CoinReward&>(*copy.reward).coins, 40);
  EXPECT_EQ(copy.board, board);
  // The original holds 9; the copy has the member's default instead.
  EXPECT_EQ(copy.unlisted, 0);
}

// Empty pieces are skipped at both separators, and pieces after the value are dropped: "::a::1"
// and "a:1:x" both give a = 1. An entry left with a name but no value makes the whole text fail,
// even when the entries before it are good, as in "a:1,b".
TEST(FrameParameters, TheFirstEntryOfANameIsTheOneThatCounts) {
  const struct {
    const char* text;
    std::vector<std::pair<std::string, std::string>> entries;
  } cases[] = {
      {"a:1,,b:2", {{"a", "1"}, {"b", "2"}}},
      {"a:1:x", {{"a", "1"}}},
      {"::a::1", {{"a", "1"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const Param& p : ParseStringData(c.text)) got.emplace_back(p.name, p.value);
    EXPECT_EQ(got, c.entries) << c.text;
  }
  for (const char* broken : {"a", "a:", "a:1,b"}) EXPECT_THROW(ParseStringData(broken), InvalidArgument) << broken;

  Params list{{"k", "1"}, {"k", "2"}};
  // Only the first "k" is changed, while a name not yet in the list is appended at the end.
  SetParameter(list, "k", "3");
  SetParameter(list, "new", "4");
  EXPECT_EQ(list[0].value, "3");
  EXPECT_EQ(list[1].value, "2");
  EXPECT_EQ(list.back().name, "new");
  EXPECT_EQ(GetParameter(list, "missing", "fallback"), "fallback");
  // Removes the first "k" alone, which uncovers the second one with its value 2.
  RemoveParameter(list, "k");
  EXPECT_EQ(GetParameter(list, "k"), "2");
  Params clone = CloneParameters(list);
  clone[0].value = "changed";
  EXPECT_EQ(list[0].value, "2");
}

// Equal props must hash alike, which holds here because equality includes the name. The reverse is
// not promised: "left" and "right" share a hash and still differ.
TEST(FrameRecords, PropsCompareByNameAndValueButHashByNameAlone) {
  const Prop a("move", std::string("left"));
  const Prop b("move", std::string("left"));
  const Prop c("move", std::string("right"));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a.Equals(c));
  EXPECT_EQ(a.GetHashCode(), c.GetHashCode());
  // A value of another type compares unequal rather than failing.
  EXPECT_FALSE(a.Equals(Prop("move", 1)));
  EXPECT_EQ(Prop("", 1).GetHashCode(), 0u);
}

// The fraction is multiplied by 100 and then cut, not rounded: 0.999 gives 99 and 0.456 gives 45.
// In "+0%" the second argument is off, so it is the third that puts a plus on a zero.
TEST(FrameNumberTexts, PercentagesAndSignsAreCutTowardZero) {
  EXPECT_EQ(GetPercentByFloat(0.999f), "99%");
  EXPECT_EQ(GetPercentByFloat(0.456f, true), "+45%");
  EXPECT_EQ(GetPercentByFloat(0.004f, false, true), "+0%");
  EXPECT_EQ(GetPercentByFloat(-0.25f, true, true), "-25%");
  // For a zero result the text passed in stands where the sign would be. The sign follows the cut
  // number, so 0.7 counts as zero.
  EXPECT_EQ(GetSignedIntByFloat(0.7f, " "), " 0");
  EXPECT_EQ(GetSignedIntByFloat(-3.9f), "-3");
  EXPECT_EQ(GetSignedIntByFloat(3.9f), "+3");
  // An integer zero gives no text at all.
  EXPECT_EQ(GetSignedIntByInt(0), "");
  EXPECT_EQ(GetSignedIntByInt(3), "+3");
  EXPECT_EQ(GetSignedIntByInt(-3), "-3");
}

// What a screen is handed may be infinite or no number at all. The texts stop at the ends of the 64-bit range, and an
// angle with no direction is 0; every angle comes back in [0, 360).
TEST(FrameNumberTexts, NumbersPastEveryRangeStillGiveAnAnswer) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  struct Case {
    float number;
    const char* percent;
    const char* whole;
    float angle;
  };
  // The percent column reaches the limits sooner, since it is multiplied by 100 first. Angles are
  // taken from the float actually stored: 1e20 is held as 100000002004087734272, which leaves 272
  // after whole turns, so its negative gives 88. For -1e-8, adding 360 in float would round to 360
  // itself, which lies outside the range, so the answer has to be 0.
  const Case cases[] = {
      {kInfinity, "+9223372036854775807%", "+9223372036854775807", 0},
      {-kInfinity, "-9223372036854775808%", "-9223372036854775808", 0},
      {std::numeric_limits<float>::quiet_NaN(), "+0%", " 0", 0},
      {1e30f, "+9223372036854775807%", "+9223372036854775807", 120},
      {-1e20f, "-9223372036854775808%", "-9223372036854775808", 88},
      {-1e-8f, "+0%", " 0", 0},
      {-30, "-3000%", "-30", 330},
      {720, "+72000%", "+720", 0},
      {359.5f, "+35950%", "+359", 359.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPercentByFloat(c.number, true, true), c.percent) << c.number;
    EXPECT_EQ(GetSignedIntByFloat(c.number, " "), c.whole) << c.number;
    const float angle = ui::GetStandardAngle(c.number);
    EXPECT_NEAR(angle, c.angle, 1e-3f) << c.number;
    // Checked apart from the tolerance above, which would let 360 or a tiny negative angle pass.
    EXPECT_TRUE(angle >= 0 && angle < 360) << c.number;
  }
}

TEST(FrameNumberTexts, IdentifiersChangeCase) {
  EXPECT_EQ(UnderscoreToCamelCase("hello_world", false), "helloWorld");
  EXPECT_EQ(UnderscoreToCamelCase("hello_world", true), "HelloWorld");
  // The first word is lowered as a whole, while later words only have their first letter raised:
  // "wORLD" becomes "WORLD".
  EXPECT_EQ(UnderscoreToCamelCase("HELLO_wORLD", false), "helloWORLD");
  // A doubled or leading underscore leaves an empty word, which is refused.
  EXPECT_THROW(UnderscoreToCamelCase("a__b", false), InvalidArgument);
  EXPECT_THROW(UnderscoreToCamelCase("_a", true), InvalidArgument);
  EXPECT_EQ(CamelCaseToUnderscore("HelloWorld"), "hello_world");
  // Each capital starts a word of its own, so a run such as "ABC" is split into single letters.
  EXPECT_EQ(CamelCaseToUnderscore("myABCValue"), "my_a_b_c_value");
}

TEST(FrameNumberTexts, ColoursComeFromTheFirstSixHexDigits) {
  const Color orange = HexToRGBAColor("FF8000");
  // The digits 80 are 128 of 255. In the longer text below, the last two digits are ignored and
  // alpha stays 1; alpha comes from the second argument instead, where 51 of 255 is 0.2.
  EXPECT_FLOAT_EQ(orange.g, 128 / 255.0f);
  EXPECT_EQ(orange.a, 1);
  EXPECT_EQ(HexToRGBAColor("FF800080"), orange);
  EXPECT_FLOAT_EQ(HexToRGBAColor("ff8000", 51).a, 0.2f);
  for (const char* bad : {"#FF8000", "FF80", "GG8000"}) EXPECT_THROW(HexToRGBAColor(bad), InvalidArgument) << bad;
}

using FramePictureEffects = test::EngineTest;

// An outline goes to the sprite and leaves an Image alone, while a tone goes to both. Setting one
// kind replaces the whole effect, so the outline fields are back at their defaults after SetHSV.
TEST_F(FramePictureEffects, EachCallGivesItsTargetsAFreshEffectOfItsKind) {
  const Ref<Object> both = Object::Create("Both");
  both->Add<Image>();
  both->Add<SpriteRenderer>();
  const Ref<Object> uiOnly = Object::Create("UiOnly");
  uiOnly->Add<Image>();
  // An object without a SpriteRenderer reads as having an empty effect on that side.
  const auto effects = [](const Ref<Object>& target) {
    const Ref<SpriteRenderer> sprite = target->Get<SpriteRenderer>();
    return std::pair(target->Get<Image>()->Effect(), sprite ? sprite->Effect() : ImageEffect{});
  };

  SetOutline2D(both, Color::FromRgb(0x0000ff), 3);
  SetOutline2D(uiOnly, Color::FromRgb(0x0000ff), 3);
  const ImageEffect outline{.outlineWidth = 3, .outlineColor = Color::FromRgb(0x0000ff)};
  EXPECT_EQ(effects(both), std::pair(ImageEffect{}, outline));
  EXPECT_EQ(effects(uiOnly).first, ImageEffect{});

  // A tone replaces the outline, on both of an object's pictures.
  SetHSV(both, 120, 0.5f);
  const ImageEffect tone{.hue = 120, .saturation = 0.5f};
  EXPECT_EQ(effects(both), std::pair(tone, tone));
  // With its default arguments the tone amounts to no effect.
  ChangeHSV(uiOnly);
  EXPECT_TRUE(effects(uiOnly).first.IsNone());

  const auto page = std::make_shared<Texture>(TextureKind::Picture, 30, 20);
  EXPECT_EQ(Texture2D_To_Sprite(page).Size(), Vec2(30, 20));
}

TEST(FrameVectors, AnglesAndMirrors) {
  EXPECT_NEAR(GetAngleByVector2({-1, 0}), 180, 1e-4);
  // The vertical is not exactly 90: 89.943 degrees is the angle of a slope of about 1000. Straight
  // down is its mirror image, 360 - 89.943 = 270.057.
  EXPECT_NEAR(GetAngleByVector2({0, 1}), 89.943, 1e-3);
  EXPECT_NEAR(GetAngleByVector2({0, -1}), 270.057, 1e-3);
  EXPECT_EQ(GetAngleByVector2({0, 0}), 0);
  const Vec2 turned = RotateVector2D({1, 0}, 90);
  EXPECT_NEAR(turned.x, 0, 1e-6);
  EXPECT_NEAR(turned.y, 1, 1e-6);
  EXPECT_EQ(GetMirroredPoint2D({1, 1}, {0, 0}, {1, 0}), Vec2(1, -1));
  // Both points of the line are the same, so there is no direction to mirror across. The point
  // goes through it instead: 2 * (2, 2) - (1, 1) = (3, 3).
  EXPECT_EQ(GetMirroredPoint2D({1, 1}, {2, 2}, {2, 2}), Vec2(3, 3));
  const Vec3 up = RotateVector({1, 0, 0}, {0, 0, 1}, 90);
  EXPECT_NEAR(up.y, 1, 1e-6);

  // The short way from 350 to 30 is 40 degrees, so halfway is 370, which is 10. Interpolating the
  // plain numbers would give 190.
  const Vec3 half = LerpEuler({0, 0, 350}, {0, 0, 30}, 0.5f);
  EXPECT_NEAR(half.z, 10, 1e-3);
  // A fraction past 1 stops at the end value.
  EXPECT_NEAR(LerpEuler({0, 0, 0}, {0, 90, 0}, 2).y, 90, 1e-3);
}

// The distances in these tests take a new box to be one unit wide, so the one at (3, 0) spans x
// from 2.5 to 3.5. Seen from the origin, the south-east box lies at -45 degrees and nothing lies
// to the west.
class FramePhysicsQueries : public test::EngineTest {
 protected:
  static Ref<Collider2D> Box(const char* name, Vec2 at) {
    const Ref<Object> object = Object::Create(name);
    object->SetLocalPosition(Vec3(at, 0));
    return object->Add<BoxCollider2D>();
  }
  // An empty slot is written as "-", so that a partly filled buffer can be compared as a list of
  // names.
  static std::vector<std::string> Names(const std::vector<Ref<Collider2D>>& colliders) {
    std::vector<std::string> names;
    for (const Ref<Collider2D>& collider : colliders) names.push_back(collider ? collider->GetObject().Name() : "-");
    return names;
  }

  Ref<Collider2D> east = Box("East", {3, 0});
  Ref<Collider2D> north = Box("North", {0, 3});
  Ref<Collider2D> southEast = Box("SouthEast", {2, -2});
  Ref<Collider2D> far = Box("Far", {10, 0});
  Ref<Object> origin = Object::Create("Origin");
};

TEST_F(FramePhysicsQueries, ACircleFillsOneSharedBufferFromTheFront) {
  // The buffer has a fixed number of slots whatever is hit. A radius of 2.6 just reaches the near
  // sides of the east and north boxes at 2.5, and the corner of the south-east one at about 2.12.
  std::vector<Ref<Collider2D>>& found = GetAllCollider2DsInCircle(*origin, 2.6f);
  ASSERT_EQ(found.size(), kHitColliderSlots);
  EXPECT_THAT(Names({found.begin(), found.begin() + 4}), ElementsAre("East", "North", "SouthEast", "-"));

  far->GetObject().SetLocalPosition(Vec3(0, 0, 0));
  // Only the box moved to the origin is hit now, and it takes the first slot. The later slots are
  // not cleared: "North" and "SouthEast" are left from the earlier call, so a filled slot alone
  // does not mean a hit.
  std::vector<Ref<Collider2D>>& again = GetAllCollider2DsInCircle(*origin, 0.1f);
  EXPECT_EQ(&again, &found);
  EXPECT_THAT(Names({found.begin(), found.begin() + 4}), ElementsAre("Far", "North", "SouthEast", "-"));

  // The buffer lives in Global's pool under this name. An int put in its place makes the cast in
  // the next query throw.
  Global::Its().ToPool("hitColliders", 3);
  EXPECT_THROW(GetAllCollider2DsInCircle(*origin, 1), std::bad_any_cast);
}

TEST_F(FramePhysicsQueries, AConeListsWhatEachRayMeetsInTurn) {
  // Eight rays from -45 to 45 degrees, 12.86 apart: the first two cross the south-east box, the middle two the east
  // one.
  EXPECT_THAT(Names(GetAllCollider2DsInConeArea(*origin, 0, 90, 4)),
              ElementsAre("SouthEast", "SouthEast", "East", "East"));
  // The rays run from 85 to 95 degrees and stray at most 0.22 sideways by y = 2.5, so all of them
  // meet the north box. The list has an entry for each meeting, not for each collider.
  EXPECT_THAT(Names(GetAllCollider2DsInConeArea(*origin, 90, 10, 4)),
              ElementsAre("North", "North", "North", "North", "North", "North", "North", "North"));
  EXPECT_THAT(GetAllCollider2DsInConeArea(*origin, 180, 90, 4), testing::IsEmpty());
  // One ray for a short reach, along the first edge, rather than one in no direction at all.
  const Ref<Collider2D> near = Box("Near", {0.3f, -0.3f});
  // At its first size this box would hold the origin and be met in any direction. Shrunk, it spans
  // 0.2 to 0.4, and the ray at -45 degrees meets it after about 0.28, within the reach of 0.5.
  near.As<BoxCollider2D>()->SetSize({0.2f, 0.2f});
  EXPECT_THAT(Names(GetAllCollider2DsInConeArea(*origin, 0, 90, 0.5f)), ElementsAre("Near"));
}

// A box that holds the start is met by every ray, at once, so the list counts the rays cast.
TEST_F(FramePhysicsQueries, AConeCastsTwoRaysForEachUnitOfReachUpToItsBound) {
  const Ref<Collider2D> around = Box("Around", {0, 0});
  // The count is twice the reach, rounded up: 2.2 gives 4.4 and so 5 rays. Zero, negative and NaN
  // reaches cast none, and from half the bound upward the count stays at kMaxConeRays.
  const std::pair<float, std::size_t> cases[] = {
      {3, 6},
      {2.2f, 5},
      {0, 0},
      {-1, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {kMaxConeRays / 2.0f, kMaxConeRays},
      {1e10f, kMaxConeRays},
      {std::numeric_limits<float>::infinity(), kMaxConeRays},
  };
  for (const auto& [reach, rays] : cases) {
    const auto found = GetAllCollider2DsInConeArea(*origin, 0, 90, reach);
    // Long rays go on to meet other boxes too, so only the entries for this box are counted.
    EXPECT_EQ(std::ranges::count(Names(found), "Around"), rays) << reach;
  }
  // Cut to its bound, the fan still spans the cone: its last ray meets the north box at 90 degrees.
  const auto fan = Names(GetAllCollider2DsInConeArea(*origin, 45, 90, std::numeric_limits<float>::infinity()));
  // The cone is centred on 45 degrees and 90 wide, so it ends at 90. That last ray starts inside
  // "Around" and still lists the north box behind it, as the final entry.
  EXPECT_EQ(fan.back(), "North");
}

// Both new boxes overlap the east one at once, so an answer based on just one of its contacts
// would miss the other pair. A collider does not collide with itself.
TEST_F(FramePhysicsQueries, TwoCollidersCollideWhateverElseTouchesThem) {
  const Ref<Collider2D> touching = Box("Touching", {3.5f, 0});
  const Ref<Collider2D> alsoTouching = Box("AlsoTouching", {2.5f, 0.5f});
  EXPECT_TRUE(CheckCollision2D(*east, *touching));
  EXPECT_TRUE(CheckCollision2D(*east, *alsoTouching));
  EXPECT_FALSE(CheckCollision2D(*east, *far));
  EXPECT_FALSE(CheckCollision2D(*east, *east));
}

TEST_F(FramePhysicsQueries, TheMainCamerasPointerFindsTheWorldPointUnderIt) {
  // Both start at 9 so that a failed query can be seen to reset its result to zero.
  Vec2 flat{9};
  Vec3 deep{9};
  EXPECT_FALSE(GetPosInWorld2DForScreenPos({0, 0}, flat));  // no main camera yet
  EXPECT_EQ(flat, Vec2(0));

  const Ref<Camera> camera = Build(R"(<Camera tag="MainCamera" z="-10" orthographicSize="5"/>)")->Get<Camera>();
  // A 3D box, unlike those of the fixture. At z 4 its near side is at 3.5, which is the depth
  // expected below.
  const Ref<Object> crate = Build(R"(<Object name="Crate" pos="-3 2" z="4"><BoxCollider/></Object>)");
  Frames();
  // Going from world to screen through the camera keeps the test free of the window's size.
  const auto screenOf = [&](Vec3 world) { return Vec2(camera->WorldToScreenPoint(world)); };

  EXPECT_TRUE(GetPosInWorld2DForScreenPos(screenOf({3.2f, 0.1f, 0}), flat));
  EXPECT_NEAR(glm::distance(flat, Vec2(3.2f, 0.1f)), 0, 1e-3f);
  EXPECT_FALSE(GetPosInWorld2DForScreenPos(screenOf({-4, -4, 0}), flat));
  EXPECT_EQ(flat, Vec2(0));
  EXPECT_FALSE(GetPosInWorld2DForScreenPos(screenOf({3, 0, 0}), flat, 1 << 5));  // not on that layer

  EXPECT_TRUE(GetPosInWorldForScreenPos(screenOf({-3, 2, 0}), deep));
  EXPECT_NEAR(glm::distance(deep, Vec3(-3, 2, 3.5f)), 0, 1e-3f);  // the crate's near face
  // The east box is under this point, but it is a 2D collider and the 3D query does not see it.
  EXPECT_FALSE(GetPosInWorldForScreenPos(screenOf({3, 0, 0}), deep));
  EXPECT_EQ(deep, Vec3(0));
}

struct SavedLevel {
  int stars = 0;
  static void Describe(Fields<SavedLevel>& f) { f.Add(FIELD(stars)); }
};

// The defaults differ from the values in the texts below, so a field that was left alone can be
// told from one that was written.
struct SavedPlayer {
  std::string name = "guest";
  float speed = 1;
  bool sound = true;
  std::vector<int> scores{7};
  SavedLevel level;
  int coins = 5;
  static void Describe(Fields<SavedPlayer>& f) {
    f.Add(FIELD(name)).Add(FIELD(speed)).Add(FIELD(sound)).Add(FIELD(scores)).Add(FIELD(level)).Add(FIELD(coins));
  }
};

TEST(FrameJsonPaths, AnObjectTakesTheFieldsThatTheTextNamesAndKeepsTheRest) {
  SavedPlayer player;
  UpdateObjectFromJson(
      R"({"name": "Ada", "speed": 2.5, "sound": false, "scores": [3, 9], "level": {"stars": 3}, "coins": null,
          "retired": 1})",
      player);
  EXPECT_EQ(player.name, "Ada");
  EXPECT_EQ(player.speed, 2.5f);
  EXPECT_FALSE(player.sound);
  // The array replaces the default {7} rather than adding to it.
  EXPECT_THAT(player.scores, testing::ElementsAre(3, 9));
  EXPECT_EQ(player.level.stars, 3);
  EXPECT_EQ(player.coins, 5);  // null and left-out fields keep their values; unknown names are passed over

  UpdateObjectFromJson(R"({"name": "Bo"})", player);
  EXPECT_EQ(player.name, "Bo");
  // Still the value from the first update: a field that the text leaves out goes back to what the
  // object held, not to its default.
  EXPECT_EQ(player.speed, 2.5f);
}

// A list's items are the array's elements, whatever they hold: spaces, commas or nothing at all.
TEST(FrameJsonPaths, AListTakesTheArrayItemByItem) {
  struct Tagged {
    // A starting item that must be gone afterwards, even when the array is empty.
    std::vector<std::string> tags{"old"};
    std::vector<Vec2> spots;
    static void Describe(Fields<Tagged>& f) { f.Add(FIELD(tags)).Add(FIELD(spots)); }
  };
  const struct {
    const char* json;
    std::vector<std::string> tags;
  } cases[] = {
      {R"({"tags": ["New York"]})", {"New York"}},
      {R"({"tags": ["a, b", "c"]})", {"a, b", "c"}},
      {R"({"tags": [" padded ", "", "x"]})", {" padded ", "", "x"}},
      {R"({"tags": []})", {}},
  };
  for (const auto& c : cases) {
    Tagged tagged;
    UpdateObjectFromJson(c.json, tagged);
    EXPECT_EQ(tagged.tags, c.tags) << c.json;
  }
  Tagged tagged;
  // Items are converted to the element type: the text "1 2" becomes a Vec2 and the number 3 the
  // text "3".
  UpdateObjectFromJson(R"({"spots": ["1 2"], "tags": [3]})", tagged);
  EXPECT_THAT(tagged.spots, testing::ElementsAre(Vec2(1, 2)));
  EXPECT_THAT(tagged.tags, testing::ElementsAre("3"));
}

TEST(FrameJsonPaths, AValueThatDoesNotFitItsFieldIsRefusedByName) {
  // In turn: a text for a number, a number for an object, a root that is no object, and text that
  // is not complete JSON.
  for (const char* json : {R"({"coins": "many"})", R"({"level": 3})", R"([1, 2])", "{"}) {
    SavedPlayer player;
    EXPECT_THROW(UpdateObjectFromJson(json, player), InvalidArgument) << json;
    EXPECT_EQ(player.coins, 5) << json;
  }
  SavedPlayer player;
  // The loop above has already shown that this text throws; here only the message is read.
  try {
    UpdateObjectFromJson(R"({"coins": "many"})", player);
  } catch (const InvalidArgument& problem) {
    EXPECT_THAT(problem.what(), testing::HasSubstr("\"coins\""));
  }
}

// Null documents, missing names and positions past the end give the fallback or null, as does
// asking for an object where a list stands. Throwing is kept for a value that cannot become the
// type, a malformed path and a root that is no object.
TEST(FrameJsonPaths, ReadsFallBackWhereNothingIsFound) {
  const Json doc = GetJObjectFromJson(R"({"flag": false, "list": [1, {"id": "x"}], "obj": {"n": "12"}})");
  EXPECT_TRUE(EX_GetBoolValByPath(nullptr, "flag", true));
  EXPECT_TRUE(EX_GetBoolValByPath(&doc, "missing.deeper", true));
  // A value that is found wins over the fallback, even when it is false.
  EXPECT_FALSE(EX_GetBoolValByPath(&doc, "flag", true));
  EXPECT_EQ(EX_GetIntValByPath(&doc, "obj.n"), 12);
  EXPECT_EQ(EX_GetValueByPath(&doc, "list[1].id")->get<std::string>(), "x");
  EXPECT_EQ(EX_GetValueByPath(&doc, "list[2]"), nullptr);
  EXPECT_EQ(EX_GetJObjectByPath(&doc, "list"), nullptr);
  EXPECT_EQ(EX_GetJArrayByPath(&doc, "obj"), nullptr);
  EXPECT_THROW(EX_GetIntValByPath(&doc, "obj"), InvalidArgument);
  for (const char* bad : {"a..b", "list[", "list[x]", ".a"})
    EXPECT_THROW(EX_GetValueByPath(&doc, bad), InvalidArgument);
  EXPECT_THROW(GetJObjectFromJson("[1]"), InvalidArgument);
}

// A number that the type cannot hold is refused, as a text that spells one already was: never wrapped or made infinite.
TEST(FrameJsonPaths, ANumberOutsideTheTypesRangeIsRefused) {
  // The values sit close to the limits. "under" is one below the smallest 32-bit integer, and
  // "top" is 2^63, one past the largest 64-bit one, while "least" is exactly -2^63 and still fits.
  // "over" is the largest unsigned 64-bit number.
  const Json doc = GetJObjectFromJson(R"({"big": 3000000000, "low": -3000000000, "huge": 1e20, "vast": 1e300,
    "long": 9223372036854775807, "over": 18446744073709551615, "text": "3000000000",
    "least": -9223372036854775808.0, "top": 9223372036854775808.0, "under": -2147483649.0,
    "fmax": 3.4028235e38, "fmin": -3.4028235e38, "fover": 3.4028236e38})");
  for (const char* path : {"big", "low", "huge", "vast", "over", "text", "under"}) {
    EXPECT_THROW(EX_GetIntValByPath(&doc, path), InvalidArgument) << path;
  }
  for (const char* path : {"huge", "vast", "over", "top"})
    EXPECT_THROW(EX_GetLongValByPath(&doc, path), InvalidArgument) << path;
  EXPECT_EQ(EX_GetLongValByPath(&doc, "least"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(EX_GetLongValByPath(&doc, "under"), -2147483649);
  EXPECT_THROW(EX_GetFloatValByPath(&doc, "vast"), InvalidArgument);
  // Floats end near 3.40282347e38, and doubles up to about 3.40282357e38 still round to that. So
  // 3.4028235e38 is accepted and 3.4028236e38 is refused.
  EXPECT_THROW(EX_GetFloatValByPath(&doc, "fover"), InvalidArgument);
  // The largest float written short lies just past it as a double and rounds to it.
  EXPECT_EQ(EX_GetFloatValByPath(&doc, "fmax"), std::numeric_limits<float>::max());
  EXPECT_EQ(EX_GetFloatValByPath(&doc, "fmin"), std::numeric_limits<float>::lowest());
  EXPECT_EQ(EX_GetLongValByPath(&doc, "big"), 3000000000);
  EXPECT_EQ(EX_GetLongValByPath(&doc, "long"), std::numeric_limits<std::int64_t>::max());
  EXPECT_FLOAT_EQ(EX_GetFloatValByPath(&doc, "huge"), 1e20f);
  EXPECT_FLOAT_EQ(EX_GetFloatValByPath(&doc, "over"), 18446744073709551615.0f);
}

TEST(FrameJsonPaths, AWriteMakesItsWayAndMovesTheKeyToTheEnd) {
  Json doc = CreateJObject();
  EX_AddOrUpdate(doc, "a.b.c", 1);
  EX_AddOrUpdate(doc, "a.b.c", 2);
  EXPECT_EQ(doc.dump(), R"({"a":{"b":{"c":2}}})");

  Json other = GetJObjectFromJson(R"({"a": 5, "z": 0})");
  // The 5 cannot hold a "b", so an object takes its place. Writing takes "a" out and adds it
  // again, which puts it behind "z"; the check relies on Json keeping its keys in the order of
  // insertion.
  EX_AddOrUpdate(other, "a.b", true);
  EXPECT_EQ(other.dump(), R"({"z":0,"a":{"b":true}})");
  // A path of nothing but empty names writes nothing.
  EX_AddOrUpdate(other, "..", 1);
  EXPECT_EQ(other.size(), 2u);
}

TEST(FrameJsonPaths, ArraysByPosition) {
  Json array = CreateJArray();
  EX_Add(array, 3);
  EX_AddFromJson(array, R"({"k": 1})");
  EX_Add(array, 3);
  EXPECT_EQ(EX_Get(array, -1), nullptr);
  EXPECT_EQ(EX_Get(array, 3), nullptr);
  const Json three = 3;
  // Plain values are found by value, and the first match counts: the array holds 3 at positions 0
  // and 2.
  EXPECT_EQ(EX_GetIndexFor(array, &three), 0);
  const Json sameObject = Json::parse(R"({"k": 1})");
  // Objects are found by identity. An equal one made elsewhere is not found, while a pointer to
  // the element itself is.
  EXPECT_EQ(EX_GetIndexFor(array, &sameObject), -1);
  EXPECT_EQ(EX_GetIndexFor(array, EX_Get(array, 1)), 1);
  // Position 3 is just past the end, and this update is passed over in silence. A negative
  // position, or removing past the end, throws instead.
  EX_UpdateFromJson(array, 3, R"({"ignored": 1})");
  EXPECT_EQ(array.size(), 3u);
  EXPECT_THROW(EX_Update(array, -1, 0), InvalidArgument);
  EXPECT_THROW(EX_Remove(array, 3), InvalidArgument);
  EX_Remove(array, 0);
  // A null becomes an empty text, so the positions still match those of the source array.
  EXPECT_THAT(EX_ConvertToStringArray(Json::parse(R"(["a", null, 1.5, true])")), ElementsAre("a", "", "1.5", "true"));
}

}  // namespace
}  // namespace zembrel::frame
