/*
 * Checks easing functions, keyed curves and tweens, from single ones to sequences. The tween tests
 * start a tween on the box, run a number of frames at 60 a second and compare the box with a
 * position worked out by hand, for which MoveX uses linear easing. Notes gathered from callbacks
 * show which of them ran and in what order. Tweens belong to the world and go on without their
 * handle, so a test may drop the returned Tween.
 */
#include "engine/async/curve.h"
#include "engine/scene/object_tweens.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;

// Wide enough for expected values that are rounded to four decimals.
constexpr float kClose = 1e-3f;

TEST(Ease, FollowsTheStandardCurves) {
  const struct {
    const char* name;
    float t;
    float expected;
  } cases[] = {
      {"Linear", 0.3f, 0.3f},         {"InSine", 0.5f, 0.2929f},      {"OutQuad", 0.5f, 0.75f},
      {"InOutCubic", 0.75f, 0.9375f}, {"InQuart", 0.5f, 0.0625f},     {"OutQuint", 0.5f, 0.96875f},
      {"InExpo", 0.9f, 0.5f},         {"OutCirc", 0.5f, 0.8660f},     {"OutElastic", 0.15f, 1.3536f},
      {"OutBack", 0.5f, 1.0877f},     {"InOutBack", 0.25f, -0.0997f}, {"OutBounce", 0.5f, 0.7656f},
      {"OutBounce", 0.95f, 0.9845f},  {"InOutBounce", 1, 1},
  };
  // Results may leave the range from 0 to 1: OutElastic passes 1 and InOutBack goes below 0. A
  // row's name has to be a known one, since the lookup is dereferenced unchecked.
  for (const auto& [name, t, expected] : cases) EXPECT_NEAR(Evaluate(*EaseByName(name), t), expected, kClose) << name;
  EXPECT_EQ(EaseByName("InOutBounce"), Ease::InOutBounce);
  EXPECT_FALSE(EaseByName("Out"));
}

TEST(Curve, InterpolatesItsKeysAndRefusesBadText) {
  // A key is a time, its values and an optional ease, which shapes the stretch that ends at that
  // key. At 2.5 InQuad gives 4 + 4 * 0.25 = 5, and Step holds 8 until time 4. Before the first key
  // and after the last one the nearest key's value holds.
  const Curve curve = *Curve::Parse("1: 0 10; 2: 4 20; 3: 8 20 InQuad; 4: 0 0 Step; ");
  for (const auto& [time, expected] : {std::pair{0.f, 0.f}, {1.5f, 2}, {2.5f, 5}, {3.9f, 8}, {4, 0}, {9, 0}}) {
    EXPECT_FLOAT_EQ(curve.Evaluate(time), expected) << time;
  }
  EXPECT_FLOAT_EQ(curve.Sample(1.5f).y, 15);
  // In turn: no keys, no colon, no values, a differing number of values, times that go back, an
  // unknown ease, more than four values, and a value after the ease.
  for (const char* bad : {"", "1", "0:", "0: 1; 1: 2 3", "1: 0; 0: 1", "0: 1 Wobble", "0: 1 2 3 4 5", "0: 1 Step 2"}) {
    EXPECT_FALSE(Curve::Parse(bad)) << bad;
  }
}

class TweenTest : public WorldTest {
 protected:
  // Linear easing makes the position proportional to the time, so that expected values can be read
  // off the frame count.
  Tween MoveX(float to, float seconds) { return TweenX(box, Space::Local, to, seconds).SetEase(Ease::Linear); }
  float X() const { return box->LocalPosition().x; }
  auto Note(std::string text) {
    return [this, text] { notes.push_back(text); };
  }

  Ref<Object> box = Object::Create("Box");
  std::vector<std::string> notes;
};

TEST_F(TweenTest, EasesOutFromWhereItIsAfterTheDelayAndEndsExactlyOnTime) {
  const Task<> done = TweenScale(box, 0.1f, 0.5f).SetDelay(0.5f).OnComplete(Note("complete")).AsTask();
  RunFrames(29);
  // Set in the last frame of the delay, this becomes the start value, because a tween reads where
  // it starts only once its delay is over.
  box->SetLocalScale(4.1f);
  RunFrames(16);
  // 15 of 30 frames are done, and the default easing is at 0.75 by then: 4.1 - 4 * 0.75 = 1.1.
  EXPECT_NEAR(box->LocalScale().x, 1.1f, kClose);
  RunFrames(14);
  EXPECT_FALSE(done.IsDone());
  RunFrames(1);
  EXPECT_TRUE(done.IsDone());
  // Compared exactly, since the last frame has to set the target itself and not an interpolated
  // value close to it.
  EXPECT_EQ(box->LocalScale(), Vec3(0.1f));
  EXPECT_THAT(notes, ElementsAre("complete"));
  EXPECT_EQ(ActiveTweenCount(), 0);
}

TEST_F(TweenTest, LoopsRestartOrGoBack) {
  const struct {
    int loops;
    LoopType type;
    float after75Frames;
    float after135Frames;
    bool active;
  } cases[] = {{2, LoopType::Restart, 25, 100, false},
               {2, LoopType::Yoyo, 75, 0, false},
               {kLoopForever, LoopType::Yoyo, 75, 25, true}};
  // 75 frames are 1.25 laps and 135 are 2.25. On the way back a Yoyo lap stands at 100 - 25 = 75.
  // The endless case has to come last, as its tween would go on moving the box in a case after it.
  for (const auto& c : cases) {
    box->SetLocalPosition(Vec2(0));
    const Tween tween = MoveX(100, 1).SetLoops(c.loops, c.type);
    RunFrames(75);
    EXPECT_NEAR(X(), c.after75Frames, kClose);
    RunFrames(60);
    EXPECT_NEAR(X(), c.after135Frames, kClose);
    EXPECT_EQ(tween.IsActive(), c.active);
  }
}

TEST_F(TweenTest, OnlyAnUnscaledTweenMovesWhileGameTimeStandsStill) {
  Time::SetScale(0);
  MoveX(100, 0.1f);
  TweenScale(box, 2, 0.1f).SetUnscaled();
  RunFrames(10);
  EXPECT_EQ(X(), 0);
  EXPECT_EQ(box->LocalScale().x, 2);
}

TEST_F(TweenTest, HoweverItIsStoppedTheWaiterResumesAndItDoesNotComplete) {
  Tween tween;
  CancellationSource source;
  Ref<Object> owner;
  // The lambdas capture by reference, because each round makes a new tween, box and owner. The way
  // that destroys the box must stay last: the check after the loop needs a box that is gone.
  const std::function<void()> ways[] = {
      [&] { tween.Kill(); },      [&] { source.Cancel(); },     [&] { KillTweens(box); },
      [&] { KillTweens(owner); }, [&] { owner->DestroyNow(); }, [&] { box->DestroyNow(); },
  };
  for (const auto& stop : ways) {
    box = Object::Create("Box");
    owner = Object::Create("Owner");
    // Restart gives each round a fresh token; one cancelled in an earlier round would stop the new
    // tween at once.
    tween = MoveX(60, 1).KillOn(source.Restart()).SetOwner(owner).OnComplete(Note("complete"));
    const Task<> done = tween.AsTask();
    RunFrames(10);
    stop();
    RunFrames(60);
    ASSERT_TRUE(done.IsDone());
    // A stopped tween lets its waiter go on as usual; being stopped is not an error.
    EXPECT_FALSE(done.Failure());
    if (box) EXPECT_NEAR(X(), 10, kClose);
  }
  EXPECT_THAT(notes, ElementsAre());
  EXPECT_THROW(MoveX(1, 1), ObjectDestroyed);
}

TEST_F(TweenTest, CompletingJumpsToTheEndOnce) {
  MoveX(100, 1).SetDelay(1).OnComplete(Note("complete"));
  // Completing also skips the delay, although the tween has not begun to move. The 200 frames that
  // follow outlast its 2 seconds and must not complete it again.
  CompleteTweens(box);
  EXPECT_EQ(X(), 100);
  RunFrames(200);
  EXPECT_THAT(notes, ElementsAre("complete"));
}

TEST_F(TweenTest, TheLaterTweenWinsAPropertyButTheEarlierEndsOnTime) {
  MoveX(600, 1).OnComplete(Note("earlier"));
  TweenY(box, Space::Local, 7, 1);
  TweenScale(box, 2, 0.5f).SetEase(Ease::Linear).SetLoops(kLoopForever, LoopType::Yoyo);
  RunFrames(5);
  // From here two tweens want X. The later one decides the value even after it has ended, while
  // the earlier one still runs out its second and completes in frame 60. TweenY is not disturbed,
  // as each axis counts as a property of its own.
  MoveX(-5, 0.1f);
  TweenScale(box, 9, 0.1f);
  RunFrames(6);
  EXPECT_EQ(box->LocalScale().x, 9);
  RunFrames(49);
  EXPECT_EQ(box->LocalPosition(), Vec3(-5, 7, 0));
  EXPECT_THAT(notes, ElementsAre("earlier"));
  // Unlike the finite move, the endless pulse gets its property back. In frame 60 it has gone out
  // for 30 frames and back for 30, so the scale is 1.
  EXPECT_NEAR(box->LocalScale().x, 1, kClose) << "the endless pulse takes over again";
}

TEST_F(TweenTest, CallbacksMayDestroyKillStartOrFail) {
  const Ref<Object> other = Object::Create("Other");
  TweenScale(other, 2, 1).OnUpdate([other] { other->DestroyNow(); }).OnComplete(Note("destroyed"));
  const Tween own = MoveX(100, 1);
  // The callback is attached after the tween is made because it needs a copy of the handle to stop
  // its own tween.
  own.OnUpdate([this, own] {
    own.Kill();
    // These tweens start while the running ones are being updated, which would break an update
    // loop that keeps references into storage that grows.
    for (int i = 0; i < 50; ++i) MoveX(-1, 0);
  });
  const Tween failing = TweenScale(box, 2, 1).OnUpdate([] { throw Error("broken"); });
  RunFrames(2);
  EXPECT_EQ(X(), -1);
  // One report after two frames: a tween whose callback throws is ended and not called again.
  EXPECT_THAT(TakeUnhandled(), ElementsAre(testing::HasSubstr("broken")));
  EXPECT_THAT(notes, ElementsAre());
  EXPECT_EQ(ActiveTweenCount(), 0);
}

TEST_F(TweenTest, ASequencePlaysItsStepsInOrderEvenInOneLongFrame) {
  const auto play = [this] {
    box->SetPlacement({});
    // Each step takes its start value when its turn comes, so the last move starts at 60. Join
    // runs a step beside the one before it. The whole takes 0.1 + 0.1 + 0.1 s, or 18 frames.
    return Sequence()
        .AppendCallback(Note("start"))
        .Append(MoveX(60, 0.1f))
        .Join(TweenScale(box, 2, 0.05f).OnComplete(Note("scaled")))
        .AppendInterval(0.1f)
        .AppendCallback([this] { notes.push_back(fmt::format("at {}", X())); })
        .Append(MoveX(0, 0.1f))
        .OnComplete(Note("end"));
  };
  play();
  for (const float expected : {30, 60, 60, 60, 30, 0}) {
    RunFrames(3);
    EXPECT_NEAR(X(), expected, kClose);
  }
  EXPECT_THAT(std::exchange(notes, {}), ElementsAre("start", "scaled", "at 60", "end"));

  play();
  // One frame of a whole second covers all the steps. The callback in the middle still has to see
  // X at 60, so each step must be finished before the next begins.
  clock.Advance(1);
  world->Tick();
  EXPECT_EQ(X(), 0);
  EXPECT_THAT(notes, ElementsAre("start", "scaled", "at 60", "end"));
}

TEST_F(TweenTest, ALoopingSequenceRepeatsOrRetracesItsSteps) {
  const auto trace = [this](LoopType type) {
    box->SetPlacement({});
    Sequence().Append(MoveX(60, 0.1f)).Append(MoveX(20, 0.1f)).AppendCallback(Note("lap")).SetLoops(2, type);
    std::vector<int> places;
    for (int i = 0; i < 8; ++i) {
      RunFrames(3);
      places.push_back(RoundToInt(X()));
    }
    return places;
  };
  // A lap is 12 frames, or four samples. The fourth falls right on the border of two laps, where
  // both 20 and 0 would be right, so any value passes.
  EXPECT_THAT(trace(LoopType::Restart), ElementsAre(30, 60, 40, testing::_, 30, 60, 40, 20));
  EXPECT_THAT(notes, ElementsAre("lap", "lap"));
  // The second lap runs the steps backwards: from 20 up to 60 and then down to 0.
  EXPECT_THAT(trace(LoopType::Yoyo), ElementsAre(30, 60, 40, 20, 40, 60, 30, 0));
}

TEST_F(TweenTest, ASequenceOutlivesOneOfItsTargetsButNotAll) {
  const Ref<Object> other = Object::Create("Other");
  const Tween sequence = Sequence().Append(TweenScale(other, 2, 0.1f)).Append(MoveX(60, 0.1f)).SetLoops(kLoopForever);
  RunFrames(2);
  other->DestroyNow();
  RunFrames(7);
  // Frame 9 is three frames into the second step. The step whose target is gone still takes up its
  // time; otherwise the box would be further along.
  EXPECT_NEAR(X(), 30, kClose);
  box->DestroyNow();
  RunFrames(1);
  EXPECT_FALSE(sequence.IsActive());
}

TEST_F(TweenTest, RotatesTheShortWayOrThroughWholeTurns) {
  const struct {
    float from, to;
    Turn turn;
    float halfway;
  } cases[] = {{350, 10, Turn::Shortest, 0},
               {0, -100, Turn::Shortest, -50},
               {0, 720, Turn::Whole, 360},
               {720, 720, Turn::Whole, 360}};
  // From 350 to 10 the short way counts from -10, so halfway is 0. With whole turns a start of 720
  // counts as 0, which makes 720 to 720 two full turns with 360 in the middle.
  for (const auto& c : cases) {
    box->SetLocalRotation(c.from);
    TweenRotation(box, {0, 0, c.to}, 0.1f, c.turn).SetEase(Ease::Linear);
    RunFrames(3);
    EXPECT_NEAR(box->LocalRotation().z, c.halfway, 0.01f) << c.from << " to " << c.to;
    RunFrames(3);
  }
}

TEST_F(TweenTest, ShapedMovesPassThroughTheirMiddleAndLandExactly) {
  const struct {
    std::function<Tween()> start;
    // Empty for the shake, whose middle is random; there the test asks only that the box has left
    // its place. The path is 10 + 30 units long, so half of it ends 10 units up the second leg, at
    // (20, 20).
    std::optional<Vec2> halfway;
    Vec2 end;
  } cases[] = {
      {[&] { return PunchPosition(box, Space::Local, {8, 0, 0}, 1, 1, 0); }, Vec2(18, 10), {10, 10}},
      {[&] { return ShakePosition(box, Space::Local, {8, 8, 0}, 1); }, {}, {10, 10}},
      {[&] { return TweenJump(box, Space::Local, {30, 10, 0}, 50, 1, 1); }, Vec2(20, 60), {30, 10}},
      {[&] { return TweenPath(box, Space::Local, {{20, 10, 0}, {20, 40, 0}}, 1).SetEase(Ease::Linear); },
       Vec2(20, 20),
       {20, 40}},
  };
  for (const auto& c : cases) {
    box->SetLocalPosition(Vec2(10));
    c.start();
    RunFrames(30);
    EXPECT_NE(box->AnchoredPosition(), Vec2(10));
    if (c.halfway) EXPECT_LT(glm::distance(box->AnchoredPosition(), *c.halfway), 0.01f);
    RunFrames(30);
    EXPECT_EQ(box->AnchoredPosition(), c.end);
  }
}

// The loop has no exit of its own. When the target goes, the awaited tween ends without an error,
// and starting the next one throws ObjectDestroyed. The Ref is taken by value so that the
// coroutine keeps its own copy while suspended.
Task<> PulseForever(Ref<Object> object) {
  while (true) co_await TweenScale(object, 2, 1);
}

TEST_F(TweenTest, ALoopOfAwaitedTweensEndsWithItsTargetOrWithTheWorld) {
  const Task<> pulse = PulseForever(box);
  // This one is still waiting when the test's body ends, so taking down the world has to end it.
  PulseForever(Object::Create("Stays")).Forget();
  box->Destroy();
  RunFrames(2);
  EXPECT_TRUE(IsError<ObjectDestroyed>(pulse.Failure()));
}

}  // namespace
}  // namespace zembrel
