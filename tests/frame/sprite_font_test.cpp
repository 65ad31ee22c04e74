/*
 * Covers what the frame draws with sprites over its UI: rows of glyphs, the black cover that fades
 * in and out, a bar that fills, and the lookup of glyphs by font and language. The fixture touches
 * UiFrame first, because the tests hang their objects under its UIParent or hide its canvas.
 */
#include "frame/sprite_font.h"

#include <functional>

#include "engine/assets/assets.h"
#include "engine/canvas/image.h"
#include "frame/activing.h"
#include "frame/i18n.h"
#include "frame/ui_frame.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

class FrameCover : public test::EngineTest {
 protected:
  FrameCover() { UiFrame::Its(); }
};

TEST_F(FrameCover, ARowOfGlyphsIsCentredOnItsParent) {
  const Ref<Object> parent = Object::Create("Score", UiFrame::Its().UIParent);
  parent->SetSizeDelta({300, 100});
  const Sprite sprite = GetSprite("star");
  std::vector<ShowingSpriteInfo> glyphs;
  // The second value is a size factor, so dividing by the sprite's own width makes the glyphs
  // exactly 40, 40 and 60 wide, whatever the image measures.
  for (const float width : {40.0f, 40.0f, 60.0f}) glyphs.push_back({sprite, width / sprite.Size().x, 5});
  const Ref<Object> row = ShowUiSprites(*parent, 0, 0, {0, 0}, 1, glyphs);
  ASSERT_EQ(row->ChildCount(), 3);
  // Glyphs are placed by their left ends: 40 + 5 = 45, then 45 + 40 + 5 = 90.
  EXPECT_NEAR(row->Child(1)->LocalPosition().x, 45, 1e-3);
  EXPECT_NEAR(row->Child(2)->LocalPosition().x, 90, 1e-3);
  // The whole row is 40 + 5 + 40 + 5 + 60 = 150 wide, with no gap after the last glyph. Passing 1
  // instead of 0 moves it left by half of that, 75.
  EXPECT_NEAR(row->LocalPosition().x - ShowUiSprites(*parent, 1, 0, {0, 0}, 1, glyphs)->LocalPosition().x, 75, 1e-3);
}

TEST_F(FrameCover, ANewFadeTakesOverFromWhereTheLastOneStood) {
  BlackCover& cover = BlackCover::Its();
  cover.ToBlack(0.5f);
  Wait(0.2);
  const float halfWay = cover.img->GetColor().a;
  EXPECT_GT(halfWay, 0.2f);
  EXPECT_LT(halfWay, 0.8f);
  cover.BlackToClear(0.3f);
  Frames();
  EXPECT_TRUE(cover.img->GetObject().IsActive());
  // This wait also passes the 0.5 s at which the first fade would have ended, so a fade to black
  // still running would show up here as a dark cover.
  Wait(0.45);
  EXPECT_NEAR(cover.img->GetColor().a, 0, 1e-4);
  EXPECT_FALSE(cover.img->GetObject().IsActive());

  // A duration of zero must still reach full black and show the image again, which the last fade
  // had switched off.
  cover.ToBlack(0);
  Wait(0.1);
  EXPECT_EQ(cover.img->GetColor(), Color::Black());
  EXPECT_TRUE(cover.img->GetObject().IsActive());
}

// A fade whose steps stop early, its canvas hidden meanwhile, still ends on its colour: a cover left half black would
// stand over the screens, and take their taps, once the canvas shows again.
TEST_F(FrameCover, AFadeInterruptedByAHiddenCanvasStillEndsOnItsColour) {
  BlackCover& cover = BlackCover::Its();
  const Ref<Object> canvas = UiFrame::Its().canvas;
  struct Case {
    const char* name;
    std::function<void()> start;
    Color end;
    bool shown;
  };
  for (const Case& c : {Case{"to clear", [&] { cover.BlackToClear(0.3f); }, Color::Clear(), false},
                        Case{"to black", [&] { cover.ToBlack(0.3f); }, Color::Black(), true}}) {
    c.start();
    Wait(0.1);
    canvas->SetActive(false);
    // The fade has 0.2 s left when the canvas is hidden, so its end falls within this wait.
    Wait(0.4);
    canvas->SetActive(true);
    Frames();
    EXPECT_EQ(cover.img->GetColor(), c.end) << c.name;
    EXPECT_EQ(cover.img->GetObject().IsActive(), c.shown) << c.name;
  }
}

TEST_F(FrameCover, ABarFillsFromItsLeftEnd) {
  const Ref<Object> bar = Object::Create("Bar", UiFrame::Its().UIParent);
  bar->SetSizeDelta({200, 20});
  const Ref<ImgFill> fill = bar->Add<ImgFill>();
  fill->SetFillAmount(0.5f);
  // The bar's full width is the 200 it had when ImgFill was added. Half of it is 100, and the
  // centre moves to -50 so that the left end stays at -100.
  EXPECT_EQ(bar->SizeDelta().x, 100);
  EXPECT_EQ(bar->LocalPosition().x, -50);
  EXPECT_EQ(fill->GetRightPointLocalPos(), Vec2(0, 0));
  fill->SetFillAmount(0);
  EXPECT_EQ(bar->SizeDelta().x, 0);
  EXPECT_EQ(bar->LocalPosition().x, -100);
}

}  // namespace
}  // namespace zembrel::frame

namespace zembrel::frame {
namespace {

TEST_F(FrameCover, AGlyphOfTheCurrentLanguageComesFirst) {
  SpriteFont& font = SpriteFont::Its();
  // The size factors 1, 2 and 3 serve as marks that tell which registration a lookup returned.
  font.RegFontSprite("", "7", {GetSprite("star"), 1, 0});
  font.RegFontSprite("", "7", {GetSprite("star"), 2, 0}, I18N::CurrLang());
  font.RegFontSprite("", "8", {GetSprite("star"), 3, 0}, "Klingon");
  EXPECT_EQ(font.GetFontSprite("", "7")->sizeFactor, 2);
  EXPECT_EQ(font.GetFontSprite("Default", "7")->sizeFactor, 2);
  // A glyph registered only for another language is not used as a stand-by, and one missing glyph
  // is enough to make the whole text "78" throw.
  EXPECT_EQ(font.GetFontSprite("", "8"), nullptr);
  EXPECT_EQ(font.GetFontSprite("Score", "7"), nullptr);
  EXPECT_THROW(font.ShowSpriteFonts(*UiFrame::Its().UIParent, 0, {0, 0}, 1, "", "78"), InvalidArgument);

  // A sentence is read a character at a time, whatever the number of bytes its characters take.
  for (const char* glyph : {"x", "\u00d7", "\u0663", "\u4e07"})
    font.RegFontSprite("Sums", glyph, {GetSprite("star"), 1, 0});
  // In UTF-8 these characters take 1, 2, 2 and 3 bytes; the 8 bytes must give 4 children.
  EXPECT_EQ(font.ShowSpriteFonts(*UiFrame::Its().UIParent, 0, {0, 0}, 1, "Sums", "x\u00d7\u0663\u4e07")->ChildCount(),
            4);
}

}  // namespace
}  // namespace zembrel::frame
