/*
 * Starts the demo's loading screen on a cut link and checks that it shows the problem, then signs
 * in and opens a panel once the link is back.
 */
#include "support/social_test.h"

namespace zembrel::social {
namespace {

using DemoShellTest = test::SocialTest;

// A first start on a cut link says why, and signs in once the link is back.
TEST_F(DemoShellTest, ASignInThatFailsIsTriedAgainUntilTheLinkLetsItThrough) {
  // An empty panel is enough here, as the test only counts what is on the stack.
  Shared<Templates>().AddText("DemoMainPanel", R"(<Object><UIPanel/></Object>)");
  StartRoot();
  // Cut before the scene is built, so that the first sign-in already fails.
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  const Ref<Object> demo = Build(R"(<Object name="Demo">
      <Object name="Screens"><Canvas/><DemoPanelFactory/><UIStack panelFactory="."/></Object>
      <Canvas name="Loading" sortingLayer="Cover">
        <DemoLoadingPanel uiStack="Screens" problemText="Problem"><tasks class="LoginTask"/></DemoLoadingPanel>
        <Text name="Problem" size="900 300"/>
      </Canvas></Object>)");
  const Ref<ui::UIStack> screens = demo->Find("Screens")->Get<ui::UIStack>();
  const Ref<Object> loading = demo->Find("Loading");
  Wait(15);
  EXPECT_THAT(TextOf("Problem"), testing::HasSubstr("cannot be reached"));
  EXPECT_EQ(screens->Count(), 0);

  me.Client().SetLinkFault(realtime::LinkFault::None);
  // Nothing is tapped: only the link has changed, so the retry has to come from the loading screen
  // itself.
  RunUntil([&] { return screens->Count() == 1; }, 10);
  EXPECT_FALSE(User::Id().empty());
  Frames(2);
  EXPECT_FALSE(loading) << "the loading screen has gone";
  TakeLog(LogLevel::Error);
  TakeLog(LogLevel::Warning);
}

}  // namespace
}  // namespace zembrel::social
