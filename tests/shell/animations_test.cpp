/*
 * Starts fades, a colour tween and a rolling counter on small scenes built from markup, waits on
 * the task of a tween, and compares the colours and text that are left with the expected end
 * values.
 */
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "shell/animation/tween_animations.h"
#include "support/engine/engine_test.h"
#include "ui/stepped_animations.h"

namespace zembrel::shell {
namespace {

using Animations = test::EngineTest;

TEST_F(Animations, FadesAndCountersEndOnTheirOwnValues) {
  const Ref<Object> card = Build("<Image color='#ff000080'><Text name='Count'/></Image>");
  const auto fade = ui::AllUiFromClearToOriginColor(card, 0.2f);
  // The fade must note the image's own alpha before it sets it to 0, since it ends there: 0x80 is
  // 128, and 128 / 255 is about 0.502.
  EXPECT_EQ(card->Get<Image>()->Alpha(), 0);
  RollingNumber(card->GetInChildren<Text>(), 0, 123456789, 0.2f, "%");
  Await(fade.task);
  EXPECT_NEAR(card->Get<Image>()->Alpha(), 0.5f, 0.01f);
  EXPECT_EQ(card->GetInChildren<Text>()->GetText(), "123456789%");
}

TEST_F(Animations, EveryActiveImageGoesFromColourToColour) {
  const auto parent = Build(R"(<Image><Image name="On"/><Image name="Off" color="#ff0000" active="false"/></Image>)");
  const Tween last = AllUiFromColorToColor(parent, Color::Black(), 0.2f, false, Color::Clear());
  // The start colour shows at once, before a frame has run.
  EXPECT_EQ(parent->Get<Image>()->GetColor(), Color::Clear());
  Await(last.AsTask());
  EXPECT_EQ(parent->Find("On")->Get<Image>()->GetColor(), Color::Black());
  EXPECT_EQ(parent->Find("Off")->Get<Image>()->GetColor(), Color::FromBytes(255, 0, 0, 255));
}

}  // namespace
}  // namespace zembrel::shell
