/*
 * Feeds pointer and wheel events to the shared input and checks the touches that each frame
 * reports. Events are queued up between frames, and Next runs a frame and returns its touches as
 * text, so each expectation covers what happened since the one before. The last test covers the
 * wheel, which stands in for two fingers.
 */
#include "engine/canvas/input.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class TouchTest : public test::EngineTest {
 protected:
  // Each touch of the frame as "id phase".
  static std::vector<std::string> Seen() {
    // Indexed by the phase's numeric value, so the order must be that of the enum.
    static constexpr const char* kPhases[] = {"began", "moved", "stationary", "ended", "cancelled"};
    std::vector<std::string> seen;
    for (const Touch& touch : Shared<Input>().Touches()) {
      seen.push_back(fmt::format("{} {}", touch.id, kPhases[static_cast<int>(touch.phase)]));
    }
    return seen;
  }
  std::vector<std::string> Next() {
    Frames();
    return Seen();
  }

  Input& input = Shared<Input>();
};

TEST_F(TouchTest, ATouchGoesThroughItsPhasesAndTheMouseIsTouchZero) {
  input.PointerDown(kMouse, {100, 100});
  EXPECT_THAT(Next(), ElementsAre("0 began"));
  EXPECT_THAT(Next(), ElementsAre("0 stationary"));
  input.PointerMove(kMouse, {110, 100});
  EXPECT_THAT(Next(), ElementsAre("0 moved"));
  EXPECT_EQ(input.Touches().front().delta, Vec2(10, 0));
  input.PointerDown(3, {500, 500});
  input.PointerUp(kMouse, {120, 100});
  EXPECT_THAT(Next(), ElementsAre("0 ended", "3 began"));
  // A finger still down when everything is released ends as cancelled, not as ended.
  input.ReleaseAll();
  EXPECT_THAT(Next(), ElementsAre("3 cancelled"));
  EXPECT_THAT(Next(), IsEmpty());

  // A tap quicker than a frame is seen beginning, and ending in the next frame.
  input.PointerDown(kMouse, {100, 100});
  // Down and up fall into the same frame, so the end is put off to the next one and neither phase
  // is lost.
  input.PointerUp(kMouse, {100, 100});
  EXPECT_THAT(Next(), ElementsAre("0 began"));
  EXPECT_THAT(Next(), ElementsAre("0 ended"));
  EXPECT_THAT(Next(), IsEmpty());
}

TEST_F(TouchTest, WithoutMultiTouchOnlyTheFirstFingerCountsUntilItLifts) {
  input.SetMultiTouchEnabled(false);
  input.PointerDown(1, {100, 100});
  input.PointerDown(2, {300, 300});
  EXPECT_THAT(Next(), ElementsAre("1 began"));
  input.PointerMove(2, {310, 300});
  input.PointerUp(2, {310, 300});
  // With multi-touch off the wheel adds no pinching fingers either.
  input.Wheel({0, 1});
  EXPECT_THAT(Next(), ElementsAre("1 stationary"));
  // Finger 2 counts from this new press on, even in the very frame in which finger 1 ends.
  input.PointerUp(1, {100, 100});
  input.PointerDown(2, {300, 300});
  EXPECT_THAT(Next(), ElementsAre("1 ended", "2 began"));
  input.SetMultiTouchEnabled(true);
  input.PointerDown(1, {100, 100});
  EXPECT_THAT(Next(), ElementsAre("2 stationary", "1 began"));
}

TEST_F(TouchTest, TheWheelPinchesTwoFingersAroundTheMouse) {
  // Gives 0 unless there are exactly two touches, so a missing finger fails the checks instead of
  // being read out of bounds.
  const auto span = [&] {
    const auto& touches = input.Touches();
    return touches.size() == 2 ? glm::distance(touches[0].position, touches[1].position) : 0.0f;
  };
  input.PointerMove(kMouse, {400, 800});
  input.Wheel({0, 1});
  EXPECT_THAT(Next(), ElementsAre("-1 began", "-2 began"));
  const float first = span();
  // The fingers begin already spread by the first notch, not at the bare span.
  EXPECT_NEAR(first, Input::kPinchSpan * Input::kPinchSpreadPerNotch, 1e-3f);
  EXPECT_EQ((input.Touches()[0].position + input.Touches()[1].position) / 2.0f, Vec2(400, 800));

  input.Wheel({0, 2});
  EXPECT_THAT(Next(), ElementsAre("-1 moved", "-2 moved"));
  EXPECT_GT(span(), first);
  // The notches add up to 1 + 2 - 3 = 0, which brings the fingers back to the plain span.
  input.Wheel({0, -3});
  Frames();
  EXPECT_NEAR(span(), Input::kPinchSpan, 1e-3f);
  // Nothing tells when a wheel is let go, so the pinch ends after this many frames without a turn.
  Frames(Input::kPinchRestFrames);
  EXPECT_THAT(Seen(), ElementsAre("-1 ended", "-2 ended"));
  EXPECT_THAT(Next(), IsEmpty());
}

}  // namespace
}  // namespace zembrel
