/*
 * Plays drops on prepared boards and checks what the player sees and hears: score pop-ups, combo
 * badges, clear effects and sounds. The fixture finds pop-ups by name under the score layer and
 * reads their pictures, while the game's data gives the score behind them. Sounds gather until
 * taken, so a test empties them before the drop it wants to hear. Timing matters too, as a bonus
 * appears some time after its drop.
 */
#include <gmock/gmock.h>

#include "effects/clear_effects.h"
#include "effects/score_effects.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "progress_fixture.h"
#include "social/backend/commit.h"
#include "social/backend/user.h"

namespace zembrel::puzzle {
namespace {

using test::BoardOf;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// Allows a tenth of a unit of distance, since screen positions are computed in floating point. The
// position is captured by value, so the matcher may outlive the argument.
auto IsAt(Vec2 screenPos) {
  return testing::Truly([=](Vec2 point) { return glm::distance(point, screenPos) < 0.1f; });
}

class DropFeedbackTest : public test::ProgressTest {
 protected:
  const Object& Layer() const { return The<effects::ScoreEffects>()->GetObject(); }

  // The copies of that pop-up on the screen.
  std::vector<Ref<Object>> Shown(std::string_view name) const {
    // Looks only at direct children of the layer, so a pop-up counts while it hangs there and its
    // name matches exactly.
    std::vector<Ref<Object>> shown;
    for (int i = 0; i < Layer().ChildCount(); ++i) {
      if (Layer().Child(i)->Name() == name) shown.push_back(Layer().Child(i));
    }
    return shown;
  }

  // The pictures of a pop-up's score, in order.
  static std::vector<std::string> ScoreGlyphs(const Object& popUp) {
    std::vector<std::string> names;
    for (const Ref<Image>& glyph : popUp.Find("Points")->GetAllInChildren<Image>()) {
      names.push_back(std::string(glyph->GetSprite().Name()));
    }
    return names;
  }

  void ChooseTheme(const std::string& theme) {
    // Waits for the stored value, so a drop made afterwards already finds the theme.
    Await(social::SetValueAsync(social::User::GetReference("usedMatchVFX"), theme));
  }

  Vec2 BoardCentre() const { return The<effects::BoardView>()->GetMainMatrixScreenPos(effects::kBoardCenter); }
  // Reads the number on the panel, which can lag behind normalScore in the game's data.
  int ShownScore() const { return std::stoi(TextOf("GameplayPanel/Score")); }
};

// The first clear of a streak scores its line where it was; the next is a combo, whose bonus waits for its badge and
// then pops up in the middle of the board with a plus sign.
TEST_F(DropFeedbackTest, AStreaksFirstClearPopsAtItsLineAndTheNextAnnouncesTheCombo) {
  // The last string is row 0, so the singles at x 0 complete rows 0 and 1 in turn. The lone block
  // in row 2 stays, which keeps either clear from being an all-clear.
  Continue(ClassicGame(BoardOf({"#.......", ".#######", ".#######"}), {kSingle, kSingle, kDomino}));
  const effects::BoardView& board = *The<effects::BoardView>();
  TakeSounds();

  Drive("drop 0 0 0");
  ASSERT_EQ(Playing().gameData.combo, 0);
  const std::vector<Ref<Object>> lineScore = Shown("FloatingScore");
  ASSERT_EQ(lineScore.size(), 1u);
  EXPECT_THAT(ScreenPosition(*lineScore[0]), IsAt(effects::GetShowPosForEliminationXY(board, {.rows = {0}})));
  EXPECT_THAT(ScoreGlyphs(*lineScore[0]), ElementsAre("1_1", "0_1"));
  EXPECT_THAT(Shown("ComboPopUp"), IsEmpty());
  EXPECT_FALSE(IsVisible("GameplayPanel/ScoreGlow"));
  EXPECT_THAT(TakeSounds(), ElementsAre("BeginDrag", "Combo0")) << "no praise for a single line";

  UntilReady();
  // The first line's score has to be gone by the next drop, or the search for the bonus below
  // would find it and stop at once.
  Wait(1.5);
  Drive("drop 1 0 1");
  const double dropped = Time::Seconds();
  ASSERT_EQ(Playing().gameData.combo, 1);
  const std::vector<Ref<Object>> badge = Shown("ComboPopUp");
  ASSERT_EQ(badge.size(), 1u);
  EXPECT_THAT(ScreenPosition(*badge[0]), IsAt(BoardCentre()));
  EXPECT_FALSE(badge[0]->Find("Parent-Count")->IsActive()) << "the word alone at a combo of 1";
  EXPECT_TRUE(IsVisible("GameplayPanel/ScoreGlow"));
  EXPECT_THAT(TakeSounds(), Contains("Combo1"));

  // Taken after the drop, so the points of the line are already in it and the 20 added later is
  // the combo bonus alone.
  const int beforeBonus = Playing().gameData.normalScore;
  RunUntil([&] { return !Shown("FloatingScore").empty(); }, 1);
  EXPECT_NEAR(Time::Seconds() - dropped, 0.8, 0.02) << "the bonus comes as the badge goes";
  const Ref<Object> bonus = Shown("FloatingScore").at(0);
  EXPECT_THAT(ScreenPosition(*bonus), IsAt(BoardCentre()));
  EXPECT_THAT(ScoreGlyphs(*bonus), ElementsAre("+", "2_1", "0_1"));
  EXPECT_EQ(Playing().gameData.normalScore, beforeBonus + 20);
  // Gives the number on the panel time to reach the new total.
  Wait(1);
  EXPECT_EQ(ShownScore(), beforeBonus + 20);
}

// One mode and remote setting with the expected outcome: look is the end of the effect's name, and
// comboHeard tells whether Combo0 still sounds.
struct ThemeCase {
  bool daily;
  int customizeVFX;
  std::string look;
  bool comboHeard;
};

void PrintTo(const ThemeCase& c, std::ostream* os) {
  *os << c.look << (c.comboHeard ? " with" : " without") << " Combo0";
}

class ClearThemeTest : public DropFeedbackTest, public testing::WithParamInterface<ThemeCase> {};

// The chosen theme clears the lines of classic games unless remote configuration turns themes off; daily levels clear
// in the default theme. The theme's own sound stands in for the combo's count only while the player may choose it.
TEST_P(ClearThemeTest, AChosenThemeClearsClassicGamesWhileRemoteConfigurationAllowsIt) {
  const ThemeCase& c = GetParam();
  if (c.daily) {
    PlayDailyLevel(true);
  } else {
    // Two rows lack only x 0, so one single clears one row and the other remains: one line effect
    // and no all-clear.
    Continue(ClassicGame(BoardOf({".#######", ".#######"}), {kSingle, kSingle}));
  }
  Dao().customizeVFX = c.customizeVFX;
  // The player's choice is Bubble in every case, so a Default look means that the choice was
  // overruled.
  ChooseTheme("Bubble");
  UntilReady();
  TakeSounds();
  Drive("drop 0 0 0");
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(std::ranges::count(sounds, "MatchSFX_Bubble"), c.look == "Bubble" ? 1 : 0);
  EXPECT_EQ(std::ranges::count(sounds, "Combo0"), c.comboHeard ? 1 : 0);
  const Object& clears = The<effects::ClearEffects>()->GetObject();
  // Stops here on any other count, because Child(0) below needs an effect to look at.
  ASSERT_EQ(clears.ChildCount(), 1);
  EXPECT_EQ(clears.Child(0)->Name(), "EliminateRow_" + c.look);
}

// In classic games 0 gives the default look, 1 the theme with its own sound alone, and 2 the theme
// with both sounds. Daily levels give the same result for 0 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, ClearThemeTest,
                         testing::Values(ThemeCase{false, 1, "Bubble", false}, ThemeCase{false, 0, "Default", true},
                                         ThemeCase{false, 2, "Bubble", true}, ThemeCase{true, 1, "Default", true},
                                         ThemeCase{true, 0, "Default", true}),
                         [](const testing::TestParamInfo<ThemeCase>& info) {
                           // Mode and setting together make each name unique, such as Classic2 or
                           // Daily0, which the test framework requires.
                           return (info.param.daily ? "Daily" : "Classic") + std::to_string(info.param.customizeVFX);
                         });

}  // namespace
}  // namespace zembrel::puzzle
