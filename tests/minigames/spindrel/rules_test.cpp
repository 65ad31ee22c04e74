// The tower's numbers: the level table, the turbo floors and turns, and a ball that never passes through a floor.
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include "engine/assets/assets.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
#include "engine/core/shared.h"
#include "engine/mesh/mesh_renderer.h"
#include "engine/mesh/trail.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/templates.h"
#include "minigames/spindrel/audio_service.h"
#include "minigames/spindrel/ball.h"
#include "minigames/spindrel/floors.h"
#include "minigames/spindrel/game_play.h"
#include "minigames/spindrel/level_design.h"
#include "minigames/spindrel/rotators.h"
#include "minigames/spindrel/visit_services.h"
#include "os/temp_folder.h"
#include "support/engine/engine_test.h"

namespace zembrel::spindrel {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(LevelTable, CountsTheFloorsOfBothStagesAndRefusesWhatTheFactoryCannotBuild) {
  const auto levels = ParseLevelTable(R"([
    {"levelId": 1, "prob": [[{"prob_id": 0, "num": 3}], [{"prob_id": 1, "num": 2}, {"prob_id": 2, "num": 0}]],
     "tierRank": [1, 2]},
    {"levelId": 2, "prob": [[{"prob_id": 0, "num": 0}], []], "tierRank": [1, 1]}])",
                                      3);
  ASSERT_EQ(levels.size(), 2);
  EXPECT_EQ(levels[0].floorNum, 5);
  EXPECT_EQ(levels[1].floorNum, 0);
  // A whole float is read as its number and a truth value as 1 or 0, as in the endless list.
  const auto loose = ParseLevelTable(
      R"([{"levelId": 2.0, "prob": [[{"prob_id": true, "num": 3.0}], [{"prob_id": false, "num": 1}]],
           "tierRank": [true, 2.0]}])",
      3);
  ASSERT_EQ(loose.size(), 1);
  EXPECT_EQ(loose[0].levelId, 2);
  EXPECT_EQ(loose[0].prob[0][0].prob_id, 1);
  EXPECT_EQ(loose[0].prob[1][0].prob_id, 0);
  EXPECT_EQ(loose[0].floorNum, 4);
  EXPECT_EQ(loose[0].tierRank, (std::vector{1, 2}));
  // A stage that draws no floor may have any rank.
  const auto idle =
      ParseLevelTable(R"([{"levelId": 1, "prob": [[{"prob_id": 0, "num": 0}], []], "tierRank": [0, 9]}])", 3);
  EXPECT_EQ(idle.front().tierRank, (std::vector{0, 9}));

  for (const auto& [table, problem] : std::vector<std::pair<std::string, std::string>>{
           {R"([{"levelId": 1, "prob": [[]], "tierRank": [1]}])", "two stages"},
           {R"([{"levelId": 1, "prob": [[], []], "tierRank": [1]}])", "two stages"},
           {R"([{"levelId": 4, "prob": [[{"prob_id": 3, "num": 1}], []], "tierRank": [1, 1]}])", "group 3, of 3"},
           {"", "damaged"},
           {"[]", "not a list"},
           {R"([{"levelId": 1, "prob": [[], {"num": 1}], "tierRank": [1, 1]}])", "damaged"},
           {R"([{"levelId": 1e30, "prob": [[], []], "tierRank": [1, 1]}])", "out of range"},
           {R"([{"levelId": 5, "prob": [[{"prob_id": 0, "num": 6000}], [{"prob_id": 1, "num": 4001}]],
                 "tierRank": [1, 1]}])",
            "level 5 (entry 1) has more than 10000 floors"},
           {R"([{"levelId": 6, "prob": [[{"prob_id": 0, "num": 2147483647}, {"prob_id": 0, "num": 1}], []],
                 "tierRank": [1, 1]}])",
            "more than 10000 floors"},
           {std::string(100, '[') + std::string(100, ']'), "nests deeper"},
           {R"([{"levelId": 3000000000, "prob": [[], []], "tierRank": [1, 1]}])", "3000000000, which is no whole"},
           {R"([{"levelId": 1, "prob": [[{"prob_id": 0, "num": 18446744073709551615}], []], "tierRank": [1, 1]}])",
            "18446744073709551615, which is no whole"},
           {R"([{"levelId": -3000000000, "prob": [[], []], "tierRank": [1, 1]}])", "-3000000000, which is no whole"},
           {R"([{"levelId": 1, "prob": [[], []], "tierRank": [1, 1.5]}])", "1.5, which is no whole"},
           {R"([{"levelId": 1, "prob": [[], []], "tierRank": 2}])", "2 where a list of numbers belongs"},
           {R"([{"levelId": 7, "prob": [[{"prob_id": 0, "num": 3}], [{"prob_id": 1, "num": 2}]],
                 "tierRank": [3, 1]}])",
            "level 7 (entry 1) draws stage 1 by tier rank 3"},
           {R"([{"levelId": 8, "prob": [[], [{"prob_id": 0, "num": 0}, {"prob_id": 1, "num": 1}]],
                 "tierRank": [1, 0]}])",
            "level 8 (entry 1) draws stage 2 by tier rank 0"},
       }) {
    try {
      ParseLevelTable(table, 3);
      ADD_FAILURE() << table;
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(problem));
    }
  }
}

// The difficulty groups come with the level table, in the same bundle. A table that draws a stage from a group with no
// floor where its tier rank draws is refused as it is read, with the level table's other faults, so that the mode stays
// closed; a stage of no floor draws from nothing and may name any group.
class LevelGroups : public test::EngineTest {};

TEST_F(LevelGroups, ATableThatDrawsFromATierWithNoFloorIsRefusedAsItIsRead) {
  Shared<Templates>().AddText("Flat", R"(<Object name="Flat"><spindrel.Floor/></Object>)");
  const os::TempFolder outside;
  std::filesystem::create_directories(outside.Path() / "data");
  Shared<Assets>().Mount(outside.Path());
  for (const auto& [group, num, rank, problem] : std::vector<std::tuple<int, int, int, std::string>>{
           {1, 1, 2, ""},
           {1, 0, 1, ""},
           {0, 3, 2, ""},
           {1, 1, 1, "level 2 (entry 1) draws stage 2 from group 1, which has no floor in its first tier"},
           {2, 1, 2, "level 2 (entry 1) draws stage 2 from group 2, which has no floor in its two tiers"},
       }) {
    const std::string row = fmt::format("group {} num {} rank {}", group, num, rank);
    std::ofstream(outside.Path() / "data/levels.json")
        << fmt::format(R"([{{"levelId": 2, "prob": [[{{"prob_id": 0, "num": 2}}], [{{"prob_id": {}, "num": {}}}]],)"
                       R"( "tierRank": [1, {}]}}])",
                       group, num, rank);
    const Ref<Object> design = Build(R"(<Object name="Design"><spindrel.LevelDesign prob="data/levels.json">
      <difficultyDefine tier_1="template:Flat" tier_2=""/>
      <difficultyDefine tier_1="" tier_2="template:Flat"/>
      <difficultyDefine tier_1="" tier_2=""/>
    </spindrel.LevelDesign></Object>)");
    const LevelDesign& table = *design->Get<LevelDesign>();
    if (problem.empty()) {
      EXPECT_EQ(table.LevelNum(), 1) << row;
    } else {
      try {
        table.LevelItems();
        ADD_FAILURE() << row;
      } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr(problem)) << row;
      }
    }
    design->DestroyNow();
  }
  Shared<Assets>().Unmount(outside.Path());
}

// A level whose draw failed halfway leaves none of the floors it had drawn to the next level drawn by the same factory.
TEST_F(LevelGroups, ADrawThatFailedLeavesNothingToTheNextLevel) {
  const Ref<Floor> flat = Object::Create("Flat")->Add<Floor>();
  const std::vector<DifficultyItem> groups{{.tier_1 = {flat}}, {}};
  FloorFactory factory(LevelItem{.levelId = 1, .prob = {{}, {}}, .tierRank = {1, 1}}, groups);
  EXPECT_THROW(factory.Reset(LevelItem{.levelId = 2, .prob = {{{0, 2}, {1, 1}}, {}}, .tierRank = {1, 1}}), Error);
  factory.Reset(LevelItem{.levelId = 3, .prob = {{{0, 1}}, {}}, .tierRank = {1, 1}});
  ASSERT_EQ(factory.Queue().size(), 1u);
  EXPECT_EQ(factory.Queue().front(), flat);
}

// Without a level game play in the scene the pools have no parent: they say so, and still hand out floors.
class Pools : public test::EngineTest {};

TEST_F(Pools, WithNoLevelGamePlayInTheSceneSaySoAndStillHandOutFloors) {
  const Ref<Floor> flat = Object::Create("Flat")->Add<Floor>();
  FloorPools pools;
  EXPECT_FALSE(pools.GetPoolParent());
  const Ref<Floor> rented = pools.RentFromPool(flat);
  ASSERT_TRUE(rented);
  EXPECT_EQ(rented->GetObject().Name(), "Flat_clone");
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("未找到 LevelGamePlay 对象，请检查场景结构！"),
                                                    HasSubstr("未找到 LevelGamePlay 对象，请检查场景结构！")));
}

TEST(TurboLevels, HaveTwentyFloorsAndOneMoreForEveryTwoLevelsUpToForty) {
  for (const auto& [level, floors] : std::vector<std::pair<int, int>>{
           {1, 20}, {2, 21}, {3, 22}, {4, 22}, {5, 22}, {38, 39}, {39, 40}, {41, 40}, {500, 40}}) {
    EXPECT_EQ(TurboLevelGamePlay::FloorsOfLevel(level), floors) << level;
  }
}

TEST(LevelScores, GrowWithTheComboAsTriangularNumbersUpToTheEndOfAnIntsRange) {
  constexpr int kMost = std::numeric_limits<int>::max();
  for (const auto& [level, combo, score] : std::vector<std::tuple<int, int, int>>{
           {1, 1, 1}, {1, 2, 3}, {3, 4, 30}, {30, 10'000, 1'500'150'000}, {200, 10'000, kMost}, {kMost, 2, kMost}}) {
    EXPECT_EQ(AbstractBaseLevelGamePlay::TriangularScore(level, combo), score) << level << " " << combo;
  }
}

class TurboTurns : public test::EngineTest {};

TEST_F(TurboTurns, WindRoundTheTowerInStepsThatGrowWithTheRange) {
  TurboEndlessFloorRotator endless;
  // A mode that never runs: only its kind matters to the turns.
  const Ref<Object> play = Object::Create("Play");
  play->SetActive(false);
  const Ref<TurboEndlessGamePlay> mode = play->Add<TurboEndlessGamePlay>();
  for (const auto& [serial, range] :
       std::vector<std::pair<int, int>>{{1, 0}, {20, 0}, {21, 1}, {59, 1}, {60, 2}, {100, 2}}) {
    EXPECT_EQ(endless.GenerateRange(*mode, serial), range) << serial;
  }
  // From the first floor's angle, each step is 20 to 59 degrees whichever way it turns.
  float last = 0;
  for (int serial = 1; serial <= 200; ++serial) {
    const float angle = endless.GetRotation(*mode, serial);
    const float step = std::abs(angle - last);
    EXPECT_GE(step, serial <= 20 ? 20 : 21) << serial;
    EXPECT_LT(step, serial <= 20 ? 40 : 60) << serial;
    last = angle;
  }
  TurboLevelFloorRotator level;
  EXPECT_THROW(level.GetRotation(*mode, 1), InvalidOperation);
}

// A template's middle factor of 0 leaves the endless range unbounded: the steps run from 0 up to the cap.
TEST_F(TurboTurns, WithAMiddleFactorOfZeroStepUpToTheCap) {
  TurboEndlessFloorRotator endless;
  endless.rotationMiddleFactor = 0;
  const Ref<Object> play = Object::Create("Play");
  play->SetActive(false);
  const Ref<TurboEndlessGamePlay> mode = play->Add<TurboEndlessGamePlay>();
  EXPECT_EQ(endless.GenerateRange(*mode, 1), std::numeric_limits<int>::max());
  float last = 0;
  for (int serial = 1; serial <= 200; ++serial) {
    const float angle = endless.GetRotation(*mode, serial);
    EXPECT_LT(std::abs(angle - last), 60) << serial;
    last = angle;
  }
}

// A rotator hears the drag area's moves, and may hear them once the run has switched it off or its area has gone out
// of sight: then it turns nothing.
class FingerTurns : public test::EngineTest {};

TEST_F(FingerTurns, TurnTheTowerAgainstTheFingerOnlyWhileTheRotatorRuns) {
  const Ref<Object> game = Build(R"(<Object name="Game"><Object name="Floors"/>
    <Object name="DragArea"><spindrel.TouchRotate obj="Floors" factor="0.45"/></Object></Object>)");
  const Ref<Object> area = game->Find("DragArea");
  const Ref<Object> floors = game->Find("Floors");
  PointerEvent move;
  move.delta = Vec2(100, 30);
  const struct {
    const char* state;
    bool enabled;
    bool areaShown;
    float turn;
  } cases[] = {{"running", true, true, -45}, {"switched off", false, true, 0}, {"out of sight", true, false, 0}};
  for (const auto& c : cases) {
    area->Get<TouchRotate>()->SetEnabled(c.enabled);
    area->SetActive(c.areaShown);
    const float before = floors->LocalRotation().y;
    area->Get<TouchRotate>()->OnDrag(move);
    EXPECT_NEAR(floors->LocalRotation().y - before, c.turn, 1e-3f) << c.state;
  }
}

// A ball dropped onto every kind of sector, from every floor of a tower above it, with the game's extra pull and
// fixed steps: it always lands on top and is told which sector it touched.
class Landing : public test::EngineTest {};

TEST_F(Landing, ABallFromEveryHeightStopsOnEveryKindOfSector) {
  constexpr float kBallRadius = 0.32f;
  constexpr float kThickness = 0.4f;
  constexpr float kFloorGap = 3;
  struct Kind {
    const char* tag;
    float from, to;
    float thickness = kThickness;
    // Degrees either way that the piece swings as the ball falls, as a swinging sector does.
    float swing = 0;
  };
  const std::vector<Kind> kinds{{kSafeSectorTag, -60, 60},
                                {kDangerSectorTag, -15, 15},
                                {kSafeSectorTag, -8, 8},
                                {kDangerSectorTag, -40, 40, kThickness, 15},
                                {kDestinationTag, 0, 360, 0.5f}};
  for (const Kind& kind : kinds) {
    for (int floors = 1; floors <= 8; ++floors) {
      const Ref<Object> floor = Build(fmt::format(R"(<Object name="Floor">
        <spindrel.Sector name="Piece" tag="{}" from="{}" to="{}" thickness="{}"/>
      </Object>)",
                                                  kind.tag, kind.from, kind.to, kind.thickness));
      const Ref<Object> piece = floor->Find("Piece");
      const Ref<Object> ball = Object::Create("Ball");
      ball->SetWorldPosition({1.6f, kFloorGap * static_cast<float>(floors), 0});
      ball->Add<SphereCollider>()->SetRadius(kBallRadius);
      const Ref<RigidBody> body = ball->Add<RigidBody>();
      body->SetContinuous(true);
      body->SetFreezePosition({.x = true, .z = true});
      std::string touched;
      body->onContactBegin.Subscribe(ball.Get(), [&](const Contact& contact) {
        if (touched.empty()) touched = contact.other->Tag();
      });
      float lowest = ball->WorldPosition().y;
      for (int step = 0; step < 200; ++step) {
        piece->SetLocalRotation(Vec3(0, kind.swing * std::sin(static_cast<float>(step) * 0.2f), 0));
        body->AddForce(Shared<PhysicsWorld>().Gravity() * 2.0f, ForceMode::Acceleration);
        Shared<PhysicsWorld>().Step(0.02f);
        lowest = std::min(lowest, ball->WorldPosition().y);
      }
      EXPECT_EQ(touched, kind.tag) << kind.from << " from " << floors;
      EXPECT_GT(lowest, kind.thickness / 2 + kBallRadius - 0.12f) << kind.tag << kind.from << " from " << floors;
      ball->DestroyNow();
      floor->DestroyNow();
    }
  }
}

// The game's own game-play object from its bundle, not yet through a frame.
Ref<Object> LoadGamePlay() {
  const auto bundle = AssetFolder() / "bundles/spindrel";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "spindrel");
  return Instantiate("SpindrelGamePlay", {}, "spindrel");
}

// The game's own tower from its bundle, on the level mode's first level. Its first floor is whole but for a gap from
// 240 to 300 degrees, and the ball falls onto it from where every run starts.
class Tower : public test::EngineTest {
 protected:
  static constexpr float kBallAngle = 90;
  static constexpr float kBallDistance = 1.75f;
  static constexpr float kGapEdge = 240;

  Tower() {
    game = LoadGamePlay();
    mode = game->Get<LevelGamePlay>();
    mode->SetCurLevelId(1);
    mode->SetEnabled(true);
    Frames();
  }

  // Turns the tower so that the ball's centre stands that far, across the ball's path, from the gap's edge: inside
  // the gap for a positive distance, over the floor for a negative one.
  void FromTheEdge(float distance) { FromAngle(kGapEdge, distance); }
  // The same from any angle of the first floor, a positive distance towards larger angles.
  void FromAngle(float edge, float distance) {
    const float floorAngle = edge + std::asin(distance / kBallDistance) * kRadToDeg;
    const float yaw = YawDegrees(mode->TopFloor()->GetObject().WorldRotationQuat());
    const Ref<Object> group = mode->FloorGroup();
    group->SetLocalRotation(group->LocalRotation() + Vec3(0, kBallAngle - floorAngle - yaw, 0));
  }
  // Lets the ball fall from where a run starts until it rises again or has passed the first floor; whether it rose.
  bool Bounces() {
    const Ref<Ball> ball = mode->GetBall();
    float lowest = ball->GetObject().WorldPosition().y;
    bool rose = false;
    for (int frame = 0; frame < 60 && !rose && mode->CrossFloorCnt() == 0; ++frame) {
      Frames();
      lowest = std::min(lowest, ball->GetObject().WorldPosition().y);
      rose = ball->Body()->Velocity().y > 1 && ball->GetObject().WorldPosition().y > lowest;
    }
    return rose;
  }

  Ref<Object> game;
  Ref<LevelGamePlay> mode;
};

TEST_F(Tower, ABallWhoseCentreIsOverTheGapFallsThroughWhateverEdgeItGrazes) {
  for (const float distance : {0.3f, 0.15f, 0.02f, -0.02f, -0.15f, -0.3f}) {
    mode->Replay().Forget();
    Frames(2);
    ASSERT_EQ(mode->CrossFloorCnt(), 0);
    FromTheEdge(distance);
    const bool rose = Bounces();
    if (distance > 0) {
      EXPECT_EQ(mode->CrossFloorCnt(), 1) << distance;
      EXPECT_FALSE(rose) << distance;
    } else {
      EXPECT_TRUE(rose) << distance;
      EXPECT_EQ(mode->CrossFloorCnt(), 0) << distance;
    }
  }
}

// The first floor's pieces meet at 90 and 180 degrees with no gap between them. A ball that lands beside such a seam
// touches both pieces and never falls through the floor: the piece it touches first decides, as anywhere else. Where
// one of the two is a danger piece, the ball bounces when it touches the safe one first, though its centre is over the
// danger one, and dies when it touches the danger one first, though its centre is over the safe one.
TEST_F(Tower, ABallLandingBesideTheSeamOfTwoPiecesNeverFallsThroughTheFloor) {
  enum class Outcome { kBounces, kDies };
  struct Landing {
    float seam;
    float distance;
    std::string danger;  // the piece made a danger one, or none
    Outcome outcome;
  };
  std::vector<Landing> landings;
  for (const float seam : {90.f, 180.f}) {
    for (const float distance : {0.3f, 0.15f, 0.05f, 0.02f, -0.02f, -0.05f, -0.15f, -0.3f}) {
      landings.push_back({seam, distance, "", Outcome::kBounces});
    }
  }
  // Beside the seam at 90 degrees the ball touches Piece0 (0 to 90) first.
  landings.insert(landings.end(), {
                                      {90, 0.05f, "Piece1", Outcome::kBounces},
                                      {90, 0.15f, "Piece1", Outcome::kBounces},
                                      {90, 0.05f, "Piece0", Outcome::kDies},
                                      {90, 0.15f, "Piece0", Outcome::kDies},
                                  });
  for (const auto& [seam, distance, danger, outcome] : landings) {
    const std::string row = std::to_string(seam) + " " + std::to_string(distance) + " " + danger;
    // After a death the ball keeps its last speed for the frame that Replay waits, which shifts where the next landing
    // meets the floor; a second Replay starts every landing alike.
    for (int again = 0; again < 2; ++again) {
      mode->Replay().Forget();
      Frames(2);
    }
    ASSERT_EQ(mode->CrossFloorCnt(), 0);
    ASSERT_TRUE(mode->IsPlaying()) << row;
    const Ref<Object> piece = danger.empty() ? nullptr : mode->TopFloor()->GetObject().Find(danger);
    if (piece) piece->SetTag(kDangerSectorTag);
    FromAngle(seam, distance);
    const bool rose = Bounces();
    EXPECT_EQ(mode->CrossFloorCnt(), 0) << row;
    EXPECT_EQ(rose, outcome == Outcome::kBounces) << row;
    EXPECT_EQ(mode->IsPlaying(), outcome == Outcome::kBounces) << row;
    if (piece) piece->SetTag(kSafeSectorTag);
  }
}

// The ball's own sounds, as the visit's sound service hears them: floors passed in a row climb the series and stay on
// its last entry; every bounce, a power hit's included, starts it again.
TEST_F(Tower, FloorsPassedInARowClimbTheSoundsAndABounceStartsThemAgain) {
  struct Heard : IAudioService {
    std::vector<std::string> names;
    void Play(const AudioClip& clip) override { names.push_back(clip.Name()); }
  };
  VisitServices::Open(*game);
  const auto heard = std::make_shared<Heard>();
  VisitServices::Existing()->Locator().AddService<IAudioService>(heard);
  const Ref<Ball> ball = mode->GetBall();
  for (int floor = 0; floor < 8; ++floor) floor % 2 ? ball->OnCrossFloor() : ball->PlayCrossFloorSound();
  ball->Rebound(false);
  ball->OnCrossFloor();
  ball->Rebound(true);
  ball->OnCrossFloor();
  EXPECT_THAT(heard->names, ElementsAre("SpindrelPass1", "SpindrelPass2", "SpindrelPass3", "SpindrelPass4",
                                        "SpindrelPass5", "SpindrelPass6", "SpindrelPass6", "SpindrelPass6",
                                        "SpindrelLanding", "SpindrelPass1", "SpindrelPass2", "SpindrelPass1"));
  VisitServices::ClearInstance();
}

// A contact that comes less than 0.05 s after the one before reaches the rules no more, and still renews the time: a
// burst is heard once, at its first contact, however long it lasts; the first contact after a pause is heard again.
TEST_F(Tower, ABurstOfContactsReachesTheRulesOnceAndTheNextAfterAPauseAgain) {
  const Ref<Ball> ball = mode->GetBall();
  // Held still, so that only the contacts told here reach it.
  ball->Pause();
  Wait(0.2);
  int heard = 0;
  ball->onCollisionEnter = [&](const Contact&) { ++heard; };
  const Contact contact{.other = mode->TopFloor()->GetObject().Child(0)};
  const struct {
    double after;  // seconds after the contact before
    int heard;     // contacts heard so far
  } contacts[] = {{0, 1}, {0.03, 1}, {0.03, 1}, {0.03, 1}, {0.06, 2}, {0.03, 2}, {0.1, 3}};
  for (const auto& [after, expected] : contacts) {
    if (after > 0) Wait(after);
    ball->Body()->onContactBegin.Emit(contact);
    EXPECT_EQ(heard, expected) << "a contact " << after << " s after the one before";
  }
}

// The trail takes a colour's red, green and blue and keeps its own alpha, whoever colours the ball.
TEST_F(Tower, TheTrailTakesTheBallsColourAndKeepsItsOwnAlpha) {
  const Ref<Ball> ball = mode->GetBall();
  const Ref<Trail> trail = ball->Get<Trail>();
  const auto tint = [&] { return trail->GetMaterial().ColorOf(kTintColorProperty, {}); };
  const float alpha = tint().a;
  ASSERT_LT(alpha, 1.0f) << "the scene's trail is partly see-through";
  ball->ChangeTrailColor(Color(1, 0, 0, 1));
  EXPECT_EQ(tint(), Color(1, 0, 0, alpha));
  ball->ChangeColor(Color(0, 1, 0, 0.2f));
  EXPECT_EQ(tint(), Color(0, 1, 0, alpha));
  ball->SetColor(Color(0, 0, 1, 1));
  EXPECT_EQ(tint(), Color(0, 0, 1, alpha));
}

// A floor is coloured as it is rented, before its pieces' first frame: what the modifier is given then shows from that
// frame on, over the scene's own entries of the same name, beside its others; afterwards a colour shows at once.
class ColourModifier : public test::EngineTest {
 protected:
  MaterialPropertyBlock Shown(const Ref<Object>& piece) const {
    MaterialPropertyBlock block;
    piece->Get<MeshRenderer>()->GetPropertyBlock(block);
    return block;
  }
};

TEST_F(ColourModifier, ColoursGivenBeforeItsFirstFrameShowThenAndLaterOnesAtOnce) {
  const Color red(1, 0, 0, 1);
  const Color green(0, 1, 0, 1);
  const Color blue(0, 0, 1, 1);
  for (const auto& [entries, glow] : std::vector<std::pair<std::string, std::optional<Color>>>{
           {"", std::nullopt},
           {R"(<colorProperty name="_Color" value="#ffffff"/><colorProperty name="_Glow" value="#0000ff"/>)", blue},
           {R"(<colorProperty name="_Glow" value="#0000ff"/>)", blue},
       }) {
    const Ref<Object> piece = Build(fmt::format(R"(<Object name="Piece"><spindrel.Sector from="0" to="90"/>
      <spindrel.MaterialPropertyBlockModifier>{}<rangeProperty name="_Shine" value="0.5"/>
      </spindrel.MaterialPropertyBlockModifier></Object>)",
                                                entries));
    const Ref<MaterialPropertyBlockModifier> modifier = piece->Get<MaterialPropertyBlockModifier>();
    modifier->SetMainColor(red);
    modifier->SetMainColor(green);
    EXPECT_FALSE(Shown(piece).FindColor(kColorProperty)) << entries << ": nothing before the first frame";
    Frames();
    EXPECT_EQ(Shown(piece).FindColor(kColorProperty), green) << entries;
    EXPECT_EQ(Shown(piece).FindColor("_Glow"), glow) << entries;
    EXPECT_EQ(Shown(piece).FindFloat("_Shine"), 0.5f) << entries;
    modifier->SetMainColor(red);
    EXPECT_EQ(Shown(piece).FindColor(kColorProperty), red) << entries;
    EXPECT_EQ(Shown(piece).FindColor("_Glow"), glow) << entries;
    piece->DestroyNow();
  }
}

// A floor breaks into pieces that fly out from the pole, each from its own centre, and tumble, meeting nothing on
// their way, not even one another; half a second later it is put back together as it was captured, whole and solid
// again, with the colliders that the scene switched off still off. A piece centred on the pole gets no push and no
// spin, and falls all the same.
TEST_F(Tower, ABrokenFloorsPiecesFlyOutAndComeBackTogetherAsTheyWere) {
  // Away from the tower; the ring lies over the slice, so that pieces that met would push each other apart.
  const Ref<Object> object = Build(R"(<Object name="Floor" pos="40 -3"><spindrel.Floor/>
    <spindrel.Sector name="Slice" tag="SafeSector" layer="9" from="0" to="90" rotation="0 30 0">
      <SphereCollider enabled="false" radius="0.2"/>
    </spindrel.Sector>
    <spindrel.Sector name="Ring" tag="DangerSector" layer="9" from="0" to="360"/>
  </Object>)");
  const Ref<Floor> floor = object->Get<Floor>();
  const Ref<Object> slice = object->Find("Slice");
  const Ref<Object> ring = object->Find("Ring");
  Frames();
  const std::vector<std::tuple<Ref<Object>, Vec3, Vec3>> captured{
      {slice, slice->LocalPosition(), slice->LocalRotation()}, {ring, ring->LocalPosition(), ring->LocalRotation()}};
  const Vec3 sliceFrom = slice->Get<MeshRenderer>()->WorldBounds().Center();
  const Vec3 ringFrom = ring->WorldPosition();
  int recycled = 0;
  const Subscription watch = floor->OnRecycle().Subscribe([&](const Ref<Floor>& which) {
    EXPECT_EQ(which, floor);
    ++recycled;
  });
  floor->Breakup(10, 1.5f);
  for (const Ref<Object>& piece : {slice, ring}) {
    EXPECT_NE(piece->Parent(), object) << piece->Name();
    EXPECT_EQ(piece->Layer(), kDefaultLayer) << piece->Name();
    EXPECT_TRUE(piece->Get<RigidBody>()) << piece->Name();
  }
  Wait(0.2);
  const auto across = [](Vec3 v) { return glm::length(Vec2(v.x, v.z)); };
  const Vec3 sliceAt = slice->Get<MeshRenderer>()->WorldBounds().Center();
  EXPECT_GT(across(sliceAt - Vec3(40, 0, 0)), across(sliceFrom - Vec3(40, 0, 0)) + 1) << "out from the pole";
  EXPECT_LT(sliceAt.y, sliceFrom.y);
  EXPECT_GT(glm::length(slice->Get<RigidBody>()->AngularVelocity()), 1) << "it tumbles";
  EXPECT_NEAR(across(ring->WorldPosition() - ringFrom), 0, 1e-3f) << "no push, and no piece met";
  EXPECT_NEAR(glm::length(ring->Get<RigidBody>()->AngularVelocity()), 0, 1e-4f);
  EXPECT_LT(ring->WorldPosition().y, ringFrom.y - 0.1f) << "it falls all the same";
  EXPECT_EQ(recycled, 0);
  Wait(0.35);
  EXPECT_EQ(recycled, 1);
  for (const auto& [piece, position, turn] : captured) {
    EXPECT_EQ(piece->Parent(), object) << piece->Name();
    EXPECT_NEAR(glm::distance(piece->LocalPosition(), position), 0, 1e-4f) << piece->Name();
    EXPECT_NEAR(glm::distance(piece->LocalRotation(), turn), 0, 1e-3f) << piece->Name();
    EXPECT_EQ(piece->Layer(), kObstacleLayer) << piece->Name();
    EXPECT_FALSE(piece->Get<RigidBody>()) << piece->Name();
    for (const Ref<Collider>& collider : piece->GetAll<Collider>()) {
      // The collider that the scene switched off stays off.
      EXPECT_EQ(collider->IsEnabled(), dynamic_cast<SphereCollider*>(collider.Get()) == nullptr) << piece->Name();
    }
  }
  ASSERT_TRUE(slice->Get<SphereCollider>());
  EXPECT_NEAR(std::get<2>(captured.front()).y, 30, 1e-3f);
  object->DestroyNow();
}

// A piece that swings slides over the piece beside it, and where it does no surface of the two may share a plane, on
// which the depth test draws them in stripes. So in every floor of the bundle a swinging piece stands proud of the
// fixed pieces on every side, by more than the tower's depth buffer tells apart and by less than a pixel, while the
// fixed pieces keep the shape of their colliders, so that they meet edge to edge.
class SwingingPieces : public test::EngineTest {
 protected:
  SwingingPieces() { LoadGamePlay()->DestroyNow(); }
};

TEST_F(SwingingPieces, StandProudOfTheFixedOnesOnEverySideSoThatNoTwoSurfacesShareAPlane) {
  struct Extent {
    float inner, outer, bottom, top;
  };
  const auto extentOf = [](const Object& piece) {
    Extent extent{std::numeric_limits<float>::max(), 0, std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::lowest()};
    for (const auto& vertex : piece.Get<MeshRenderer>()->GetMesh()->vertices) {
      const float across = glm::length(Vec2(vertex.position.x, vertex.position.z));
      extent = {std::min(extent.inner, across), std::max(extent.outer, across),
                std::min(extent.bottom, vertex.position.y), std::max(extent.top, vertex.position.y)};
    }
    return extent;
  };
  // The pieces' own size, which every floor keeps.
  constexpr Extent kFixed{0.55f, 2.7f, -0.2f, 0.2f};
  // A 24-bit depth buffer from 0.5 tells apart some 5e-5 at the far end of the tower; a pixel is some 0.006 near it.
  constexpr float kDepthApart = 1e-3f;
  constexpr float kUnderAPixel = 6e-3f;
  int swinging = 0;
  for (const auto& file : std::filesystem::directory_iterator(AssetFolder() / "bundles/spindrel/templates/floors")) {
    const std::string name = file.path().stem().string();
    const Ref<Object> floor = Instantiate(name, {}, "spindrel");
    for (const Ref<Sector>& sector : floor->GetAllInChildren<Sector>()) {
      const Object& piece = sector->GetObject();
      const Extent is = extentOf(piece);
      const std::string row = name + "/" + piece.Name();
      if (!piece.Get<Rotator>()) {
        EXPECT_NEAR(is.inner, kFixed.inner, 1e-5f) << row;
        EXPECT_NEAR(is.outer, kFixed.outer, 1e-5f) << row;
        EXPECT_NEAR(is.bottom, kFixed.bottom, 1e-5f) << row;
        EXPECT_NEAR(is.top, kFixed.top, 1e-5f) << row;
        continue;
      }
      ++swinging;
      for (const float proud :
           {kFixed.inner - is.inner, is.outer - kFixed.outer, kFixed.bottom - is.bottom, is.top - kFixed.top}) {
        EXPECT_GT(proud, kDepthApart) << row;
        EXPECT_LT(proud, kUnderAPixel) << row;
      }
    }
    floor->DestroyNow();
  }
  EXPECT_GE(swinging, 5) << "the bundle's swinging pieces";
}

// A sector swings with whatever turns it: a rotator on its own object, on the piece it hangs from, or on a plain part
// between the two. Each of those stands proud; a sector under a fixed piece, and the fixed piece, do not.
TEST_F(SwingingPieces, ASectorUnderASwingingPartStandsProudAsTheSwingingPieceDoes) {
  const Ref<Object> floor = Build(R"(<Object name="Floor"><spindrel.Floor/>
    <spindrel.Sector name="Fixed" tag="SafeSector" layer="9" from="0" to="30">
      <spindrel.Sector name="UnderFixed" tag="SafeSector" layer="9" from="30" to="60"/>
    </spindrel.Sector>
    <spindrel.Sector name="Arm" tag="DangerSector" layer="9" from="60" to="90">
      <spindrel.Rotator toAngle="20"/>
      <spindrel.Sector name="Tip" tag="DangerSector" layer="9" from="90" to="120"/>
    </spindrel.Sector>
    <Object name="Hinge"><spindrel.Rotator toAngle="20"/>
      <Object name="Holder"><spindrel.Sector name="Blade" tag="DangerSector" layer="9" from="120" to="150"/></Object>
    </Object>
  </Object>)");
  Frames();
  const auto outer = [&](const std::string& path) {
    float most = 0;
    for (const auto& vertex : floor->Find(path)->Get<MeshRenderer>()->GetMesh()->vertices) {
      most = std::max(most, glm::length(Vec2(vertex.position.x, vertex.position.z)));
    }
    return most;
  };
  const float fixed = outer("Fixed");
  EXPECT_NEAR(outer("Fixed/UnderFixed"), fixed, 1e-5f);
  for (const std::string path : {"Arm", "Arm/Tip", "Hinge/Holder/Blade"}) {
    EXPECT_GT(outer(path) - fixed, 1e-3f) << path;
    EXPECT_LT(outer(path) - fixed, 6e-3f) << path;
  }
  floor->DestroyNow();
}

// The endless list comes with the downloaded bundle. One that the game cannot use is refused with an error that names
// the list and says what is wrong, and builds no tower; a number outside an int is never read as one, however large.
class EndlessList : public test::EngineTest {
 protected:
  EndlessList() { LoadGamePlay()->DestroyNow(); }
};

TEST_F(EndlessList, ADamagedListIsRefusedWithAnErrorThatSaysWhy) {
  for (const auto& [list, problem] : std::vector<std::pair<std::string, std::string>>{
           {"[2, 4", "damaged"},
           {"[2, 1e30]", "out of range"},
           {std::string(100, '[') + std::string(100, ']'), "nests deeper"},
           {R"({"levels": [2, 4]})", "not a list of level numbers"},
           {R"([2, "four"])", "not a list of level numbers"},
           {"[2, 4.5]", "not a list of level numbers"},
           {"[2, 3000000000]", "not a list of level numbers"},
           {"[2, 18446744073709551615]", "not a list of level numbers"},
           {"[2, -3000000000]", "not a list of level numbers"},
           {"[]", "names no level"},
       }) {
    const os::TempFolder outside;
    std::filesystem::create_directories(outside.Path() / "data");
    std::ofstream(outside.Path() / "data/spindrel_endless.json") << list;
    const Ref<Object> game = Instantiate("SpindrelGamePlay", {}, "spindrel");
    Shared<Assets>().Mount(outside.Path());
    const Ref<EndlessGamePlay> mode = game->Get<EndlessGamePlay>();
    mode->SetEnabled(true);
    Frames();
    EXPECT_THAT(TakeLog(LogLevel::Unhandled),
                testing::ElementsAre(
                    testing::AllOf(HasSubstr("The endless list data/spindrel_endless.json"), HasSubstr(problem))))
        << list;
    EXPECT_EQ(mode->FloorGroup()->GetAllInChildren<Floor>(), std::vector{mode->TopFloorOrigin()}) << list;
    Shared<Assets>().Unmount(outside.Path());
    game->DestroyNow();
  }
}

// The endless list reads its numbers by the level table's rule.
TEST(EndlessListNumbers, AreReadAsTheLevelTableReadsThem) {
  for (const auto& [list, levels] : std::vector<std::pair<std::string, std::vector<int>>>{
           {"[2, 4, 30]", {2, 4, 30}},
           {"[2.0, 4.0]", {2, 4}},
           {"[true, 4, false]", {1, 4, 0}},
           {"[-2147483648, 2147483647]", {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}},
       }) {
    EXPECT_EQ(ParseLevelList(list, "The list"), levels) << list;
  }
}

// Where the endless list or the level table is refused, the endless mode builds no tower, whatever the player does:
// turns the tower, goes home and comes back, restarts.
TEST_F(EndlessList, WithARefusedListOrTableNothingIsBuiltWhateverThePlayerDoes) {
  for (const auto& [file, text] : std::vector<std::pair<std::string, std::string>>{
           {"data/spindrel_levels.json", "[1,"},
           {"data/spindrel_endless.json", "[2, 4"},
       }) {
    const os::TempFolder outside;
    std::filesystem::create_directories(outside.Path() / "data");
    std::ofstream(outside.Path() / file) << text;
    const Ref<Object> game = Instantiate("SpindrelGamePlay", {}, "spindrel");
    Shared<Assets>().Mount(outside.Path());
    const Ref<EndlessGamePlay> mode = game->Get<EndlessGamePlay>();
    mode->SetEnabled(true);
    for (int frame = 0; frame < 300; ++frame) {
      mode->FloorGroup()->SetLocalRotation(mode->FloorGroup()->LocalRotation() + Vec3(0, 3, 0));
      Frames();
    }
    mode->SetEnabled(false);
    mode->SetEnabled(true);
    Frames(30);
    mode->Replay().Forget();
    Frames(30);
    EXPECT_EQ(mode->FloorGroup()->GetAllInChildren<Floor>(), std::vector{mode->TopFloorOrigin()}) << file;
    EXPECT_THAT(TakeLog(LogLevel::Unhandled), Contains(HasSubstr("damaged"))) << file;
    Shared<Assets>().Unmount(outside.Path());
    game->DestroyNow();
  }
}

// The last level of the endless list is drawn again and again, so it must have floors: a list that ends on a level of
// none is refused, where the ball fell for good past a tower that had ended. Such a level earlier in the list is passed
// over.
TEST_F(EndlessList, ThatEndsOnALevelWithNoFloorIsRefused) {
  const os::TempFolder outside;
  std::filesystem::create_directories(outside.Path() / "data");
  std::ofstream(outside.Path() / "data/spindrel_levels.json") << R"([
    {"levelId": 1, "prob": [[{"prob_id": 0, "num": 2}], []], "tierRank": [1, 1]},
    {"levelId": 2, "prob": [[{"prob_id": 0, "num": 0}], []], "tierRank": [1, 1]}])";
  Shared<Assets>().Mount(outside.Path());
  for (const auto& [list, refused] : std::vector<std::pair<std::string, bool>>{
           {"[1, 2]", true}, {"[1, 5]", true}, {"[2, 1]", false}, {"[2, 2, 1]", false}}) {
    std::ofstream(outside.Path() / "data/spindrel_endless.json") << list;
    const Ref<Object> game = Instantiate("SpindrelGamePlay", {}, "spindrel");
    // The floors are rented from the visit's pools.
    VisitServices::Open(*game);
    const Ref<EndlessGamePlay> mode = game->Get<EndlessGamePlay>();
    mode->SetEnabled(true);
    for (int frame = 0; frame < 600; ++frame) {
      mode->FloorGroup()->SetLocalRotation(mode->FloorGroup()->LocalRotation() + Vec3(0, 7, 0));
      Frames();
    }
    const size_t floors = mode->FloorGroup()->GetAllInChildren<Floor>().size();
    if (refused) {
      EXPECT_THAT(TakeLog(LogLevel::Unhandled), ElementsAre(HasSubstr("which has no floor"))) << list;
      EXPECT_EQ(floors, 1U) << list;
    } else {
      EXPECT_THAT(TakeLog(LogLevel::Unhandled), testing::IsEmpty()) << list;
      EXPECT_GT(floors, 1U) << list;
    }
    VisitServices::ClearInstance();
    game->DestroyNow();
  }
  Shared<Assets>().Unmount(outside.Path());
}

// The floors' score pop-ups of the game play, from the controller's first frame on.
class ScorePopups : public test::EngineTest {
 protected:
  ScorePopups()
      : game(LoadGamePlay()),
        scores(game->Find("Canvas/Scores")),
        origin(scores->Find("Bonus")),
        mode(game->Get<LevelGamePlay>()) {}

  // The copies of the template under the controller, shown or waiting in the pool.
  std::vector<Ref<Text>> Copies() const {
    std::vector<Ref<Text>> copies;
    for (const Ref<Object>& child : scores->Children()) {
      if (child != origin && child->Get<Text>()) copies.push_back(child->Get<Text>());
    }
    return copies;
  }
  int Shown() const {
    return static_cast<int>(
        std::ranges::count_if(Copies(), [](const Ref<Text>& text) { return text->GetObject().IsActiveInHierarchy(); }));
  }

  Ref<Object> game;
  Ref<Object> scores;
  // The template, which the copies take their name from.
  Ref<Object> origin;
  Ref<LevelGamePlay> mode;
};

// Four texts are made in advance, at most one a frame. A score that comes before they are all there takes a text made
// for it on the spot, and the preparing goes on: the pool then holds one more than four.
TEST_F(ScorePopups, FourAreMadeAheadOneAFrameAndAScoreBeforeThemGetsATextAtOnce) {
  Frames();
  ASSERT_EQ(Copies().size(), 1U) << "made in the controller's first frame";
  EXPECT_EQ(Shown(), 0);
  mode->TriggerScoreEv(6, 1);
  mode->TriggerScoreEv(18, 2);
  std::vector<std::string> texts;
  for (const Ref<Text>& text : Copies()) texts.push_back(text->GetText());
  EXPECT_THAT(texts, testing::UnorderedElementsAre("+6", "+18"));
  EXPECT_EQ(Shown(), 2);
  for (const size_t made : {3U, 4U, 5U, 5U, 5U}) {
    Frames();
    EXPECT_EQ(Copies().size(), made);
  }
  EXPECT_EQ(Shown(), 2) << "prepared texts wait hidden";
  Wait(1.1);
  EXPECT_EQ(Shown(), 0);
  // Back in the pool, they serve again without new copies.
  for (int score = 1; score <= 5; ++score) mode->TriggerScoreEv(score, 1);
  EXPECT_EQ(Shown(), 5);
  EXPECT_EQ(Copies().size(), 5U);
}

}  // namespace
}  // namespace zembrel::spindrel
