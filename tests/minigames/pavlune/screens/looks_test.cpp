/*
 * Checks the small calculations behind the screens: stars, streak badge, theme colours, time
 * taken, card positions and booster packs. The tests need no fixture and pass plain values, many
 * of them on or beside a boundary. AddedSeconds alone keeps state between calls: it is started
 * with the level's time, then shown the clock's readings in order, and its sum goes into
 * SecondsTaken.
 */
#include "minigames/pavlune/screens/looks.h"

#include <gmock/gmock.h>

#include <limits>

#include "minigames/pavlune/screens/booster_choice.h"
#include "minigames/pavlune/screens/goals_bar.h"
#include "minigames/pavlune/screens/results.h"
#include "shell/streak_look.h"

namespace zembrel::pavlune {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

TEST(CityLooks, StarsOfAWinAndOfALossCountDifferently) {
  // The win: 0.6 and 0.3 of the level's time. The loss: whole-number division, so 3 only with all the time left.
  const std::tuple<int, int, int, int> cases[] = {{72, 120, 3, 1},  {36, 120, 2, 1},  {35, 120, 1, 1},
                                                  {130, 120, 3, 3}, {120, 120, 3, 3}, {10, 120, 1, 1}};
  // Both limits of a win are inclusive: 72 of 120 is exactly 0.6 and earns 3, 36 is exactly 0.3
  // and earns 2, and 35 drops to 1. Having 130 of 120 left still gives 3.
  for (const auto& [remain, level, won, lost] : cases) {
    EXPECT_EQ(VictoryStars(remain, level), won) << remain << " of " << level;
    EXPECT_EQ(LoseRowStars(remain, level), lost) << remain << " of " << level;
  }
  // A level of no length must not end in a division by zero; it gets the lowest count, 1.
  EXPECT_EQ(LoseRowStars(10, 0), 1);
}

TEST(CityLooks, TheStreakBadgeStepsThroughTiersOfFive) {
  struct Case {
    int streak;
    int index;
    bool lit;
    float fill;
    int shown;
  };
  // Inside a tier the fill is the place in it over five, so 4 gives 0.8, but a full tier stops at
  // 0.95. A streak of 6 opens tier 2 at 0.2 again. Past 25 the index and fill stay put while the
  // count runs on, and a negative streak reads as zero.
  const Case cases[] = {{0, 0, false, 0, 0},      {1, 1, true, 0.2f, 1},    {4, 1, true, 0.8f, 4},
                        {5, 1, true, 0.95f, 5},   {6, 2, true, 0.2f, 6},    {25, 5, true, 0.95f, 25},
                        {26, 5, true, 0.95f, 26}, {40, 5, true, 0.95f, 40}, {-3, 0, false, 0, 0}};
  for (const Case& c : cases) {
    const shell::StreakLook look = shell::StreakLookFor(c.streak, 6);
    EXPECT_EQ(look.index, c.index) << c.streak;
    EXPECT_EQ(look.lit, c.lit) << c.streak;
    EXPECT_NEAR(look.fill, c.fill, 1e-5f) << c.streak;
    EXPECT_EQ(look.count, c.shown) << c.streak;
  }
}

TEST(CityLooks, EachDifficultyHasItsThemeAndAnUnknownOneNone) {
  struct Case {
    E_GamePlayDifficulty difficulty;
    const char* name;
    std::uint32_t description;
    std::uint32_t safeArea;
  };
  const Case cases[] = {{E_GamePlayDifficulty::Easy, "Blue", 0x1b3084, 0x0d3a98},
                        {E_GamePlayDifficulty::Normal, "Grey", 0x2c3252, 0x23273b},
                        {E_GamePlayDifficulty::Hard, "Red", 0x74122c, 0x881431},
                        {E_GamePlayDifficulty::ExtremeHard, "Purple", 0x36258c, 0x4f1786}};
  for (const Case& c : cases) {
    const PopupTheme theme = ThemeFor(c.difficulty);
    EXPECT_EQ(theme.name, c.name);
    EXPECT_EQ(theme.description, Color::FromRgb(c.description)) << c.name;
    EXPECT_EQ(theme.safeArea, Color::FromRgb(c.safeArea)) << c.name;
    EXPECT_EQ(TitleMaterial(theme.name), std::string("Nunito-Black SDF Underlay") + c.name);
  }
  const PopupTheme none = ThemeFor(static_cast<E_GamePlayDifficulty>(7));
  EXPECT_EQ(none.name, "");
  EXPECT_FALSE(none.description);
}

TEST(CityLooks, TheTimeTakenCountsTheSecondsThatExtraTimeGave) {
  AddedSeconds added;
  added.Start(120);
  // Only a rise counts: 118 to 178 adds 60, and the ordinary ticks down add nothing. The time
  // taken is then 120 + 60 - 176 = 4.
  for (const int remain : {119, 118, 178, 177, 176}) added.See(remain);
  EXPECT_EQ(added.seconds, 60);
  EXPECT_EQ(SecondsTaken(120, 176, added.seconds), 4);
  EXPECT_EQ(SecondsTaken(120, 48, 0), 72);

  // A level file's clock at the ends of the int range counts to the end of it, and no further.
  constexpr int kMost = std::numeric_limits<int>::max();
  constexpr int kLeast = std::numeric_limits<int>::min();
  // The first rise spans more than an int can hold and the second comes on top of a full sum, so
  // both the difference and the total have to be clamped.
  added.Start(kLeast);
  added.See(kMost);
  added.See(kLeast);
  added.See(kMost);
  EXPECT_EQ(added.seconds, kMost);
  EXPECT_EQ(SecondsTaken(kMost, 0, 60), kMost);
  EXPECT_EQ(SecondsTaken(kMost, kLeast, kMost), kMost);
  EXPECT_EQ(SecondsTaken(kLeast, kMost, 0), 0);
}

TEST(CityLooks, GoalCardsStandAStepApartThatGrowsWithTheirScale) {
  // The first card stays at 1.7 and only the step scales: 1.7 at scale 1, 3.4 at scale 2.
  EXPECT_THAT((std::vector<float>{WorldCardPlace(0, 1).x, WorldCardPlace(1, 1).x, WorldCardPlace(2, 1).x}),
              ElementsAre(FloatNear(1.7f, 1e-5f), FloatNear(3.4f, 1e-5f), FloatNear(5.1f, 1e-5f)));
  EXPECT_THAT((std::vector<float>{WorldCardPlace(0, 2).x, WorldCardPlace(1, 2).x, WorldCardPlace(2, 2).x}),
              ElementsAre(FloatNear(1.7f, 1e-5f), FloatNear(5.1f, 1e-5f), FloatNear(8.5f, 1e-5f)));
  EXPECT_FLOAT_EQ(PanelCardPlace(2, 140).x, 70 + 340);
  // A picture twice as tall and as wide as its box is shrunk to half.
  EXPECT_FLOAT_EQ(FitDivisor({-1, 0}, {1, 2}, {1, 1}), 2);
}

TEST(CityLooks, EveryBoosterIsSoldThreeForTwoHundredAndNinetyUnderOneTitle) {
  // The title is the magnet's even for a compass pack, so the icon and the type tell what is sold.
  const InGameItemInputParameter_Pavlune pack = BoosterPack("Qzv_Compass", InGameItemType_Pavlune::Compass);
  EXPECT_EQ(pack.ItemName, "notEnoughBoostersPopupMagnet");
  EXPECT_EQ(pack.IconName, "Qzv_Compass");
  EXPECT_EQ(pack.ItemCount, 3);
  EXPECT_EQ(pack.Cost, 290);
  EXPECT_EQ(pack.Type, InGameItemType_Pavlune::Compass);
}

}  // namespace
}  // namespace zembrel::pavlune
