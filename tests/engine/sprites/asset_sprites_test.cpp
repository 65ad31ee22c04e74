/*
 * Checks text and skeleton sprites against assets read from disk, mostly by measuring the quads
 * they build. Objects come from markup and run for some frames before their meshes are read; the
 * last two tests use skeleton data and players directly, without a scene. Sprites, the text
 * language and mounted asset folders are reached through Shared, so a test sets the language or
 * mounts its folder before it loads what depends on them. The final test compares skeleton poses
 * with reference curves at many moments.
 */
#include "engine/sprites/skeleton_graphic.h"
#include "engine/sprites/world_text.h"

#include <fstream>

#include "engine/assets/assets.h"
#include "engine/assets/texture.h"
#include "engine/async/curve.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
#include "os/temp_folder.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

class SpritesFromTheAssets : public test::EngineTest {};

TEST_F(SpritesFromTheAssets, ALineIsCentredOnItsObjectAndGrowsWithItsText) {
  const Ref<WorldText> sign =
      Build("<Object><WorldText text='12' fontSize='36' outline='3'/></Object>")->Get<WorldText>();
  Frames();
  std::vector<PassItem> items;
  // The sign is the one sprite built here, so one item is expected for the whole line, not one for
  // each character.
  Shared<WorldSprites>().Produce(nullptr, View(), items);
  ASSERT_EQ(items.size(), 1u);
  // The extents start inside out so that the first corner replaces all four. With an empty mesh
  // they would stay that way and the width would be negative, so this is called while the sign has
  // text.
  const auto widthOf = [&] {
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const Quad& quad : sign->GetMesh()) {
      for (const MeshVertex& corner : quad.corners) {
        left = std::min(left, corner.position.x);
        right = std::max(right, corner.position.x);
        bottom = std::min(bottom, corner.position.y);
        top = std::max(top, corner.position.y);
      }
    }
    EXPECT_NEAR(left, -right, 2) << "centred across";
    EXPECT_LT(bottom, 0);
    EXPECT_GT(top, 0);
    return right - left;
  };
  const float two = widthOf();
  sign->SetText("1234");
  EXPECT_GT(widthOf(), two * 1.6f);
  sign->SetText("");
  EXPECT_TRUE(sign->GetMesh().empty());
}

TEST_F(SpritesFromTheAssets, ASignShowsItsKeyInTheLanguageOfTheMomentAndItsTagsOnlyWhenAskedTo) {
  const auto speak = [](std::string shop) {
    // The text is captured by copy because the function is still called after speak has returned.
    // A key it doesn't know comes back unchanged.
    Shared<TextLanguage>().Set("EN", [shop](const std::string& key) { return key == "shop" ? shop : key; });
  };
  speak("Shop");
  // The tags are escaped for the markup parser, so the text itself receives real angle brackets.
  // The leading @ makes the first text a key to look up instead of words to show.
  const Ref<Object> signs = Build(R"(<Object>
    <Object name="Key"><WorldText text="@shop"/></Object>
    <Object name="Plain"><WorldText text="&lt;color=#ff0000&gt;12&lt;/color&gt;"/></Object>
    <Object name="Rich"><WorldText text="&lt;color=#ff0000&gt;12&lt;/color&gt;" richText="true"/></Object>
  </Object>)");
  const Ref<WorldText> key = signs->Find("Key")->Get<WorldText>();
  Frames();
  EXPECT_EQ(key->GetText(), "Shop");
  // Kept as a number because the mesh changes with the language: "Shop" has 4 letters and
  // "Boutique" 8, so the later mesh needs more quads.
  const size_t shop = key->GetMesh().size();
  // Inactive, it is told all the same, and shows the new text once it is drawn again.
  key->GetObject().SetActive(false);
  speak("Boutique");
  key->GetObject().SetActive(true);
  EXPECT_EQ(key->GetText(), "Boutique");
  EXPECT_GT(key->GetMesh().size(), shop);

  const Mesh& plain = signs->Find("Plain")->Get<WorldText>()->GetMesh();
  const Mesh& rich = signs->Find("Rich")->Get<WorldText>()->GetMesh();
  // An empty mesh would let the colour loop below pass without checking anything.
  ASSERT_FALSE(rich.empty());
  // With its tags the text has 25 characters, 15 + 2 + 8, against 2 without them, so a factor of 4
  // leaves ample room.
  EXPECT_GT(plain.size(), rich.size() * 4) << "the tags themselves are shown";
  for (const Quad& quad : rich) EXPECT_EQ(quad.corners[0].color, ToRgba8(Color::FromRgb(0xff0000)));
  EXPECT_NE(plain.front().corners[0].color, ToRgba8(Color::FromRgb(0xff0000)));
}

TEST_F(SpritesFromTheAssets, ASkeletonFromTheAssetsPlaysOnACanvasToo) {
  const Ref<Object> canvas = Build(R"(<Canvas>
    <Object name="Walker"><SkeletonGraphic skeleton="data/skeletons/walker.json" skin="green" animation="walk"/></Object>
  </Canvas>)");
  const Ref<SkeletonGraphic> walker = canvas->FindDeep("Walker")->Get<SkeletonGraphic>();
  Frames();
  ASSERT_EQ(walker->GetMesh().size(), 4u) << "two legs, a body and a head; the hit area draws nothing";
  // Copied, not referenced, because the mesh is built anew as the walk goes on.
  const Vec2 before = walker->GetMesh()[0].corners[0].position;
  Wait(0.2);
  EXPECT_NE(walker->GetMesh()[0].corners[0].position, before) << "the legs swing";
  EXPECT_EQ(walker->Player().SkinName(), "green");
  EXPECT_EQ(walker->Player().HitAreas().size(), 1u);
}

// A skeleton holds the pages of its sprites. Kept for the run, a game's walkers would keep those of its bundle long
// after the game had put the bundle away.
TEST_F(SpritesFromTheAssets, ASkeletonIsReadOnceWhileInUseAndLetsGoOfItsPagesWithTheLast) {
  // Declared first so that the folder is still there when it is unmounted and is removed after
  // everything that reads from it.
  const os::TempFolder bundle;
  std::filesystem::create_directories(bundle.Path() / "data/skeletons");
  // Each stream is a temporary that closes at the end of its statement, so both files are complete
  // on disk before the folder is mounted.
  std::ofstream(bundle.Path() / "sprites.json") << R"({"pages": [{"file": "page.png", "width": 8, "height": 8}],
             "sprites": {"bundled_arm": {"page": 0, "rect": [0, 0, 8, 8]}}})";
  std::ofstream(bundle.Path() / "data/skeletons/bundled.json")
      << R"({"bones": [{"name": "root"}], "slots": [{"name": "arm", "bone": "root", "attachment": "arm"}],
             "skins": {"default": {"arm": {"arm": {"sprite": "bundled_arm"}}}}})";
  Assets& assets = Shared<Assets>();
  // Counted before mounting, so the checks below measure just the page that this bundle adds.
  const int pagesBefore = Texture::LiveCount();
  assets.Mount(bundle.Path());
  auto first = SkeletonData::Load("data/skeletons/bundled.json");
  // The second pointer is gone when this statement ends, which leaves first as the test's single
  // hold on the skeleton.
  EXPECT_EQ(SkeletonData::Load("data/skeletons/bundled.json"), first) << "two walkers share one skeleton";

  assets.Unmount(bundle.Path());
  EXPECT_EQ(Texture::LiveCount(), pagesBefore + 1) << "the skeleton in use keeps its page";
  // With the mount already gone, this was the last hold. A cache that owned its skeletons would
  // keep the count one higher.
  first.reset();
  EXPECT_EQ(Texture::LiveCount(), pagesBefore);
}

// The chests and the thumb were rigs of images moved by keyed curves, each ease shaping the stretch that arrives at
// its key; as skeletons they must move the same, with each ease on the key that the stretch leaves.
TEST_F(SpritesFromTheAssets, TheChestsAndTheThumbMoveAsTheirImageRigsDid) {
  Shared<Assets>().Mount(AssetFolder() / "bundles" / "droviq");
  // Selects what is compared: rotation and offset as differences from the setup pose, scale as the
  // posed value itself.
  enum class Moves { Rotation, Offset, Scale };
  // Each curve lists "time: value ease", with two numbers where x and y differ. In "0: 0; 0.12: -6
  // InQuad" the value goes from 0 to -6 within 0.12 s, shaped by InQuad.
  const struct {
    std::string_view skeleton, animation, bone;
    Moves moves;
    std::string_view curve;
  } cases[] = {
      {"thumb_up", "praise", "arm", Moves::Scale, "0: 0; 0.22: 1 OutBack; 0.7: 1; 0.88: 0 InBack"},
      {"thumb_up", "praise", "hand", Moves::Rotation,
       "0: -35; 0.25: 14 OutQuad; 0.42: -6 InOutQuad; 0.58: 4 InOutQuad"},
      {"dq_chest_box", "jump", "rig", Moves::Scale,
       "0: 1 1; 0.1: 1.18 0.78 OutQuad; 0.26: 0.9 1.12 OutQuad; 0.42: 1 1 OutBack"},
      {"dq_chest_half_open", "stand", "rig", Moves::Offset, "0: 0 0; 1: 0 8 InOutSine; 2: 0 0 InOutSine"},
      {"dq_chest_full_open", "jump", "rig", Moves::Scale,
       "0: 1 1; 0.1: 1.18 0.78 OutQuad; 0.26: 0.9 1.12 OutQuad; 0.42: 1 1 OutBack"},
      {"dq_chest_full_open", "open", "lid", Moves::Rotation, "0: 0; 0.12: -6 InQuad; 0.4: 38 OutBack"},
      {"dq_chest_box", "open", "lock", Moves::Rotation, "0: 0; 0.12: -6 InQuad; 0.4: 38 OutBack"},
      {"dq_chest_half_open", "open", "light", Moves::Scale, "0: 0; 0.25: 0; 0.6: 1.15 OutBack; 1: 1"},
      {"dq_chest_dragon", "landing", "rig", Moves::Offset, "0: 0 0; 0.8: 0 10 InOutSine; 1.6: 0 0 InOutSine"},
      {"dq_chest_dragon", "open", "picture", Moves::Scale, "0: 1 1; 0.15: 1.12 0.9 OutQuad; 0.4: 1 1 OutBack"},
      {"dq_chest_dragon", "open", "light", Moves::Scale, "0: 0; 0.25: 0; 0.6: 1.2 OutBack; 1: 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.skeleton, c.animation, c.bone));
    SkeletonPlayer player;
    player.Load(fmt::format("data/skeletons/{}.json", c.skeleton));
    const Curve curve = *Curve::Parse(c.curve);
    const int bone = player.RequireBone(c.bone);
    const SkeletonData::Bone& setup = player.Data().bones[bone];
    // Runs 0.1 s past the last key, so holding the final value is compared too.
    for (float time = 0; time <= curve.Duration() + 0.1f; time += 0.01f) {
      // Starting over and stepping the whole time at once makes each sample independent of the
      // ones before it, with no rounding error piling up.
      player.SetAnimation(0, c.animation, false);
      player.Step(time);
      const SkeletonPose::Bone& posed = player.Pose().Bones()[bone];
      const Vec4 old = curve.Sample(time);
      // A curve with one number drives both axes alike: 0.5 stands for a scale of (0.5, 0.5).
      const Vec2 expected = curve.Dimensions() == 1 ? Vec2(old.x) : Vec2(old);
      switch (c.moves) {
        case Moves::Rotation: EXPECT_NEAR(posed.rotation - setup.rotation, old.x, 1e-3f) << time; break;
        case Moves::Offset: EXPECT_LT(glm::distance(posed.position - setup.position, expected), 1e-3f) << time; break;
        case Moves::Scale: EXPECT_LT(glm::distance(posed.scale, expected), 1e-4f) << time; break;
      }
    }
  }
}

}  // namespace
}  // namespace zembrel
