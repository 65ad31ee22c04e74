#include "engine/sprites/skeleton_graphic.h"
#include "engine/sprites/world_text.h"

#include "engine/canvas/text.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

class SpritesFromTheAssets : public test::EngineTest {};

TEST_F(SpritesFromTheAssets, ALineIsCentredOnItsObjectAndGrowsWithItsText) {
  const Ref<WorldText> sign =
      Build("<Object><WorldText text='12' fontSize='36' outline='3'/></Object>")->Get<WorldText>();
  Frames();
  std::vector<PassItem> items;
  Shared<WorldSprites>().Produce(nullptr, View(), items);
  ASSERT_EQ(items.size(), 1u);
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
    Shared<TextLanguage>().Set("EN", [shop](const std::string& key) { return key == "shop" ? shop : key; });
  };
  speak("Shop");
  const Ref<Object> signs = Build(R"(<Object>
    <Object name="Key"><WorldText text="@shop"/></Object>
    <Object name="Plain"><WorldText text="&lt;color=#ff0000&gt;12&lt;/color&gt;"/></Object>
    <Object name="Rich"><WorldText text="&lt;color=#ff0000&gt;12&lt;/color&gt;" richText="true"/></Object>
  </Object>)");
  const Ref<WorldText> key = signs->Find("Key")->Get<WorldText>();
  Frames();
  EXPECT_EQ(key->GetText(), "Shop");
  const size_t shop = key->GetMesh().size();
  // Inactive, it is told all the same, and shows the new text once it is drawn again.
  key->GetObject().SetActive(false);
  speak("Boutique");
  key->GetObject().SetActive(true);
  EXPECT_EQ(key->GetText(), "Boutique");
  EXPECT_GT(key->GetMesh().size(), shop);

  const Mesh& plain = signs->Find("Plain")->Get<WorldText>()->GetMesh();
  const Mesh& rich = signs->Find("Rich")->Get<WorldText>()->GetMesh();
  ASSERT_FALSE(rich.empty());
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
  const Vec2 before = walker->GetMesh()[0].corners[0].position;
  Wait(0.2);
  EXPECT_NE(walker->GetMesh()[0].corners[0].position, before) << "the legs swing";
  EXPECT_EQ(walker->Player().SkinName(), "green");
  EXPECT_EQ(walker->Player().HitAreas().size(), 1u);
}

}  // namespace
}  // namespace zembrel
