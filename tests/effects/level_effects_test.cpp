#include "effects/level_effects.h"

#include "effects_fixture.h"
#include "engine/canvas/particle_system.h"
#include "engine/render/viewport.h"

namespace zembrel::effects {
namespace {

class Level : public EffectsOnScreen {
 protected:
  explicit Level(std::string_view language = {}) : EffectsOnScreen(language) {
    gems.targetGemTypes = {"gem_red", "gem_blue", "gem_green"};
    gems.targetGemLeft = {5, 0, 12};
    counters->Show(gems);
    Frames();
  }

  Vec2 IconOf(int target) const { return ScreenPosition(counters->All()[target]->Icon()->GetObject()); }

  void ExpectNothingLeft() {
    Wait(1);
    EXPECT_EQ(stage->ChildCount(), 0);
    EXPECT_EQ(flights->ChildCount(), 0);
  }

  puzzle::GemModeData gems;
  Ref<LevelEffects> level = The<LevelEffects>();
  Ref<GemCounters> counters = The<GemCounters>();
  Ref<Object> stage = screen->FindDeep("Stage");
  Ref<Object> flights = screen->FindDeep("Flights");
};

TEST_F(Level, GemsSetOffInTurnSwingOutwardAndLandOnTheirCounters) {
  const Vec2 left = board->CellScreenPos({1, 2});
  const Vec2 right = board->CellScreenPos({6, 2});
  const Task<> first = level->FlyGemToCounter(left, 0);
  const Task<> second = level->FlyGemToCounter(right, 1);
  const Ref<Object> red = flights->Find("anim-gem_red");
  const Ref<Object> blue = flights->Find("anim-gem_blue");

  Frames(2);
  EXPECT_GT(red->LocalScale().x, 1);
  EXPECT_EQ(blue->LocalScale().x, 1) << "waits for its turn";

  RunUntil([&] { return ScreenPosition(*blue).y < right.y - 150; });
  EXPECT_LT(ScreenPosition(*red).x, left.x);
  EXPECT_LT(red->LocalRotation().z, -90);
  EXPECT_GT(ScreenPosition(*blue).x, right.x);
  EXPECT_EQ(blue->LocalRotation().z, 0);

  Await(first);
  const Ref<ParticleSystem> flash = flights->Find("TargetGemFlash")->Get<ParticleSystem>();
  EXPECT_THAT(ScreenPosition(flash->GetObject()), IsAt(IconOf(0)));
  EXPECT_EQ(flash->startColor.ToHex(), "#ff9b96");
  Await(second);
  EXPECT_THAT(TakeSounds(), testing::IsSupersetOf({"DiamondFly", "GetDiamond"}));
  ExpectNothingLeft();
  EXPECT_EQ(counters->All()[0]->Icon()->GetObject().LocalScale(), Vec3(1));
}

TEST_F(Level, AGemDoesNotStayOnTheBoardWhenANewGameReplacesItsCounter) {
  level->FlyGemToCounter(board->CellScreenPos({1, 2}), 0).Forget();
  Wait(0.2);
  counters->Show(gems);
  Wait(1);
  ExpectNothingLeft();
}

// A new game takes every gem off at once; those still waiting their turn then never set off, and none of them lands.
TEST_F(Level, AResetTakesTheGemsOffAndNoneOfThemSetsOffOrLandsLater) {
  std::vector<Task<>> flying;
  for (int x = 0; x < 3; ++x) flying.push_back(level->FlyGemToCounter(board->CellScreenPos({x, 2}), x));
  Frames(2);
  ASSERT_THAT(TakeSounds(), testing::Contains("DiamondFly")) << "the first has set off";

  level->Reset();
  counters->Show(gems);
  EXPECT_EQ(flights->ChildCount(), 0);
  Wait(2);
  EXPECT_THAT(TakeSounds(), testing::IsEmpty());
  for (const Task<>& gem : flying) EXPECT_TRUE(IsError<ObjectDestroyed>(gem.Failure())) << "it did not arrive";
  ExpectNothingLeft();
}

TEST_F(Level, TheIntrosHandTheirTargetsOver) {
  const Task<> gemIntro = level->StartGemAnim(gems);
  Wait(0.4);
  EXPECT_EQ(TextOf("Targets"), "5 12");
  EXPECT_EQ(TextOf("Counters"), "");
  Await(gemIntro);
  EXPECT_EQ(TextOf("Counters"), "5 12");
  ExpectNothingLeft();

  const Task<> scoreIntro = level->StartAnim(750);
  const Ref<Object> plate = stage->FindDeep("TargetScore");
  Wait(0.4);
  EXPECT_EQ(TextOf("TargetScore"), "750");
  RunUntil([&] { return !plate->IsActive(); });
  EXPECT_THAT(ScreenPosition(*plate), IsAt(ScreenPosition(The<UiThingLeftScore>()->TargetLabel()), 1));
  Await(scoreIntro);
  EXPECT_EQ(TextOf("Bar/Target"), "750");
  ExpectNothingLeft();
}

// On a window wider than the interface the intro's band runs from one edge of the window to the other, as its shade
// does, rather than stop in the air at the interface's sides.
TEST_F(Level, AnIntrosBandAndShadeSpanAWideWindow) {
  const Finally narrowAgain([] { SetScreenShape(540, 960); });
  SetScreenShape(1600, 900);
  Frames();
  const Task<> intro = level->StartAnim(750);
  Wait(0.4);
  for (const char* part : {"Mask", "Band"}) {
    const Rect shown = ScreenRect(*stage->FindDeep(part));
    EXPECT_NEAR(shown.min.x, 0, 0.5f) << part;
    EXPECT_NEAR(shown.Max().x, ScreenSize().x, 0.5f) << part;
  }
  Await(intro);
}

// Only the score win glows, behind its number; the gem win has no number to glow behind.
TEST_F(Level, AWinShowsTheGemsOrCountsUpToExactlyTheTarget) {
  const Task<> gemWin = level->AnimGemModeWin();
  Wait(1.2);
  EXPECT_EQ(SpritesUnder("Gems"), "gemtarget_red gemtarget_blue gemtarget_green");
  EXPECT_EQ(stage->FindDeep("1")->AnchoredPosition(), Vec2(0, 150));
  EXPECT_FALSE(stage->FindDeep("CircleGlow")->IsActiveInHierarchy());
  Await(gemWin);

  const Task<> scoreWin = level->AnimScoreModeWin(333);
  const Ref<Text> number = stage->FindDeep("Number")->Get<Text>();
  const Ref<Object> scoreGlow = stage->FindDeep("CircleGlow");
  std::set<int> shown;
  bool scoreGlowShown = false;
  RunUntil([&] {
    if (number) shown.insert(std::stoi(number->GetText()));
    scoreGlowShown |= scoreGlow && scoreGlow->IsActiveInHierarchy();
    return scoreWin.IsDone();
  });
  EXPECT_EQ(shown, (std::set{0, 33, 66, 99, 133, 166, 199, 233, 266, 299, 333}));
  EXPECT_TRUE(scoreGlowShown);
  EXPECT_THAT(TakeSounds(), testing::ElementsAre("WellDoneDiamond", "WellDoneScore"));
  ExpectNothingLeft();
}

class LevelInArabic : public Level {
 protected:
  LevelInArabic() : Level("AR") {}
};

// The counters read from the right, so the targets that fly to them must too, or each gem would cross the screen.
TEST_F(LevelInArabic, TheTargetsReadFromTheRightAsTheirCountersDo) {
  const Task<> intro = level->StartGemAnim(gems);
  Wait(0.4);
  const std::vector<Ref<GemCounter>>& targets = stage->FindDeep("Targets")->Get<GemCounters>()->All();
  ASSERT_EQ(targets.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(IconOf(i).x, IconOf(i + 1).x) << i;
    EXPECT_GT(ScreenPosition(targets[i]->Icon()->GetObject()).x, ScreenPosition(targets[i + 1]->Icon()->GetObject()).x)
        << i;
  }
  Await(intro);
}

// The win sets the gems out as the counters stand, so the first target's gem goes to the side where they start: the
// left in English, the right in Arabic.
class LevelWon : public Level, public testing::WithParamInterface<std::string_view> {
 protected:
  LevelWon() : Level(GetParam()) {}
};

TEST_P(LevelWon, SetsTheGemsOutAsTheCountersStand) {
  const float first = GetParam() == "AR" ? 150 : -150;
  ASSERT_EQ(IconOf(0).x < IconOf(2).x, first < 0) << "the counters' order";
  const Task<> gemWin = level->AnimGemModeWin();
  Wait(1.2);
  EXPECT_EQ(SpritesUnder("Gems"), "gemtarget_red gemtarget_blue gemtarget_green");
  for (const auto& [name, place] : {std::pair("0", Vec2(first, 80)), {"1", Vec2(0, 150)}, {"2", Vec2(-first, 80)}}) {
    EXPECT_EQ(stage->FindDeep(name)->AnchoredPosition(), place) << name;
  }
  Await(gemWin);
}

INSTANTIATE_TEST_SUITE_P(InEnglishAndArabic, LevelWon, testing::Values("EN", "AR"));

// The fill's whole width is its share at the target, so a score is drawn at its true share of the way to the target's
// badge, which the fill meets at the target. The score riding on the fill's end stops at the badge rather than cover
// it, and the fill runs on beneath it.
TEST_P(LevelWon, AScoreBarFillsByTheScoresShareAndItsScoreNeverCoversTheTarget) {
  UiThingLeftScore& bar = *The<UiThingLeftScore>();
  const Ref<Object> fill = bar.GetObject().Find("Fill");
  const Ref<Object> badge = bar.GetObject().Find("Target");
  const Ref<Object> riding = bar.GetObject().Find("Current");
  const float away = GetParam() == "AR" ? -1.0f : 1.0f;
  const auto near = [&](const Rect& r) { return away > 0 ? r.min.x : r.Max().x; };
  const auto far = [&](const Rect& r) { return away > 0 ? r.Max().x : r.min.x; };
  bar.SetTargetScore(1050);
  bar.SetCurrScore(0);
  Frames();
  const float start = near(ScreenRect(*fill));
  const float reach = away * (near(ScreenRect(*badge)) - start);
  const float badgeEdge = near(ScreenRect(*badge));
  for (const int score : {0, 525, 997, 1050, 1200}) {
    bar.SetCurrScore(score);
    Frames();
    const float share = std::min(score, 1050) / 1050.f;
    EXPECT_NEAR(far(ScreenRect(*fill)), start + away * reach * share, 1.f) << score;
    EXPECT_LE(away * far(ScreenRect(*riding)), away * badgeEdge + 0.5f) << score << " covers the target";
    if (share <= 0.5f) EXPECT_NEAR(ScreenPosition(*riding).x, far(ScreenRect(*fill)), 1.f) << score;
  }
}

}  // namespace
}  // namespace zembrel::effects
