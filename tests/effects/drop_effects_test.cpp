/*
 * Plays the score, combo, thumb and line-clearing effects on a screen and checks what they draw,
 * where, for how long, and that they clean up. An effect is mostly started as a task, its sprites
 * are read at once from the objects it put up, and the task is then awaited or left to run.
 * Children still under the pop-up or effect layer afterwards are leftovers. Several tests start
 * one effect while another is running, since those share objects such as the glow.
 */
#include "effects/clear_effects.h"
#include "effects/score/sprite_font.h"
#include "effects/score_effects.h"
#include "effects_fixture.h"
#include "engine/assets/assets.h"
#include "engine/assets/texture.h"
#include "engine/canvas/particle_system.h"
#include "engine/render/draw_list.h"
#include "engine/view/pass.h"
#include "puzzle/rules/block_type.h"

namespace zembrel::effects {
namespace {

constexpr Vec2 kMiddle = {540, 960};

class DropEffects : public EffectsOnScreen {
 protected:
  int PopUpCount() const { return popUps->GetObject().ChildCount(); }

  Ref<ScoreEffects> popUps = The<ScoreEffects>();
};

TEST_F(DropEffects, AScoreComesWithTheWordForItsLinesInThePiecesColour) {
  const struct {
    bool plus;
    int score;
    int lines;
    bool allClear;
    std::string color;
    std::string sprites;
  } cases[] = {
      {false, 10, 1, false, "red", "1_1 0_1"},         {false, 120, 4, false, "red", "1_1 2_1 0_1 Excellent__1"},
      {true, 40, 2, false, "blue", "+ 4_1 0_1 Good_"}, {true, 9876, 6, false, "orange", "+ 9_1 8_1 7_1 6_1 Amazing__6"},
      {false, 35, 3, true, "green", "3_1 5_1"},        {false, 20, 2, false, "a0b1c2", "2_1 0_1"},
  };
  // The digits show in each case, but the word needs more than one line, no all clear and a colour
  // it is drawn in: 35 points for 3 lines with an all clear bring digits alone, and so do 20
  // points for 2 lines in "a0b1c2".
  for (const auto& [plus, score, lines, allClear, color, sprites] : cases) {
    const Task<> shown = popUps->ShowScoreAndPerformance(kMiddle, plus, score, lines, allClear, color);
    // Read before the task is awaited, so the call itself must have put the sprites up.
    EXPECT_EQ(SpritesUnder("PopUps"), sprites);
    Await(shown);
    EXPECT_EQ(PopUpCount(), 0);
  }

  const Task<> banner = popUps->ShowAllClearScoreAndPerformance(300, "cyan");
  EXPECT_EQ(SpritesUnder("PopUps"), "Unbelievable__3 3_1 0_1 0_1");
  Await(banner);
  EXPECT_EQ(PopUpCount(), 0);

  for (std::string_view color : puzzle::kPlainColors) {
    for (const char* word : {"Good", "Great", "Excellent", "Amazing", "Unbelievable"}) {
      // A whole word is a single glyph, and each pair of word and plain colour needs its own.
      EXPECT_EQ(WordGlyphs(word, color).size(), 1u) << word << " in " << color;
    }
  }
}

TEST_F(DropEffects, AWordAtTheEdgeStaysOnTheScreenAndOutlivesAnEarlierPopUp) {
  const Task<> earlier = popUps->ShowScoreAndPerformance(kMiddle, false, 10, 1, false, "red");
  // Starts the second pop-up while the first still has its task to finish, so that the end of the
  // first could wrongly take the second with it.
  Wait(0.75);
  const Vec2 atEdge = GetShowPosForEliminationXY(*board, {.columns = {0, 1}});
  // Columns 0 and 1 have their middle at 0.5, three cells left of the board's 3.5. With cells of
  // 118, scaled by 0.8, x is 540 - 283.2 = 256.8.
  EXPECT_THAT(atEdge, IsAt({540 - 3 * 118 * 0.8f, 960}));
  popUps->ShowScoreAndPerformance(atEdge, false, 120, 4, false, "red").Forget();
  Await(earlier);

  EXPECT_GE(ScreenRect(screen->FindDeep("Word")->GetInChildren<Image>()->GetObject()).min.x, 0);
  // Held from before the wait, so the place where the points ended can be read once they switch
  // off; it must be the score's.
  const Ref<Object> points = screen->FindDeep("Points");
  RunUntil([&] { return !points->IsActive(); });
  EXPECT_THAT(ScreenPosition(*points), IsAt(ScreenPosition(*screen->Find("Score"))));
}

TEST_F(DropEffects, TheComboBadgeCountsFromTwoAndHoldsTheBonusBackForItsTime) {
  for (const auto& [combo, sprites] : {std::pair(1, "combo_word"), {12, "combo_burst 1 2 combo_word"}}) {
    const double start = Time::Seconds();
    const Task<> badge = popUps->ShowCombo(kMiddle, combo);
    EXPECT_EQ(SpritesUnder("PopUps"), sprites);
    Await(badge);
    // A combo of 1 shows no number but takes the same 0.8 s, and whoever awaits the task is held
    // back that long.
    EXPECT_NEAR(Time::Seconds() - start, 0.8, 0.02);
  }
}

TEST_F(DropEffects, TheGlowSurvivesAHideThatANewComboInterruptsButNotANewGame) {
  const Ref<Object> glow = screen->Find("Glow");
  Await(popUps->ShowScoreComboAnim());
  popUps->HideAnimScoreCombo().Forget();
  // The hide is cut off halfway by the new show. The 2 s that follow give a hide that was not
  // cancelled time to switch the glow off.
  Wait(0.5);
  popUps->ShowScoreComboAnim().Forget();
  Wait(2);
  ASSERT_TRUE(glow->IsActive());
  EXPECT_NEAR(glow->Child(0)->LocalScale().x, 0.9, 0.01);
  EXPECT_GE(glow->Child(0)->Get<Image>()->Alpha(), 0.5f);
  Await(popUps->HideAnimScoreCombo());
  EXPECT_FALSE(glow->IsActive());

  popUps->ShowScoreComboAnim().Forget();
  popUps->ShowCombo(kMiddle, 3).Forget();
  Wait(0.5);
  // The glow and the badge are both under way here; Reset must end them and leave no tween that
  // would touch them later.
  popUps->Reset();
  Frames(2);
  EXPECT_FALSE(glow->IsActive());
  EXPECT_EQ(PopUpCount(), 0);
  EXPECT_EQ(ActiveTweenCount(), 0);
}

TEST_F(DropEffects, ThumbsStandOutAgainstTheirPiece) {
  for (const auto& [color, clears, sprite] :
       {std::tuple("orange", false, "thumb_blue"), {"blue", false, "thumb_yellow"}, {"red", true, "thumb_white"}}) {
    popUps->ThumbUpAnimation({{0, 0}, {5, 2}}, color, clears);
    EXPECT_EQ(SpritesUnder("PopUps"), fmt::format("{0} {0}", sprite));
    EXPECT_THAT(ScreenPosition(*popUps->GetObject().Child(1)), IsAt(board->CellScreenPos({5, 2})));
    Wait(1);
    EXPECT_EQ(PopUpCount(), 0);
  }
  // Each call shows two thumbs, one per cell, but plays one sound: three calls, three sounds.
  EXPECT_EQ(TakeSounds(), std::vector<std::string>(3, "ThumbUp"));
}

TEST_F(DropEffects, EveryPageThatAClearsScoreFirstDrawsIsReadAheadOfIt) {
  const auto pagesDrawn = [] {
    std::set<const Texture*> pages;
    for (const DrawList::Run& run : BuildFrame().Runs()) pages.insert(run.texture);
    return pages;
  };
  // Taken before the first effect, so pages that the resting screen draws anyway are not asked of
  // the read-ahead.
  const std::set<const Texture*> atRest = pagesDrawn();
  const struct {
    int lines;
    std::string color;
    int combo;
    int score;
    bool allClear;
  } cases[] = {{1, "red", 0, 10, false},
               {4, "green", 4, 160, false},
               {6, "orange", 12, 9876, false},
               {2, "blue", 2, 35, true},
               {3, "purple", 0, 200, true}};
  for (const auto& [lines, color, combo, score, allClear] : cases) {
    SCOPED_TRACE(color);
    // Must come before the effects start. It is told just the lines and the colour, so what it
    // reads has to cover the combo and the all clear as well.
    popUps->ReadAheadFor(lines, color);
    std::vector<Task<>> shown = {popUps->ShowScoreAndPerformance(kMiddle, combo > 0, score, lines, allClear, color)};
    if (combo > 0) shown.push_back(popUps->ShowCombo(kMiddle, combo));
    if (combo > 0) shown.push_back(popUps->ShowScoreComboAnim());
    if (allClear) shown.push_back(popUps->ShowAllClearScoreAndPerformance(score, color));
    // Looks at each of 90 frames, because an effect may draw a page for the first time well after
    // it started.
    for (int frame = 0; frame < 90; ++frame) {
      for (const Texture* page : pagesDrawn()) {
        if (page && !atRest.contains(page)) EXPECT_TRUE(popUps->ReadingAhead().Holds(*page)) << page->File();
      }
      Frames();
    }
    // The tasks are not awaited, so this clears what still runs before the next colour begins.
    popUps->Reset();
  }
}

TEST_F(DropEffects, EveryThemeCoversItsLineInThePiecesColourAndGoes) {
  const Ref<ClearEffects> clears = The<ClearEffects>();
  const Object& layer = clears->GetObject();
  for (const auto& [theme, sounds] : {std::pair<std::string, std::vector<std::string>>("Default", {}),
                                      {"Bubble", {"MatchSFX_Bubble"}},
                                      {"Beverage", {"MatchSFX_Beverage"}}}) {
    SCOPED_TRACE(theme);
    // One index picks the colour, the line and the child: effects of earlier turns are still
    // there, so the newest is child idx. Even turns clear a column, odd ones a row.
    for (int idx = 0; idx < std::ssize(puzzle::kPlainColors); ++idx) {
      const std::string color(puzzle::kPlainColors[idx]);
      const bool isColumn = idx % 2 == 0;
      clears->ShowEliminateAnimFor(isColumn, idx, color, theme);
      const Object& effect = *layer.Child(idx);
      EXPECT_THAT(ScreenPosition(effect), IsAt(board->GetCenterPosForLine(isColumn, idx)));
      // A line is 8 cells of 118, thus 944 long.
      EXPECT_THAT(ScreenRect(effect).size, IsAt(isColumn ? Vec2(118, 944) : Vec2(944, 118), 1));
      for (const Ref<PieceColored>& part : effect.GetAllInChildren<PieceColored>()) {
        const Ref<ParticleSystem> particles = part->Get<ParticleSystem>();
        const Sprite sprite = particles ? particles->sprites.at(0) : part->Get<Image>()->GetSprite();
        // A part may take the piece's colour from a sprite named for it or from a tint; a white
        // tint on another sprite means it was left uncoloured.
        EXPECT_TRUE(sprite.Name().ends_with(color) || part->Get<Graphic>()->GetColor() != Color::White()) << color;
      }
    }
    // The lines of a theme start with no wait between them and share one sound, not one each;
    // Default is silent.
    EXPECT_EQ(TakeSounds(), sounds);
    Wait(2.1);
    EXPECT_EQ(layer.ChildCount(), 0);
  }
}

}  // namespace
}  // namespace zembrel::effects
