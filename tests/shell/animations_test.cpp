#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "shell/animation/stepped_animations.h"
#include "shell/animation/tween_animations.h"
#include "support/engine/engine_test.h"

namespace zembrel::shell {
namespace {

using Animations = test::EngineTest;

TEST_F(Animations, ScaleStepsOvershootSettleAndStopWhenCancelled) {
  const Ref<Object> badge = Object::Create("Badge");
  const auto twice = ExpandTwice(badge, 0.8f, 1.1f, 0.1f, 1.0f, 0.06f);
  EXPECT_FLOAT_EQ(badge->LocalScale().x, 0.8f);
  RunUntil([&] { return badge->LocalScale().x > 1.09f; });
  Await(twice.task);
  EXPECT_NEAR(badge->LocalScale().x, 1, 1e-4);

  Await(Expanding(badge, 2, 2, 2, 0.01f).task);
  const auto wide = Expanding(badge, 3, kKeepAxis, kKeepAxis, 1);
  Wait(0.5);
  wide.source.Cancel();
  EXPECT_THROW(Await(wide.task), Cancelled);
  EXPECT_THAT(badge->LocalScale().x, testing::AllOf(testing::Gt(1.1f), testing::Lt(2.5f)));
  EXPECT_NEAR(badge->LocalScale().y, 1, 1e-4);
}

TEST_F(Animations, AnArcPassesBelowItsChordAndAShakeComesBack) {
  const Ref<Object> gem = Object::Create("Gem");
  const auto arc = LocalMovingCircle(gem, {0, 0}, {100, 0}, 0, 0.4f);
  RunUntil([&] { return gem->LocalPosition().y < -49; });
  Await(arc.task);
  Await(Shaking2D(gem, true, true, 5, 0.3f).task);
  EXPECT_LT(glm::distance(gem->LocalPosition(), Vec3(100, 0, 0)), 0.01f);
}

TEST_F(Animations, FadesAndCountersEndOnTheirOwnValues) {
  const Ref<Object> card = Build("<Image color='#ff000080'><Text name='Count'/></Image>");
  const auto fade = AllUiFromClearToOriginColor(card, 0.2f);
  EXPECT_EQ(card->Get<Image>()->Alpha(), 0);
  RollingNumber(card->GetInChildren<Text>(), 0, 123456789, 0.2f, "%");
  Await(fade.task);
  EXPECT_NEAR(card->Get<Image>()->Alpha(), 0.5f, 0.01f);
  EXPECT_EQ(card->GetInChildren<Text>()->GetText(), "123456789%");
}

TEST_F(Animations, EveryActiveImageGoesFromColourToColour) {
  const auto parent = Build(R"(<Image><Image name="On"/><Image name="Off" color="#ff0000" active="false"/></Image>)");
  const Tween last = AllUiFromColorToColor(parent, Color::Black(), 0.2f, false, Color::Clear());
  EXPECT_EQ(parent->Get<Image>()->GetColor(), Color::Clear());
  Await(last.AsTask());
  EXPECT_EQ(parent->Find("On")->Get<Image>()->GetColor(), Color::Black());
  EXPECT_EQ(parent->Find("Off")->Get<Image>()->GetColor(), Color::FromBytes(255, 0, 0, 255));
}

}  // namespace
}  // namespace zembrel::shell
