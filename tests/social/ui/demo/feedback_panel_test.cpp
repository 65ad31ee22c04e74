#include "engine/scene/templates.h"
#include "services/feedback.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

// A section that is written when the test says so, as a slow disk or a slow read would be.
CompletionSource<> sectionWritten;

struct HeldSection final : services::ISectionProvider {
  static void Describe(Fields<HeldSection>&) {}
  Task<std::string> AppendAsync(std::string report) override {
    co_await sectionWritten.GetTask();
    co_return report + "held section\n";
  }
};
ZEMBREL_CLASS(services::ISectionProvider, HeldSection);

using FeedbackPanelTest = test::SocialTest;

// A notice that comes up while a report is being sent, such as another device's sign-in, is left to the player: the
// report's panel closes itself once it is on top again.
TEST_F(FeedbackPanelTest, ASentReportClosesItsOwnPanelAndNotANoticeThatCameMeanwhile) {
  sectionWritten = CompletionSource<>();
  SignIn();
  Shared<Templates>().AddText("HeldFeedbackPanel", R"(<Dialog window="920 1040" onClose="Close">
      <FeedbackPanel input="Report" counter="Count" sendBtn="Send"><sections class="HeldSection"/></FeedbackPanel>
      <Field name="Report" anchor="top" pos="0 -130" size="800 570"/>
      <Text name="Count" anchor="top" pos="0 -712" size="780 56"/>
      <GreenButton name="Send" anchor="bottom" pos="0 70"/></Dialog>)");
  stack->PushAsync("HeldFeedbackPanel").Forget();
  Wait(1);
  Retype("Report", "More gems, please");
  Tap("Send");
  Wait(1);
  const Task<bool> notice = Prompt().ShowOkPanelAsync("Out of the clan", "Ask to join again later.");
  Wait(1);
  sectionWritten.SetResult();
  Wait(2);

  ASSERT_EQ(stack->Count(), 2);
  EXPECT_EQ(stack->TopPanel()->GetObject().Name(), "OkCancelPanel");
  EXPECT_FALSE(notice.IsDone());
  Tap("OK");
  EXPECT_TRUE(Await(notice));
  Wait(1);
  EXPECT_EQ(stack->Count(), 0) << "the report's panel has closed after the notice";
  Shared<DataFolder>().WaitUntilIdle();
  const auto file = std::filesystem::directory_iterator(DataPath() / "Feedback")->path().filename();
  EXPECT_EQ(*Shared<DataFolder>().Read("Feedback" / file), "More gems, please\n\nheld section\n");
}

}  // namespace
}  // namespace zembrel::social
