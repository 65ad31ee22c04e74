/*
 * Checks that pages read ahead keep their pixels while they are held, and that the sprites under
 * an object tree can be gathered for such a hold. The first fixture writes a small atlas into a
 * temporary folder and repaints its files during the test, so the red value that comes back tells
 * whether a page was read before or after the repaint. The second test builds a tree from XML and
 * compares the sprites found in it.
 */
#include "engine/canvas/pages_ahead.h"

#include <fstream>

#include "engine/assets/assets.h"
#include "engine/assets/texture.h"
#include "engine/canvas/graphic.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

// Two pages of one pixel: "a" holds the sprites a1 and a2, "b" holds b1.
class PagesAheadTest : public testing::Test {
 protected:
  // Both files, in a red of that value.
  void Paint(uint8_t red) const {
    Bitmap pixel(1, 1);
    pixel.At(0, 0) = {red, 0, 0, 255};
    for (const char* file : {"a.png", "b.png"}) SavePng(pixel, folder.Path() / file);
  }
  uint8_t RedRead(const std::string& sprite) const { return atlas.GetSprite(sprite).ReadPixels().At(0, 0).r; }

  // Must be declared before atlas, whose initializer already writes the description and both
  // pictures into this folder.
  os::TempFolder folder;
  Assets atlas{[&] {
    std::ofstream(folder.Path() / "sprites.json") << R"({"pages": [{"file": "a.png", "width": 1, "height": 1},
      {"file": "b.png", "width": 1, "height": 1}], "sprites": {"a1": {"page": 0, "rect": [0, 0, 1, 1]},
      "a2": {"page": 0, "rect": [0, 0, 1, 1]}, "b1": {"page": 1, "rect": [0, 0, 1, 1]}}})";
    Paint(1);
    return folder.Path();
  }()};
};

TEST_F(PagesAheadTest, AHeldPageIsReadOnceUntilOtherPagesTakeItsPlace) {
  const Texture& a = *atlas.GetSprite("a1").GetTexture();
  const Texture& b = *atlas.GetSprite("b1").GetTexture();
  PagesAhead ahead;
  // Page "a" is named twice here and the last sprite is a default one, so Hold has to cope with
  // both.
  ahead.Hold(std::vector{atlas.GetSprite("a1"), atlas.GetSprite("a2"), atlas.GetSprite("b1"), Sprite()});
  EXPECT_TRUE(ahead.Holds(a) && ahead.Holds(b));
  RedRead("a1");
  RedRead("b1");
  // From here on a red of 1 can only be a page kept from before, and a 2 only a new read of the
  // file.
  Paint(2);
  EXPECT_EQ(RedRead("a2"), 1) << "what was read ahead is read again";
  EXPECT_EQ(RedRead("b1"), 1);

  // A new Hold replaces the earlier set: "a" drops out, while "b", in both sets, keeps its pixels.
  ahead.Hold(std::vector{atlas.GetSprite("b1")});
  EXPECT_FALSE(ahead.Holds(a));
  EXPECT_EQ(RedRead("a1"), 2) << "a page no longer held is read from its file";
  EXPECT_EQ(RedRead("b1"), 1) << "a page held before and now goes on with its read";

  ahead.LetGo();
  EXPECT_FALSE(ahead.Holds(b));
  EXPECT_EQ(RedRead("b1"), 2);
}

using PagesUnderTest = test::EngineTest;

TEST_F(PagesUnderTest, TheSpritesUnderAnObjectAreThoseOfItsImagesAndParticlesInactiveOnesToo) {
  const Ref<Object> root = Build(R"(<Object><Image name="Red" sprite="red"/><Image name="None"/>
    <Text name="Label" text="x"/>
    <Object name="Hidden" active="false"><ParticleSystem name="Sparks" sprites="blue green"/>
      <Image name="Yellow" sprite="yellow"/></Object>
  </Object>)");
  std::vector<std::string> names;
  // The image without a sprite and the label add nothing to the names, and the order is left open.
  for (const Sprite& sprite : SpritesUnder(*root)) names.push_back(sprite.Name());
  EXPECT_THAT(names, UnorderedElementsAre("red", "blue", "green", "yellow"));
  EXPECT_THAT(SpritesOf(*root->Find("Red")->Get<Graphic>()), ElementsAre(GetSprite("red")));
  EXPECT_TRUE(SpritesOf(*root->Find("None")->Get<Graphic>()).empty());
  EXPECT_TRUE(SpritesOf(*root->Find("Label")->Get<Graphic>()).empty()) << "a label's pages are made, not read";
}

}  // namespace
}  // namespace zembrel
