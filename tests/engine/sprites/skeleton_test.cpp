/*
 * Tests skeletons parsed from JSON text with stand-alone sprites, so no asset file is needed. The
 * first half drives a SkeletonPlayer by hand: load, set an animation, step, then read bones,
 * completions, skins or hit areas. The second half puts the same arm into a world through
 * SkeletonAnimation, runs frames, and reads the items that WorldSprites produces or the passes of
 * the frame. Several tests destroy objects along the way, once from within a completion event, to
 * check that nothing of them is left to draw.
 */
#include <glm/gtc/matrix_transform.hpp>

#include "engine/sprites/skeleton_animation.h"
#include "engine/view/pass.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Takes the place of the asset lookup. An empty sprite means that the name is unknown, which the
// parser must report as a fault.
Sprite TestSprite(std::string_view name) {
  if (name == "missing") return {};
  return Sprite::FromBitmap(std::string(name), Bitmap(4, 2));
}

// The file name is there for the error messages; the skeleton comes from the text alone.
std::shared_ptr<const SkeletonData> Parse(std::string_view text) {
  return SkeletonData::Parse(text, "arm.json", &TestSprite);
}

// An arm: the upper arm stands on the shoulder turned up, the hand at its end; a box on the hand is its hit area.
constexpr std::string_view kArm = R"({
  "bones": [
    {"name": "shoulder"},
    {"name": "upper", "parent": "shoulder", "x": 10, "rotation": 90},
    {"name": "hand", "parent": "upper", "x": 20, "scaleX": 2}
  ],
  "slots": [
    {"name": "sleeve", "bone": "upper", "attachment": "sleeve"},
    {"name": "palm", "bone": "hand", "attachment": "palm"}
  ],
  "skins": {
    "default": {
      "sleeve": {"sleeve": {"sprite": "sleeve_blue", "width": 20, "height": 8}},
      "palm": {"palm": {"type": "boundingbox", "vertices": [0, 0, 4, 0, 4, 4, 0, 4]}}
    },
    "red": {"sleeve": {"sleeve": {"sprite": "sleeve_red"}}}
  },
  "animations": {
    "wave": {"bones": {"upper": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": -90}]}}},
    "hide": {"slots": {"palm": {"attachment": [{"time": 0, "name": "palm"}, {"time": 0.5, "name": ""}]}}}
  }
})";

void ExpectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << "x";
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << "y";
}

TEST(Skeletons, AFaultNamesTheFileAndWhatIsWrong) {
  // Each text breaks one rule, and the message must say where. The five vertex values are both odd
  // in number and short of the 6 that three points need. The last case nests 100,000 arrays, which
  // must end in a DataError at the depth limit instead of using up the stack.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"bones": []})", "at least one bone"},
      {R"({"bones": [{"name": "a", "parent": "b"}]})", "bone a: its parent must come before it"},
      {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "a name of its own"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})", "slot s: there is no bone 'b'"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"box": {"type": "boundingbox", "vertices": [0, 0, 1, 0, 1]}}}}})",
       "attachment box: a bounding box needs at least 3 points as x y pairs, not 5 values"},
      {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
           "skins": {"default": {"s": {"face": {"sprite": "missing"}}}}})",
       "there is no sprite named 'missing'"},
      {R"({"bones": [{"name": "a"}],
           "animations": {"spin": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0}]}}}}})",
       "animation spin, bone a, rotate: keys must come in time order"},
      {R"({"bones": [{"name": "a"}], "animations": {"spin": {"bones": {"a": {"twist": [{"time": 0}]}}}}})",
       "bones have rotate, translate and scale"},
      {R"({"bones": [{"name": "a"}],
           "animations": {"spin": {"bones": {"a": {"rotate": [{"time": 0, "curve": "Wobbly"}]}}}}})",
       "animation spin, bone a, rotate: 'Wobbly' is not a curve"},
      {R"({"bones": [{"name": "a"})", "parse error"},
      {R"({"bones": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}", "nests deeper than 64 levels"},
  };
  for (const auto& [text, problem] : cases) {
    EXPECT_THAT([&] { Parse(text); }, ThrowsMessage<DataError>(HasSubstr(problem))) << text;
    // Parsed a second time because the name of the file must be in the same message as the
    // problem.
    EXPECT_THAT([&] { Parse(text); }, ThrowsMessage<DataError>(HasSubstr("arm.json"))) << text;
  }
}

TEST(Skeletons, BeforeItsSkeletonIsLoadedAPlayerDoesNothingAndNamesNoBone) {
  SkeletonPlayer player;
  // Without a skeleton an unknown animation or skin is let pass. Once one is loaded, the same
  // calls throw KeyNotFound for a name it lacks, as the tests below show.
  player.SetAnimation(0, "wave", true);
  player.ClearTrack(0);
  player.SetSkin("red");
  player.SetToSetupPose();
  EXPECT_FALSE(player.HasAnimation("wave"));
  EXPECT_EQ(player.CurrentAnimation(0), "");
  // An empty track counts as complete, so code that waits for the end of an animation does not
  // wait for one that never began.
  EXPECT_TRUE(player.IsComplete(0));
  EXPECT_TRUE(player.HitAreas().empty());
  EXPECT_FALSE(player.Step(0.1f));
  EXPECT_THAT([&] { player.BoneWorldPosition("hand"); }, ThrowsMessage<KeyNotFound>(HasSubstr("'hand'")));
}

TEST(Skeletons, BonesPoseThroughTheirParentsAndAnimationsPlayOnTrackZero) {
  SkeletonPlayer arm;
  arm.Load(Parse(kArm));
  // The upper arm starts at x 10 and is turned by 90 degrees, so the hand's 20 along the arm point
  // straight up: (10, 0) + (0, 20).
  ExpectNear(arm.BoneWorldPosition("hand"), {10, 20});
  EXPECT_NEAR(arm.BoneWorldRotation("hand"), 90, 1e-3f);
  ExpectNear(arm.BoneWorldScale("hand"), {2, 1});
  EXPECT_THAT([&] { arm.BoneWorldPosition("foot"); }, ThrowsMessage<KeyNotFound>(HasSubstr("no bone 'foot'")));

  struct Case {
    bool loop;
    float timeScale;
    float seconds;
    Vec2 hand;
    bool complete;
  };
  // "wave" turns the upper arm from 90 degrees down to 0 within 1 s. At 0.5 s it stands at 45,
  // with the hand near (24.14, 14.14). Looping, 1.25 s wraps to 0.25 s and 67.5 degrees; without
  // the loop the arm stays at its end, hand at (30, 0). At time scale 2, half a second reaches the
  // end exactly, and that already counts as complete.
  const Case cases[] = {
      {true, 1, 0.5f, {10 + 20 * std::sqrt(0.5f), 20 * std::sqrt(0.5f)}, false},
      {true, 1, 1.25f, {10 + 20 * std::sin(0.25f * kPi / 2), 20 * std::cos(0.25f * kPi / 2)}, false},
      {false, 1, 1.25f, {30, 0}, true},
      {false, 2, 0.5f, {30, 0}, true},
      // A time scale of 0 holds the first frame however long it waits.
      {false, 0, 3, {10, 20}, false},
  };
  for (const Case& c : cases) {
    // The time scale belongs to the player and outlasts the animation, so each case has to set its
    // own.
    arm.SetTimeScale(c.timeScale);
    arm.SetAnimation(0, "wave", c.loop);
    // A step of no length must neither move the time on nor complete anything.
    arm.Step(0);
    arm.Step(c.seconds);
    ExpectNear(arm.BoneWorldPosition("hand"), c.hand);
    EXPECT_EQ(arm.IsComplete(0), c.complete) << c.seconds;
  }
  EXPECT_EQ(arm.CurrentAnimation(0), "wave");
  arm.ClearTrack(0);
  EXPECT_EQ(arm.CurrentAnimation(0), "");
  ExpectNear(arm.BoneWorldPosition("hand"), {10, 20});
  EXPECT_THAT([&] { arm.SetAnimation(0, "dance", true); }, ThrowsMessage<KeyNotFound>(HasSubstr("'dance'")));
}

TEST(Skeletons, AKeysCurveShapesTheStretchThatLeavesItAndANewAnimationShowsItsFirstFrameAtOnce) {
  SkeletonPlayer arm;
  arm.Load(Parse(R"({
    "bones": [{"name": "upper"}],
    "animations": {"swing": {"bones": {"upper": {"rotate": [
      {"time": 0, "angle": 30, "curve": "OutQuad"}, {"time": 1, "angle": 90, "curve": "stepped"},
      {"time": 2, "angle": 0, "curve": "InBack"}, {"time": 3, "angle": 60}]}}}}
  })"));
  arm.SetAnimation(0, "swing", false);
  // The setup rotation is 0, so 30 can come from nothing but the first key, applied by
  // SetAnimation itself.
  EXPECT_NEAR(arm.BoneWorldRotation("upper"), 30, 1e-3f) << "before any step";
  // At 0.5 s OutQuad gives 0.75, so the angle is 30 + 60 * 0.75 = 75. "stepped" holds 90 until the
  // key at 2 s, and after the last key at 3 s its 60 stays.
  const std::pair<float, float> cases[] = {
      {0.5f, 30 + 60 * Evaluate(Ease::OutQuad, 0.5f)},
      {1.5f, 90},
      // InBack first swings below its start.
      {2.25f, 60 * Evaluate(Ease::InBack, 0.25f)},
      {2.75f, 60 * Evaluate(Ease::InBack, 0.75f)},
      {4, 60},
  };
  for (const auto& [seconds, angle] : cases) {
    arm.SetAnimation(0, "swing", false);
    arm.Step(seconds);
    EXPECT_NEAR(arm.BoneWorldRotation("upper"), angle, 1e-3f) << seconds;
  }
  // Makes sure that the case at 2.25 s really goes below its start, so that clamping the eased
  // value to 0 to 1 would be noticed.
  EXPECT_LT(Evaluate(Ease::InBack, 0.25f), 0);
}

TEST(Skeletons, AnEntryTellsEachTimeItCompletesUntilAnotherTakesItsTrack) {
  SkeletonPlayer arm;
  arm.Load(Parse(kArm));
  std::vector<std::string> heard;  // the player's own event, as "track:animation"
  const Subscription all = arm.onComplete.Subscribe([&](const std::shared_ptr<const TrackEntry>& entry) {
    heard.push_back(fmt::format("{}:{}", entry->track, entry->animation));
  });

  // "wave" lasts 1 s. Steps of 0.3 s, then what the entry has heard after each.
  struct Case {
    bool loop;
    float timeScale;
    // Running totals, one for each step, not the completions within that step.
    std::vector<int> completions;
  };
  // Steps of 0.3 s pass the end at 1.2 s, the fourth step, and a loop passes its second end at 2.1
  // s, the seventh. At time scale 4 the fifth step goes from 4.8 s to 6 s and crosses the ends at
  // 5 and 6, hence the jump from 4 to 6.
  const Case cases[] = {
      {false, 1, {0, 0, 0, 1, 1, 1, 1}},
      {true, 1, {0, 0, 0, 1, 1, 1, 2}},
      {true, 4, {1, 2, 3, 4, 6, 7, 8}},  // 1.2 s a step: a step that crosses two ends tells both
      {false, 0, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    arm.SetTimeScale(c.timeScale);
    // Setting the same animation again gives a new entry whose count starts at 0, even though the
    // one before has just played on this track.
    const std::shared_ptr<TrackEntry> entry = arm.SetAnimation(0, "wave", c.loop);
    int told = 0;
    const Subscription own = entry->onComplete.Subscribe([&] { ++told; });
    std::vector<int> completions;
    for (size_t i = 0; i < c.completions.size(); ++i) {
      arm.Step(0.3f);
      completions.push_back(told);
    }
    EXPECT_EQ(completions, c.completions) << "loop " << c.loop << ", time scale " << c.timeScale;
    EXPECT_EQ(entry->completions, c.completions.back());
  }
  // The player's own event hears the completions of all four entries: 1, 2, 8 and none.
  EXPECT_EQ(heard.size(), 1u + 2 + 8);

  // A listener that sets the next animation: the old entry is heard no more, the new one on its own.
  arm.SetTimeScale(1);
  arm.ClearTrack(0);
  heard.clear();
  const std::shared_ptr<TrackEntry> hide = arm.SetAnimation(1, "hide", false);
  std::shared_ptr<TrackEntry> next;
  // The new animation is set while the old entry is still telling its completion, so the player
  // must cope with a track that changes under it during a step.
  const Subscription chain = hide->onComplete.Subscribe([&] { next = arm.SetAnimation(1, "wave", false); });
  // "hide" lasts 0.5 s and ends in the second step. The six steps left give "wave" about 1.8 s,
  // enough for its single completion.
  for (int i = 0; i < 8; ++i) arm.Step(0.3f);
  ASSERT_TRUE(next);
  EXPECT_EQ(hide->completions, 1);
  EXPECT_EQ(next->completions, 1);
  EXPECT_THAT(heard, ElementsAre("1:hide", "1:wave"));
  arm.ClearTrack(1);
  arm.Step(5);
  EXPECT_EQ(next->completions, 1) << "a cleared track tells nothing";

  SkeletonPlayer empty;
  // The caller gets an entry rather than null, so it can subscribe without first asking whether a
  // skeleton is loaded.
  EXPECT_EQ(empty.SetAnimation(0, "wave", false)->completions, 0) << "an entry, though nothing plays";
}

TEST(Skeletons, SkinsSwapAttachmentsAndTheSetupPoseComesBack) {
  SkeletonPlayer arm;
  arm.Load(Parse(kArm));
  Mesh mesh;
  // Builds the mesh afresh and names the sleeve's sprite if there is exactly one quad; the palm is
  // a bounding box and adds none. Clearing first keeps the count to this build, and the mesh stays
  // filled for the checks on its corners.
  const auto sleeveSprite = [&] {
    mesh.clear();
    arm.Pose().BuildQuads(mesh, Color());
    return mesh.size() == 1 ? arm.Pose().Slots()[0].attachment->sprite.Name() : "";
  };
  EXPECT_EQ(sleeveSprite(), "sleeve_blue");
  // A 20 by 8 sleeve turned up with its bone: 8 wide and 20 high, centred on the bone's origin.
  EXPECT_THAT(mesh[0].corners[0].position.x, testing::FloatNear(14, 1e-4f));
  // The first corner is (-10, -4) from the centre of the sleeve. Turned by 90 degrees it becomes
  // (4, -10), and the bone's origin at (10, 0) moves it to (14, -10).
  EXPECT_THAT(mesh[0].corners[0].position.y, testing::FloatNear(-10, 1e-4f));

  arm.SetSkin("red");
  EXPECT_EQ(sleeveSprite(), "sleeve_red");
  EXPECT_EQ(arm.Pose().HitAreas().size(), 1u) << "the default skin fills in what the red one lacks";
  EXPECT_THAT([&] { arm.SetSkin("green"); }, ThrowsMessage<KeyNotFound>(HasSubstr("no skin 'green'")));

  arm.SetAnimation(0, "hide", false);
  // Goes past the key at 0.5 s whose empty name takes the palm's attachment away, and the hit area
  // with it.
  arm.Step(1);
  EXPECT_TRUE(arm.HitAreas().empty());
  // Puts the palm's attachment back. No step follows, so the animation has no chance to hide it
  // again before the checks.
  arm.SetToSetupPose();
  EXPECT_EQ(arm.HitAreas().size(), 1u);
  EXPECT_EQ(sleeveSprite(), "sleeve_red") << "the setup pose keeps the skin";
}

TEST(Skeletons, ABoundingBoxIsAHitAreaOnItsBone) {
  SkeletonPlayer arm;
  arm.Load(Parse(kArm));
  const auto areas = arm.HitAreas();
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].slot, "palm");
  // The vertices are the flat x y list of the attachment, 8 numbers for 4 corners; the points are
  // the same corners placed by the bone.
  EXPECT_EQ(areas[0].vertices.size(), 8u);
  ASSERT_EQ(areas[0].points.size(), 4u);
  // The hand is turned up and stretched twice along its own x.
  const Vec2 expected[] = {{10, 20}, {10, 28}, {6, 28}, {6, 20}};
  // The corner (4, 4) is stretched to (8, 4), turned to (-4, 8) and moved by the hand's (10, 20)
  // to (6, 28).
  for (int i = 0; i < 4; ++i) ExpectNear(areas[0].points[i], expected[i]);
}

class WorldSkeletons : public WorldTest {
 protected:
  // Gives the arm a looping "wave", so it keeps moving for as long as a test runs frames unless
  // the test changes that.
  Ref<SkeletonAnimation> AddArm(const std::string& name) {
    const Ref<Object> object = Object::Create(name, &world->Root());
    const Ref<SkeletonAnimation> arm = object->Add<SkeletonAnimation>();
    arm->Player().Load(Parse(kArm));
    arm->Player().SetAnimation(0, "wave", true);
    return arm;
  }
};

TEST_F(WorldSkeletons, TheObjectPlacesTheSkeletonInTheWorldAndTheItemsSortByLayerOrderAndDepth) {
  const Ref<SkeletonAnimation> near = AddArm("Near");
  near->GetObject().SetLocalPosition({1, 2, 3});
  near->GetObject().SetLocalScale(Vec3(2));
  // Holds the first frame, so the hand points straight up whatever time the frame below takes.
  near->Player().SetTimeScale(0);
  const Ref<SkeletonAnimation> far = AddArm("Far");
  far->GetObject().SetLocalPosition({0, 0, 9});
  far->GetObject().SetLayer(5);
  const Ref<SkeletonAnimation> front = AddArm("Front");
  front->SetSortingOrder(3);
  RunFrames(1);

  // 20 units up the arm, at 78 units to the world unit, twice as large.
  const Vec3 hand = near->BoneWorldPosition("hand");
  // The object stands at x 1 and the hand is 10 units to its side, so x is 1 + 2 * 10 / 78, about
  // 1.256.
  EXPECT_NEAR(hand.x, 1 + 2 * 10 / kUnitsPerWorldUnit, 1e-3f);
  EXPECT_NEAR(hand.z, 3, 1e-5f);
  ASSERT_EQ(near->WorldHitAreas().size(), 1u);

  std::vector<PassItem> items;
  Shared<WorldSprites>().Produce(nullptr, View(), items);
  ASSERT_EQ(items.size(), 3u);
  // The key alone must give the drawing order; a stable sort leaves items with equal keys in the
  // order they were produced.
  std::stable_sort(items.begin(), items.end(), [](const PassItem& a, const PassItem& b) { return a.key < b.key; });
  std::vector<const Mortal*> owners;
  for (const PassItem& item : items) owners.push_back(item.owner);
  EXPECT_THAT(owners, ElementsAre(far.Get(), near.Get(), front.Get()));
  EXPECT_EQ(items[0].layer, 5);
  EXPECT_EQ(items[1].quads.size(), 1u) << "the sleeve; a bounding box draws nothing";
}

TEST_F(WorldSkeletons, AreDrawnInTheFrameUntilTheyAreDestroyed) {
  const Ref<SkeletonAnimation> arm = AddArm("Arm");
  RunFrames(1);
  const std::span<const Pass> passes = Shared<Frame>().Passes();
  // Asserted because the next check indexes the first pass.
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_TRUE(std::ranges::any_of(passes[0].items, [&](const PassItem& item) { return item.owner == arm.Get(); }));
  EXPECT_FALSE(BuildFrame().Vertices().empty());

  arm->GetObject().Destroy();
  RunFrames(1);
  // The passes are fetched again because the span above belongs to the earlier frame. The pass
  // itself remains, with nothing in it.
  EXPECT_TRUE(Shared<Frame>().Passes()[0].items.empty());
}

// Destroys the arm from inside the frame in which it would step next.
struct Destroyer : Component {
  // Runs in each frame, but the reference turns false once the object is destroyed, so the victim
  // is destroyed once and not touched after that.
  void OnUpdate() override {
    if (victim) victim->GetObject().Destroy();
  }
  Ref<SkeletonAnimation> victim;
};

TEST_F(WorldSkeletons, AnObjectDestroyedWhenItsAnimationCompletesIsNotDrawnAgain) {
  const Ref<SkeletonAnimation> arm = AddArm("Arm");
  const Ref<SkeletonAnimation> other = AddArm("Other");
  // Replaces the looping "wave" with one that ends. The listener then destroys the object that
  // owns the player while that player is still in the middle of its step.
  const Subscription destroy =
      arm->Player().SetAnimation(0, "wave", false)->onComplete.Subscribe([&] { arm->GetObject().Destroy(); });
  // Enough frames to get past the 1 s that "wave" lasts, with some to spare in which a destroyed
  // arm could wrongly turn up again.
  RunFrames(70);
  EXPECT_FALSE(arm);
  std::vector<PassItem> items;
  Shared<WorldSprites>().Produce(nullptr, View(), items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].owner, other.Get());
}

TEST_F(WorldSkeletons, AnObjectDestroyedInTheMiddleOfAnAnimationIsNotTouchedAgain) {
  const Ref<SkeletonAnimation> doomed = AddArm("Doomed");
  const Ref<SkeletonAnimation> survivor = AddArm("Survivor");
  RunFrames(10);
  const uint64_t before = Shared<WorldSprites>().Revision(nullptr);
  // Added after ten frames, so the doomed arm is partway through its animation and already known
  // to WorldSprites when it goes.
  Object::Create("Destroyer", &world->Root())->Add<Destroyer>()->victim = doomed;
  RunFrames(10);

  EXPECT_FALSE(doomed);
  EXPECT_EQ(Shared<WorldSprites>().Count(), 1);
  // The sprites have changed, so the revision must differ from the one read before; an equal one
  // would make the old items look current.
  EXPECT_NE(Shared<WorldSprites>().Revision(nullptr), before);
  std::vector<PassItem> items;
  Shared<WorldSprites>().Produce(nullptr, View(), items);
  ASSERT_EQ(items.size(), 1u);
  // Checks which arm is left, since a count of one would also be met by removing the wrong one.
  EXPECT_EQ(items[0].owner, survivor.Get());
}

}  // namespace
}  // namespace zembrel
