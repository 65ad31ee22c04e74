/*
 * Taps an avatar button whose statistics never arrive, and checks that the wait ends in a message
 * and an error, with no panel opened.
 */
#include "social/ui/profile/avatar.h"

#include "support/social_test.h"

namespace zembrel::social {
namespace {

// Statistics that never come, as from a service that has stopped answering.
class SilentStats final : public IUserStatsProvider {
 public:
  Task<FieldMap> GetStatsAsync() override { return never.GetTask(); }

 private:
  // Nothing completes this source, so its task stays pending for as long as the provider lives.
  CompletionSource<FieldMap> never;
};

ZEMBREL_CLASS(IUserStatsProvider, SilentStats);

class AvatarTest : public test::SocialTest {};

TEST_F(AvatarTest, ATapWhoseStatisticsDoNotComeSaysSoAndTheNextTapIsTaken) {
  SignIn();
  Build(R"(<Image name="Me" size="200 200"><Button/>
             <AvatarBtn avatarImg="Me" frameImg="Me" userStatsProvider="SilentStats"/></Image>)",
        stack->GetObject());
  Frames(2);
  // The second round shows that a wait that timed out does not leave the button blocked.
  for (int tap = 0; tap < 2; ++tap) {
    Tap("Me");
    Wait(2);
    EXPECT_EQ(Toast(), "That has not gone through. Check your connection.");
    EXPECT_EQ(stack->Count(), 0);
    Wait(3);
  }
  EXPECT_EQ(TakeLog(LogLevel::Error).size(), 2);
}

}  // namespace
}  // namespace zembrel::social
