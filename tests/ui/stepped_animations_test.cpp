/*
 * Checks animations that advance once per fixed step of 0.02 s, by sampling a value of the target
 * at each step and comparing the whole series. Starting one gives a task to wait on and a source
 * to cancel it with. The step counts come about in two ways, by dividing the duration by the
 * interval or by summing steps in floats, and the two can differ by one for the same duration.
 * Further tests cover how an animation ends: by running out, by being cancelled, by its target
 * being switched off or destroyed, or by failing at the call.
 */
#include "ui/stepped_animations.h"

#include <limits>

#include "engine/async/scheduler.h"
#include "engine/canvas/image.h"
#include "engine/sprites/world_sprite.h"
#include "support/engine/engine_test.h"

namespace zembrel::ui {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

class SteppedAnimations : public test::EngineTest {
 protected:
  // Samples `probe` at the start of every fixed step, before the animation's own step, until it ends, and once more
  // after: n steps take n + 1 fixed steps, the last of them the wait after the last step.
  std::vector<float> StepsOf(const std::function<SteppedAnimation()>& start, const std::function<float()>& probe) {
    std::vector<float> samples;
    Task<> task;
    // Subscribed before the animation starts, which is what lets the probe see each value before
    // the step changes it. The callback refers to the task, so the task is declared first and
    // outlives the subscription.
    const Subscription watch = Scheduler::Current().On(Phase::FixedStep, [&] {
      // Once the task is done, further fixed steps in the same wait add no samples.
      if (!task.IsDone()) samples.push_back(probe());
    });
    task = start().task;
    Await(task);
    // The value after the end closes the series, so n steps give n + 2 samples: five steps of a
    // turn give seven.
    samples.push_back(probe());
    return samples;
  }

  Ref<Object> target = Object::Create("Target");
};

TEST_F(SteppedAnimations, FixedStepDelaysSumTheirStepsInSinglePrecision) {
  struct Case {
    float seconds;
    int steps;
  };
  // 0.1 takes six steps: five steps of 0.02 add up to just under 0.1 in floats.
  for (const Case& c : {Case{0, 1}, Case{0.02f, 1}, Case{0.04f, 2}, Case{0.1f, 6}, Case{0.5f, 25}}) {
    int steps = 0;
    // The subscription lives for one pass of the loop, so each case counts only its own steps.
    const Subscription count = Scheduler::Current().On(Phase::FixedStep, [&] { ++steps; });
    Await(FixedStepDelay(c.seconds));
    EXPECT_EQ(steps, c.steps) << c.seconds << " s";
  }
}

TEST_F(SteppedAnimations, EachStepLandsOnAFixedStepFromTheFirstOneAfterTheCall) {
  struct Case {
    const char* name;
    std::function<SteppedAnimation()> start;
    std::function<float()> probe;
    std::vector<float> samples;
  };
  // The number of steps is the duration divided by 0.02 and cut to a whole number: 0.25 s gives
  // 12.5, so 12 steps, and going from 1 to 13 adds 1 at each. The last value appears twice, before
  // and after the closing wait. With 0.01 s there are no steps, so the scale stays at its start of
  // 0.5 and never gets to 2.
  const std::vector<Case> cases{
      {"a quarter turn in five steps",
       [&] { return RotatingZ(target, 90, 0.1f); },
       [&] { return target->LocalRotation().z; },
       {0, 18, 36, 54, 72, 90, 90}},
      {"12 steps for 0.25 s, ending on the end value",
       [&] { return Expanding(target, 13, kKeepAxis, 1, 0.25f); },
       [&] { return target->LocalScale().x; },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13}},
      {"shrinking to nothing",
       [&] { return ExpandOnce(target, 1, 0, 0.06f); },
       [&] { return target->LocalScale().y; },
       {1, 2.0f / 3, 1.0f / 3, 0, 0}},
      {"a duration under one step only sets the start",
       [&] { return ExpandOnce(target, 0.5f, 2, 0.01f); },
       [&] { return target->LocalScale().z; },
       {0.5f, 0.5f}},
      {"a step of no length takes none",
       [&] { return RotatingZ(target, 90, 0.1f, {}, 0); },
       [&] { return target->LocalRotation().z; },
       {0, 0}},
      {"moving by an offset",
       [&] { return LocalMoving(target, 30, 0, 0, 0.06f); },
       [&] { return target->LocalPosition().x; },
       {0, 10, 20, 30, 30}},
  };
  for (const Case& c : cases) {
    // All cases share one target, and each leaves it at its end value. The turn and the move start
    // from where the target stands, so their samples would be off without this.
    target->SetLocalScale(1);
    target->SetLocalRotation(0.0f);
    target->SetLocalPosition(Vec3(0));
    EXPECT_THAT(StepsOf(c.start, c.probe), Pointwise(FloatNear(1e-4f), c.samples)) << c.name;
  }
}

TEST(SteppedAnimationCounts, EveryDurationAndIntervalGiveAWholeCount) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  struct Case {
    float duration;
    float interval;
    int steps;
  };
  // Fractions are cut towards zero, so 12.5 becomes 12, and a negative duration or interval gives
  // a negative count. A zero interval, a NaN or an infinity gives 0, while a finite quotient too
  // large for an int, such as 1e12 / 0.02, stops at the largest int. Converting such values
  // directly to int would be undefined behaviour in C++.
  for (const Case& c : {Case{0.25f, 0.02f, 12}, Case{-0.1f, 0.02f, -5}, Case{1, 0, 0}, Case{0, 0, 0},
                        Case{1, -0.02f, -50}, Case{kNan, 0.02f, 0}, Case{kInfinity, 0.02f, 0}, Case{1, kInfinity, 0},
                        Case{1e12f, 0.02f, std::numeric_limits<int>::max()}}) {
    EXPECT_EQ(StepCount(c.duration, c.interval), c.steps) << c.duration << " s in steps of " << c.interval;
  }
}

TEST_F(SteppedAnimations, APopInOvershootsAndSettlesWithoutAFinalSnap) {
  const std::vector<float> samples =
      StepsOf([&] { return ExpandTwice(target, 0.2f, 1.2f, 0.3f, 1, 0.1f); }, [&] { return target->LocalScale().x; });
  EXPECT_FLOAT_EQ(samples[0], 0.2f);
  EXPECT_NEAR(samples[15], 1.2f, 1e-4f);  // after 15 steps
  EXPECT_NEAR(samples.back(), 1, 1e-4f);  // 5 more, and one step between the two parts
  // The first part takes 15 steps and a wait, the second 5 steps and a wait: 22 fixed steps, each
  // with a sample, and one sample after the end.
  EXPECT_EQ(samples.size(), 23u);
}

TEST_F(SteppedAnimations, CancellingEndsAtOnceWhereTheLastStepLeftAndSwitchingOffEndsNormally) {
  const auto growing = Expanding(target, 3, 3, 3, 1);
  Wait(0.2);
  const float reached = target->LocalScale().x;
  growing.source.Cancel();
  // No time passes between the cancel and this check, so the task has to end within the call to
  // Cancel.
  ASSERT_TRUE(growing.task.IsDone());
  EXPECT_THROW(growing.task.Result(), Cancelled);
  Wait(0.2);
  EXPECT_EQ(target->LocalScale().x, reached);
  // Without this, an animation that had never started would pass the comparison above.
  EXPECT_GT(reached, 1);

  const auto shaking = Shaking2D(target, true, true, 5, 1);
  Wait(0.1);
  shaking.source.Cancel();
  EXPECT_NE(target->WorldPosition(), Vec3(0));  // a cancelled shake is not put back

  // The cancelled shake left the target off its place, and the move and the limits below count
  // from zero.
  target->SetLocalPosition(Vec3(0));
  const auto moving = LocalMoving(target, 100, 0, 0, 1);
  Wait(0.2);
  target->SetActive(false);
  // Returns without throwing: switching the target off ends the task as finished, where a cancel
  // makes it throw Cancelled.
  Await(moving.task);
  const float stopped = target->LocalPosition().x;
  target->SetActive(true);
  Wait(0.2);
  EXPECT_EQ(target->LocalPosition().x, stopped);
  // After 0.2 s of a move that takes 1 s, the target is about 20 of the 100 along, so below 50
  // means that it did stop early.
  EXPECT_THAT(stopped, testing::AllOf(testing::Gt(0.0f), testing::Lt(50.0f)));
}

// The target of each is destroyed part of the way through: the animation ends as if it had run its course.
TEST_F(SteppedAnimations, ADestroyedTargetEndsEachOfThemQuietly) {
  const std::pair<const char*, std::function<SteppedAnimation(Ref<Object>)>> kinds[] = {
      {"Expanding", [](Ref<Object> t) { return Expanding(t, 2, 2, 2, 0.2f); }},
      {"ExpandOnce", [](Ref<Object> t) { return ExpandOnce(t, 0.5f, 2, 0.2f); }},
      {"ExpandTwice", [](Ref<Object> t) { return ExpandTwice(t, 0.5f, 2, 0.2f, 1, 0.2f); }},
      {"LocalMoving", [](Ref<Object> t) { return LocalMoving(t, 100, 0, 0, 0.2f); }},
      {"LocalMovingCircle", [](Ref<Object> t) { return LocalMovingCircle(t, {0, 0}, {2, 0}, 0, 0.2f); }},
      {"Shaking2D", [](Ref<Object> t) { return Shaking2D(t, true, true, 5, 0.2f); }},
      {"RotatingZ", [](Ref<Object> t) { return RotatingZ(t, 90, 0.2f); }},
  };
  for (const auto& [name, start] : kinds) {
    // Each kind gets an object of its own, since the one before has been destroyed.
    const Ref<Object> doomed = Object::Create(name);
    const SteppedAnimation animation = start(doomed);
    Wait(0.1);
    doomed->Destroy();
    // Long enough for the longest of them, the 0.4 s of ExpandTwice, to have run out even if the
    // destruction had not ended it.
    Wait(0.5);
    ASSERT_TRUE(animation.task.IsDone()) << name;
    EXPECT_NO_THROW(animation.task.Result()) << name;
  }
}

// Each of them reads or sets its target at the call, and so finds there that it is gone; the turn alone reads nothing
// then, and ends at the first fixed step.
TEST_F(SteppedAnimations, ATargetGoneBeforeTheCallIsFoundThereByAllButTheTurn) {
  const Ref<Object> gone = Object::Create("Gone");
  // Taken while the object still exists, so that the colouring calls below have a reference to a
  // graphic that has since gone.
  const Ref<Graphic> goneGraphic = gone->Add<Image>();
  gone->Destroy();
  // Lets frames pass after the destruction, so that the object is gone before the first call.
  Frames();
  const std::pair<const char*, std::function<SteppedAnimation()>> kinds[] = {
      {"Expanding", [&] { return Expanding(gone, 2, 2, 2, 0.2f); }},
      {"ExpandOnce", [&] { return ExpandOnce(gone, 0.5f, 2, 0.2f); }},
      {"ExpandTwice", [&] { return ExpandTwice(gone, 0.5f, 2, 0.2f, 1, 0.2f); }},
      {"LocalMoving", [&] { return LocalMoving(gone, 100, 0, 0, 0.2f); }},
      {"LocalMovingCircle", [&] { return LocalMovingCircle(gone, {0, 0}, {2, 0}, 0, 0.2f); }},
      {"Shaking2D", [&] { return Shaking2D(gone, true, true, 5, 0.2f); }},
      {"UiColoring", [&] { return UiColoring(goneGraphic, Color::Black(), 0.2f); }},
      {"AllUiColoring", [&] { return AllUiColoring({goneGraphic}, {Color::Black()}, {Color::White()}, 0.2f); }},
      {"AllUiFromColorToColor", [&] { return AllUiFromColorToColor(gone, Color::Black(), Color::White(), 0.2f); }},
  };
  // The exception comes out of the call itself, so there is no task to wait on.
  for (const auto& [name, start] : kinds) EXPECT_THROW(start(), ObjectDestroyed) << name;

  int steps = 0;
  const Subscription count = Scheduler::Current().On(Phase::FixedStep, [&] { ++steps; });
  const SteppedAnimation turning = RotatingZ(gone, 90, 0.2f);
  Await(turning.task);
  EXPECT_EQ(steps, 1);
}

TEST_F(SteppedAnimations, TimeScaleZeroHoldsThemStill) {
  const auto turning = RotatingZ(target, 90, 0.5f);
  Wait(0.1);
  const float before = target->LocalRotation().z;
  Time::SetScale(0);
  // Twice the length of the whole turn, so it would have finished here if it did not follow the
  // time scale.
  Wait(1);
  EXPECT_EQ(target->LocalRotation().z, before);
  Time::SetScale(1);
  Await(turning.task);
  EXPECT_NEAR(target->LocalRotation().z, 90, 1e-3f);
}

TEST_F(SteppedAnimations, ArcsTakeTheShorterOrTheLongerHalfAndShakesComeBack) {
  struct Case {
    bool minLen;
    Vec2 halfway;
  };
  // The ends lie 2 apart, so an arc that is a half circle passes 1 below or 1 above their middle.
  // The move takes 0.4 s, or 20 steps, which puts sample 10 halfway. The start is given in the
  // call, so the second pass need not put the target back.
  for (const Case& c : {Case{true, {1, -1}}, Case{false, {1, 1}}}) {
    const std::vector<float> ys = StepsOf([&] { return LocalMovingCircle(target, {0, 0}, {2, 0}, 0, 0.4f, c.minLen); },
                                          [&] { return target->LocalPosition().y; });
    EXPECT_NEAR(ys[10], c.halfway.y, 1e-4f) << c.minLen;
    EXPECT_NEAR(target->LocalPosition().x, 2, 1e-4f);
    EXPECT_NEAR(target->LocalPosition().y, 0, 1e-4f);
  }

  // Away from the origin, so that coming back to the old place can be told from being set to zero.
  target->SetLocalPosition(Vec3(7, 0, 0));
  const std::vector<float> xs =
      StepsOf([&] { return Shaking2D(target, true, false, 5, 0.3f); }, [&] { return target->WorldPosition().x; });
  EXPECT_EQ(xs.size(), 18u);  // 16 shakes: 15 intervals add up to just under 0.3
  EXPECT_THAT(xs, testing::Each(FloatNear(target->WorldPosition().x, 1e-4f)));  // only up and down
  EXPECT_EQ(target->LocalPosition(), Vec3(7, 0, 0));
}

// A shake that starts while another still moves the target shakes it about the same place, and whichever ends last,
// or goes on after the other is cancelled, leaves it there.
TEST_F(SteppedAnimations, OverlappingShakesPutTheTargetBackWhereItStoodBeforeTheFirst) {
  struct Case {
    const char* name;
    float first;
    float second;
    bool cancelFirst;
  };
  // The cases let either shake be the last to end, and the third takes the first away while the
  // second is running.
  const Vec3 rest(7, 3, 0);
  for (const Case& c : {Case{"the second ends last", 0.3f, 0.3f, false}, Case{"the first ends last", 0.6f, 0.1f, false},
                        Case{"the first is cancelled", 0.3f, 0.3f, true}}) {
    target->SetWorldPosition(rest);
    const auto first = Shaking2D(target, true, true, 5, c.first);
    Wait(0.1);
    const auto second = Shaking2D(target, true, true, 5, c.second);
    if (c.cancelFirst) first.source.Cancel();
    Wait(0.04);
    // Each axis moves by at most 5, so the farthest corner is about 7.07 from the rest position. A
    // second shake centred on the place where the first had pushed the target could go beyond
    // that.
    EXPECT_LE(glm::distance(target->WorldPosition(), rest), 5 * std::sqrt(2.f) + 1e-4f) << c.name;
    // Outlasts the longest shake, 0.6 s, so both have ended whichever came last.
    Wait(1);
    ASSERT_TRUE(first.task.IsDone() && second.task.IsDone()) << c.name;
    EXPECT_EQ(target->WorldPosition(), rest) << c.name;
  }
}

TEST_F(SteppedAnimations, ColoursFadeEvenlyAndDestroyedGraphicsArePassedOver) {
  const Ref<Object> card =
      Build(R"(<Image color="#ff000080"><Image name="Gone"/><Image name="Off" active="false"/></Image>)");
  const Ref<Image> gone = card->Find("Gone")->Get<Image>();
  const std::vector<float> alphas = StepsOf(
      [&] {
        // The fade collects its graphics while Gone still exists. Destroying it before the first
        // step means that each step meets a graphic that is no longer there, and the card must
        // fade on regardless.
        const auto fade = AllUiFromOriginColorToClear(card, 0.1f);
        gone->GetObject().Destroy();
        return fade;
      },
      [&] { return card->Get<Image>()->Alpha(); });
  // The alpha 0x80 is 128 / 255, about 0.502, and five steps take off about 0.1 each.
  EXPECT_THAT(alphas, Pointwise(FloatNear(1e-3f), std::vector<float>{0.502f, 0.402f, 0.301f, 0.201f, 0.1f, 0, 0}));
  EXPECT_EQ(card->Find("Off")->Get<Image>()->Alpha(), 1);  // inactive graphics are not collected

  // A colour short for the graphics given changes none of them, not even those it has colours for.
  const Ref<Image> off = card->Find("Off")->Get<Image>();
  // Kept before the calls that fail, to show afterwards that neither of them touched the card.
  const Color faded = card->Get<Image>()->GetColor();
  EXPECT_THROW(AllUiColoring({off, card->Get<Image>()}, {Color::Black(), Color::Black()}, {Color::Black()}, 0.1f),
               InvalidArgument);
  EXPECT_THROW(AllUiColoring({off, card->Get<Image>()}, {Color::Black()}, {Color::Black(), Color::Black()}, 0.1f),
               InvalidArgument);
  EXPECT_EQ(off->GetColor(), Color::White());
  EXPECT_EQ(card->Get<Image>()->GetColor(), faded);

  const auto tint = UiColoring(card->Get<Image>(), Color::White(), 0.04f);
  Await(tint.task);
  EXPECT_EQ(card->Get<Image>()->GetColor(), Color::White());
}

TEST_F(SteppedAnimations, WorldSpritesFadeInStepsAndStopWhenSwitchedOff) {
  const Ref<SpriteRenderer> sr = target->Add<SpriteRenderer>();
  SpriteRenderer& sprite = *sr;
  sprite.SetColor(Color(1, 1, 1, 1));
  // Four steps of 0.25 take the alpha from 1 to 0, and the colour it ends on is where the next
  // fade starts.
  const std::vector<float> alphas =
      StepsOf([&] { return SrColoring(sr, Color(1, 1, 1, 0), 0.08f); }, [&] { return sprite.GetColor().a; });
  EXPECT_THAT(alphas, Pointwise(FloatNear(1e-5f), std::vector<float>{1, 0.75f, 0.5f, 0.25f, 0, 0}));

  const auto back = SrColoring(sr, Color(1, 0, 0, 1), 0.1f);
  // Five steps raise the alpha by 0.2 each, so it is first above 0.3 at about 0.4, with steps
  // still to go when the target is switched off.
  RunUntil([&] { return sprite.GetColor().a > 0.3f; });
  target->SetActive(false);
  const Color whenOff = sprite.GetColor();
  Await(back.task);
  EXPECT_EQ(sprite.GetColor(), whenOff);  // it stopped where it was, short of opaque red
  EXPECT_LT(whenOff.a, 1);
}

}  // namespace
}  // namespace zembrel::ui
