#include "engine/mesh/skeleton_rig.h"

#include "engine/core/log.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A leg on a hip: the hip stands a unit up and half a unit forwards, turned a quarter about y and twice as deep, the
// knee half a unit below it. The tail has no object. Kick swings the hip a quarter about x in a second, Walk steps
// along z and loops, Rest keys the hip at rest.
constexpr std::string_view kLeg = R"({
  "bones": [
    {"name": "Hip", "y": 1, "z": 0.5, "rotationY": 90, "scaleZ": 2},
    {"name": "Knee", "parent": "Hip", "y": -0.5},
    {"name": "Tail", "parent": "Hip"}
  ],
  "animations": {
    "Kick": {"bones": {"Hip": {"rotate": [{"time": 0}, {"time": 1, "x": 90}]}}},
    "Walk": {"bones": {"Knee": {"translate": [{"time": 0}, {"time": 0.5, "z": 1}],
                                "scale": [{"time": 0, "y": 2}]}}},
    "Rest": {"bones": {"Hip": {"rotate": [{"time": 0}]}, "Knee": {"translate": [{"time": 0}], "scale": [{"time": 0}]}}}
  }
})";

class SkeletonRigs : public test::EngineTest {
 protected:
  SkeletonRigs() {
    leg = Build(R"(<Object name="Leg">
      <SkeletonRig loops="Walk" rest="Rest" mix="0.1"/>
      <Object name="Hip"><Object name="Knee"/></Object>
      <Object name="Knee"/>
    </Object>)");
    rig = leg->Get<SkeletonRig>();
    rig->Load(SkeletonData::Parse(kLeg, "leg.json", [](std::string_view) { return Sprite(); }));
    hip = leg->Find("Hip");
    knee = leg->Find("Hip/Knee");
  }

  Ref<Object> leg;
  Ref<SkeletonRig> rig;
  Ref<Object> hip;
  Ref<Object> knee;
};

TEST_F(SkeletonRigs, EachBonePlacesTheObjectOfItsNameUnderItsParentsInThreeDimensions) {
  EXPECT_EQ(hip->LocalPosition(), Vec3(0, 1, 0.5f));
  EXPECT_EQ(hip->LocalRotation(), Vec3(0, 90, 0));
  EXPECT_EQ(hip->LocalScale(), Vec3(1, 1, 2));
  EXPECT_EQ(knee->LocalPosition(), Vec3(0, -0.5f, 0));
  EXPECT_EQ(rig->BoneObject("Knee"), knee);
  // The knee beside the hip is not the hip's.
  EXPECT_EQ(leg->Find("Knee")->LocalPosition(), Vec3(0));
  EXPECT_FALSE(rig->BoneObject("Tail"));
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre(HasSubstr("the bone 'Tail' of leg.json has no object")));
}

TEST_F(SkeletonRigs, ATriggerBlendsFromThePoseItFindsAndACallThatEndsGoesBackToRest) {
  rig->SetTrigger("Kick");
  Wait(0.5);
  EXPECT_NEAR(hip->LocalRotation().x, 45, 1.6f);
  // Rest, asked for in the middle of the kick, starts where the kick was and is there a blend later.
  rig->SetTrigger("Rest");
  Frames(1);
  EXPECT_NEAR(hip->LocalRotation().x, 45, 6);
  Wait(0.1);
  EXPECT_NEAR(hip->LocalRotation().x, 0, 1e-3f);

  rig->SetTrigger("Kick");
  Wait(0.98);
  EXPECT_GT(hip->LocalRotation().x, 80);
  Wait(0.2);
  EXPECT_NEAR(hip->LocalRotation().x, 0, 1e-3f) << "the kick ended, and Rest followed";
  EXPECT_EQ(rig->Player().CurrentAnimation(0), "Rest");
}

TEST_F(SkeletonRigs, ALoopingTriggerPlaysOnAndItsKeysMoveAndScaleAlongEveryAxis) {
  rig->SetTrigger("Walk");
  Wait(0.25);
  EXPECT_NEAR(knee->LocalPosition().z, 0.5f, 0.04f);
  EXPECT_EQ(knee->LocalScale(), Vec3(1, 2, 1)) << "a scale key without z leaves the depth as it is";
  Wait(2);
  EXPECT_EQ(rig->Player().CurrentAnimation(0), "Walk");
  EXPECT_FALSE(rig->HasTrigger("Run"));
  EXPECT_THROW(rig->SetTrigger("Run"), KeyNotFound);
}

}  // namespace
}  // namespace zembrel
