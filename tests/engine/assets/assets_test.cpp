/*
 * Checks how sprites are found in an atlas and read from their page, how a mounted bundle covers
 * the game's files, and how bad files are reported. The tests write small files into temporary
 * folders and leave out, replace or damage them between reads, so that the result shows when a
 * file is opened and which one was used.
 */
#include "engine/assets/assets.h"

#include <gmock/gmock.h>

#include <fstream>

#include "engine/assets/texture.h"
#include "engine/core/errors.h"
#include "os/temp_folder.h"

namespace zembrel {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Writes no picture, only an atlas that declares page 0 as 8 by 4. The entries begin on the third
// line of the file, which the test of damaged atlases relies on for its line numbers.
void WriteAtlas(const os::TempFolder& folder, const std::string& sprites) {
  std::ofstream(folder.Path() / "sprites.json")
      << R"({"pages": [{"file": "page.png", "width": 8, "height": 4}],)" << "\n\"sprites\": {\n"
      << sprites << "}}";
}

TEST(Assets, ASpriteKnowsItsSizeWithoutItsPageAndReadsItsPixelsFromIt) {
  const os::TempFolder folder;
  WriteAtlas(folder, R"("gem": {"page": 0, "rect": [4, 1, 4, 2], "ppu": 2, "border": [1, 2, 3, 4]})");
  const Sprite gem = Assets(folder.Path()).GetSprite("gem");
  // The rectangle is 4 by 2 pixels at 2 pixels per unit, which makes 2 by 1 units.
  EXPECT_EQ(gem.Size(), Vec2(2, 1));
  EXPECT_EQ(gem.Border(), (SliceBorder{.left = 1, .top = 2, .right = 3, .bottom = 4}));
  EXPECT_THAT([&] { gem.ReadPixels(); }, ThrowsMessage<Error>(HasSubstr("page.png")));

  Bitmap page(8, 4);
  // The sprite covers rows 1 and 2 of the page, and this pixel of row 2 is read back as its (0,
  // 0), so sprite rows count from the other end. The page holds colour multiplied by alpha: red 51
  // at alpha 51 comes back as 255.
  page.At(4, 2) = {51, 0, 0, 51};
  SavePng(page, folder.Path() / "page.png");
  EXPECT_EQ(gem.ReadPixels().GetPixel(0, 0), (Rgba8{255, 0, 0, 51}));

  SavePng(Bitmap(2, 2), folder.Path() / "page.png");
  EXPECT_THAT([&] { gem.ReadPixels(); }, ThrowsMessage<Error>(HasSubstr("is 2x2")));
}

TEST(Assets, APictureReadAheadIsWhatItsNextReadsTakeWhileTheHandleLives) {
  const os::TempFolder folder;
  WriteAtlas(folder, R"("gem": {"page": 0, "rect": [0, 0, 8, 4]})");
  const Sprite gem = Assets(folder.Path()).GetSprite("gem");
  const Texture& page = *gem.GetTexture();
  const auto pageOf = [&](Rgba8 corner) {
    Bitmap pixels(8, 4);
    pixels.At(0, 0) = corner;
    SavePng(pixels, folder.Path() / "page.png");
  };

  std::shared_ptr<const void> ahead = page.ReadAhead();
  // Reading ahead does not throw for a missing file itself; the error waits for the reads that
  // take its result.
  EXPECT_THAT([&] { page.ReadPixels(); }, ThrowsMessage<Error>(HasSubstr("page.png")));
  EXPECT_THAT([&] { page.SharedPixels(); }, ThrowsMessage<Error>(HasSubstr("page.png")));

  pageOf({9, 0, 0, 255});
  // The failed read must be let go first, because a new call would share it for as long as its
  // handle lives.
  ahead.reset();
  ahead = page.ReadAhead();
  EXPECT_EQ(page.ReadPixels().At(0, 0), (Rgba8{9, 0, 0, 255}));
  pageOf({7, 0, 0, 255});
  EXPECT_EQ(page.ReadPixels().At(0, 0), (Rgba8{9, 0, 0, 255})) << "the file is read once";
  EXPECT_EQ(page.ReadAhead(), ahead) << "a read under way is shared";
  const std::shared_ptr<const Bitmap> shared = page.SharedPixels();
  EXPECT_EQ(page.SharedPixels(), shared) << "what was read is not copied";

  ahead.reset();
  // With the handle gone the file is opened again, even though the older pixels are still held by
  // the variable above.
  EXPECT_EQ(page.ReadPixels().At(0, 0), (Rgba8{7, 0, 0, 255}));
  EXPECT_EQ(page.SharedPixels()->At(0, 0), (Rgba8{7, 0, 0, 255}));
  EXPECT_EQ(shared->At(0, 0), (Rgba8{9, 0, 0, 255})) << "what was shared lives while it is used";
  EXPECT_EQ(Texture(TextureKind::DistanceField, 2, 2).ReadAhead(), nullptr);
}

TEST(Assets, ABundleCoversTheGamesOwnAssetsWhileItIsMounted) {
  const os::TempFolder game;
  const os::TempFolder bundle;
  WriteAtlas(game, R"("a": {"page": 0, "rect": [0, 0, 1, 1]}, "b": {"page": 0, "rect": [0, 0, 1, 1]})");
  WriteAtlas(bundle, R"("a": {"page": 0, "rect": [0, 0, 3, 3]})");
  std::ofstream(game.Path() / "note.txt") << "game";
  std::ofstream(bundle.Path() / "note.txt") << "bundle";

  Assets assets(game.Path());
  assets.Mount(bundle.Path());
  const Sprite kept = assets.GetSprite("a");
  EXPECT_EQ(assets.ReadText("note.txt"), "bundle");
  EXPECT_THAT(assets.SpriteNames(), testing::ElementsAre("a", "b"));

  assets.Unmount(bundle.Path());
  EXPECT_EQ(assets.ReadText("note.txt"), "game");
  EXPECT_EQ(assets.GetSprite("a").Size(), Vec2(1));
  // A sprite taken from the bundle keeps the bundle's size after the unmount, while a new lookup
  // of the same name gives the game's.
  EXPECT_EQ(kept.Size(), Vec2(3));
  EXPECT_FALSE(assets.FindSprite("c"));
  // The file exists, so the error comes from the name: neither an absolute path nor one that
  // climbs out of the folder is found.
  EXPECT_THROW(assets.ReadText((bundle.Path() / "note.txt").string()), KeyNotFound);
  EXPECT_THROW(assets.ReadText("../" + bundle.Path().filename().string() + "/note.txt"), KeyNotFound);
}

// A picture of a downloaded bundle may claim any size in its first bytes: past the largest page it is refused before
// its pixels take memory.
TEST(Assets, APictureLargerThanAnyPageIsRefusedBeforeItsPixelsAreRead) {
  const os::TempFolder folder;
  const auto file = folder.Path() / "picture.png";
  SavePng(Bitmap(8192, 1), file);
  EXPECT_EQ(LoadPng(file).width, 8192);
  // One pixel past 8192 is refused on either side, so width and height are each checked.
  for (const auto& [width, height] : {std::pair(8193, 1), std::pair(1, 8193)}) {
    SavePng(Bitmap(width, height), file);
    EXPECT_THAT([&] { LoadPng(file); }, ThrowsMessage<Error>(HasSubstr("picture.png: it is " + std::to_string(width) +
                                                                       "x" + std::to_string(height))));
  }
}

TEST(Assets, ADamagedAtlasIsAnErrorThatNamesFileAndLine) {
  const os::TempFolder folder;
  // Each entry breaks one rule. The rectangle [6, 0, 3, 1], for example, ends at 9 on a page 8
  // wide, and page 1 is not in the list.
  for (const char* entry :
       {R"("x": {"page": 0, "rect": [0, 0,, 1]})", R"("x": {"page": 1, "rect": [0, 0, 1, 1]})",
        R"("x": {"page": 0, "rect": [6, 0, 3, 1]})", R"("x": {"page": 0})",
        R"("x": {"page": 0, "rect": [0, 0, 1, 1], "ppu": 0})", R"("x": {"page": 0, "rect": [0, 0, 1e30, 1]})",
        R"("x": {"page": 0, "rect": [0, 0, 1, 1], "ppu": 1e300})"}) {
    WriteAtlas(folder, entry);
    EXPECT_THAT([&] { Assets{folder.Path()}; }, ThrowsMessage<DataError>(HasSubstr("sprites.json:3: "))) << entry;
  }
  const std::pair<std::string, std::string> unplaced[] = {
      {R"("x": )" + std::string(100, '[') + std::string(100, ']'), "nests deeper than 64 levels"},
      {R"("x": {"page": 0, "rect": [0, 0, 1e400, 1]})", "number overflow parsing '1e400'"},
  };
  for (const auto& [entry, problem] : unplaced) {
    WriteAtlas(folder, entry);
    EXPECT_THAT([&] { Assets{folder.Path()}; },
                ThrowsMessage<DataError>(AllOf(HasSubstr("sprites.json:1: "), HasSubstr(problem))));
  }
}

}  // namespace
}  // namespace zembrel
