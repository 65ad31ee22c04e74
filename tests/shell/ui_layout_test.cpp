/*
 * Checks the helpers that place UI objects on the screen, and the gradient and hex colour
 * arithmetic. The layout tests build a small canvas from markup, call a helper and compare where
 * things land in screen pixels, with y growing upwards and the canvas centred at (540, 960). The
 * colour tests use plain values and need no engine fixture.
 */
#include "shell/ui_layout.h"

#include "engine/assets/assets.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/text.h"
#include "engine/core/finally.h"
#include "engine/render/viewport.h"
#include "shell/gradient_background.h"
#include "support/engine/engine_test.h"

namespace zembrel::shell {
namespace {

using UiLayout = test::EngineTest;

TEST_F(UiLayout, PutsTheChosenCornerOnTheScreenPoint) {
  const auto tip =
      Build(R"(<Canvas><Object name="Holder" pos="70 30"><Object name="Tip" size="200 100"/></Object></Canvas>)")
          ->Find("Holder/Tip");
  // Type 1 puts the top left corner on the point: a 200 by 100 tip at (300, 300) has its centre at
  // (400, 250). Type 0 picks the corner by screen half, so the tip extends right and up from (540,
  // 960) but left and down from (541, 961).
  const std::tuple<int, Vec2, Vec2> cases[] = {
      {1, {300, 300}, {400, 250}},  {8, {300, 300}, {300, 350}},  {6, {300, 300}, {200, 300}},
      {-1, {300, 300}, {300, 300}}, {0, {540, 960}, {640, 1010}}, {0, {541, 961}, {441, 911}},
  };
  for (const auto& [alignType, point, centre] : cases) {
    AlignUiToScreenPos(tip, point, alignType);
    EXPECT_LT(glm::distance(ScreenPosition(*tip), centre), 0.01) << alignType;
  }
}

TEST_F(UiLayout, TheScreensMiddleIsAWholePixelOnAnOddScreen) {
  // 1921 high: the middle is 960, so a point half a pixel above it is in the upper half already.
  const Finally reference([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  SetScreenShape(1080, 1921);
  Frames();
  const auto tip = Build(R"(<Canvas><Object name="Holder"><Object name="Tip" size="200 100"/></Object></Canvas>)")
                       ->Find("Holder/Tip");
  const std::pair<Vec2, Vec2> cases[] = {
      {{540, 960}, {100, 50}},
      {{540.4f, 960.4f}, {-100, -50}},
      {{539.6f, 959.6f}, {100, 50}},
  };
  for (const auto& [point, shift] : cases) {
    // Subtracting the centred result cancels the point and the holder's offset, which leaves half
    // the tip's size with the sign of the chosen side.
    const Vec3 centred = AlignUiToScreenPos(tip, point, kAlignCenter, Vec2(0), false);
    const Vec3 placed = AlignUiToScreenPos(tip, point, kAlignTowardsCenter, Vec2(0), false);
    EXPECT_NEAR(placed.x - centred.x, shift.x, 1e-3) << point.x << " " << point.y;
    EXPECT_NEAR(placed.y - centred.y, shift.y, 1e-3) << point.x << " " << point.y;
  }
}

TEST_F(UiLayout, LinesSpritesUpInTheirParent) {
  const auto parent = Build(R"(<Canvas><Object name="Area" size="200 100"/></Canvas>)")->Find("Area");
  const Sprite square = Sprite::FromBitmap("square", Bitmap(40, 40));
  // The row is 40 + 10 + 20 + 10 + 40 = 120 wide: the half scale shrinks the sprite but not its
  // gap, and the last gap does not count.
  const ShowingSpriteInfo infos[] = {{square, 1, 10}, {square, 0.5f, 10}, {square, 1, 10}};
  // The area spans x from 440 to 640, so the row starts at 440 on the left, 480 centred and 520 on
  // the right.
  for (const auto [layout, left] : {std::pair(1, 440), {0, 480}, {-1, 520}}) {
    const auto row = ShowUiSprites(parent, layout, -1, Vec2(0), 1, infos);
    EXPECT_LT(glm::distance(ScreenRect(*row->Child(0)).min, Vec2(left, 940)), 0.01);
    // The smaller sprite shares the bottom edge at 940; centred in the row it would start at 950.
    EXPECT_LT(glm::distance(ScreenRect(*row->Child(1)).min, Vec2(left + 50, 940)), 0.01);
  }
}

TEST_F(UiLayout, MakesAMissingChildOnceAndShowsItWithItsAncestors) {
  const auto canvas = Build(R"(<Canvas><Object name="Holder" pos="70 30" active="false"/>
    <Text name="Original" pos="-200 400"><Text name="Main"/></Text></Canvas>)");
  const auto holder = canvas->Find("Holder");
  const auto original = canvas->Find("Original");
  // Without an original to copy, a missing name throws instead of returning null.
  EXPECT_THROW(FindByNameUnder(holder, "Copy"), KeyNotFound);
  const auto copy = FindByNameUnder(holder, "Copy", original);
  EXPECT_EQ(FindByNameUnder(holder, "Copy", original), copy);

  ActiveSelfAndAllParent(copy);
  EXPECT_TRUE(holder->IsActive());
  AlignUiToUi(copy, original, kAlignCenter);
  EXPECT_LT(glm::distance(ScreenPosition(*copy), ScreenPosition(*original)), 0.01);
  // The colour must also reach the nested "Main" text, which came along with the copy.
  SetColorForRichText(copy->Get<Text>(), Color::Black());
  EXPECT_EQ(copy->Find("Main")->Get<Text>()->GetColor(), Color::Black());
}

TEST(Gradient, RunsAlongItsDirectionOrOutFromItsOrigin) {
  using enum GradientType;
  // Vertical runs from the top, 1 - 0.7 = 0.3, and diagonal averages 0.5 and 0.3. The point is 0.2
  // * 200 = 40 pixels from the centre: 40 / 50 by half the width, 40 / 100 by half the height.
  const std::pair<GradientType, float> cases[] = {{Horizontal, 0.5f},
                                                  {Vertical, 0.3f},
                                                  {Diagonal, 0.4f},
                                                  {RadialAspectFitWidth, 0.8f},
                                                  {RadialAspectFitHeight, 0.4f}};
  for (const auto& [type, share] : cases) {
    BcakGroundRenderSetting setting{.colors = {Color::Black(), Color{1, 1, 1}}, .gradientType = type};
    EXPECT_NEAR(setting.ColorAt({0.5f, 0.7f}, {100, 200}).r, share, 1e-4);
    setting.invertDirection = true;
    EXPECT_NEAR(setting.ColorAt({0.5f, 0.7f}, {100, 200}).r, 1 - share, 1e-4);
  }
}

TEST(Gradient, UsesOnlyItsFirstSixColours) {
  BcakGroundRenderSetting setting{.times = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1},
                                  .gradientType = GradientType::Horizontal};
  // White is the sixth colour, at 0.5, and black the seventh, at 1. White at x = 1 shows that the
  // seventh is ignored and the sixth holds to the end.
  setting.colors.assign(5, Color::Black());
  setting.colors.insert(setting.colors.end(), {Color::White(), Color::Black()});
  EXPECT_EQ(setting.ColorAt({1, 0}, {100, 100}), Color::White());
}

TEST(HexColor, NeedsSixDigits) {
  EXPECT_EQ(HexToRGBAColor("FF8000", 0), Color::FromBytes(255, 128, 0, 0));
  EXPECT_THROW(HexToRGBAColor("fff"), InvalidArgument);
  // Six characters are not enough: "r" is no hex digit.
  EXPECT_THROW(HexToRGBAColor("red123"), InvalidArgument);
}

}  // namespace
}  // namespace zembrel::shell
