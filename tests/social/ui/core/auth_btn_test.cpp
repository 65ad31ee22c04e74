#include "social/backend/writers.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

using testing::HasSubstr;

class AuthBtnTest : public test::SocialTest {
 protected:
  AuthBtnTest() {
    SignIn();
    Instantiate("AccountLinkButton", stack->GetObject());
    root->OnRequireReload().Subscribe(root.Get(), [this] { ++reloads; });
  }

  void Enter(const std::string& name, const std::string& password) {
    Tap("Window/Name");
    Type(name);
    Tap("Window/Password");
    Type(password);
    Tap("Continue");
    Wait(0.5);
  }

  int reloads = 0;
};

TEST_F(AuthBtnTest, LinksTheAccountAndLogsOutWithoutLeavingIt) {
  Tap("AccountLinkButton");
  Wait(0.5);
  // The account dialog dims the screen alone, without the loading overlay of the tap under it.
  EXPECT_TRUE(IsVisible("Window/Name"));
  EXPECT_FALSE(IsVisible("LoadingOverlay"));
  Tap("Close");
  Wait(0.5);
  EXPECT_EQ(Time::Scale(), 1);
  EXPECT_FALSE(IsVisible("PromptToast"));
  EXPECT_TRUE(platform::CurrentUser()->isAnonymous);

  me.Client().GoOffline();
  IncAsync(User::Currency(), 50).Forget();
  Tap("AccountLinkButton");
  Enter("ann", "abc");
  EXPECT_EQ(Time::Scale(), 0);
  EXPECT_THAT(TextOf("Problem"), HasSubstr("6"));
  Enter("", "def");
  EXPECT_EQ(TextOf("AccountLinkButton"), "Log out");
  EXPECT_EQ(Stored("users/{}/currency", me.id), 550);

  Tap("AccountLinkButton");
  Frames();
  EXPECT_EQ(TextOf("AccountLinkButton"), "Link account");
  EXPECT_EQ(User::Id(), me.id);
  EXPECT_FALSE(platform::CurrentUser()->isAnonymous);
  EXPECT_EQ(reloads, 0);
}

TEST_F(AuthBtnTest, AnIdentityThatIsTakenOpensItsAccountOnlyWithItsPassword) {
  const Player ann = AddPlayer("Ann");
  Await(platform::LinkAsync(platform::Credential::Social("ann", "secret")));
  As(me);

  Tap("AccountLinkButton");
  Enter("ann", "guessed");
  EXPECT_THAT(TextOf("PromptToast"), HasSubstr("password"));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre(testing::Not(HasSubstr("guessed"))));
  EXPECT_EQ(TextOf("AccountLinkButton"), "Link account");
  EXPECT_EQ(User::Id(), me.id);

  Tap("AccountLinkButton");
  Enter("ann", "secret");
  EXPECT_EQ(User::Id(), ann.id);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(Stored("users/{}/name", ann.id), "Ann");
  EXPECT_EQ(TextOf("AccountLinkButton"), "Log out");
}

// Another device signs in while the player is linking this one: it stays offline until the player takes the account
// back, and so sets back nothing that the other device writes meanwhile.
TEST_F(AuthBtnTest, ALinkWhileAnotherDeviceHasTheAccountLeavesThisOneOffline) {
  Tap("AccountLinkButton");
  service->Set("users/" + me.id + "/lastConnectedDevice", "tablet");
  RunUntil([&] { return stack->Count() == 1; });
  Enter("mina", "secret");
  EXPECT_EQ(TextOf("AccountLinkButton"), "Log out");
  EXPECT_FALSE(me.Client().IsConnected());
  service->Set("users/" + me.id + "/currency", 900);  // the other device's play
  SuppressWriteCanceledException(platform::SetValueAsync(User::Currency(), 520)).Forget();
  Wait(2);
  EXPECT_EQ(Stored("users/{}/currency", me.id), 900);

  Tap("OK");
  Wait(1);
  EXPECT_TRUE(me.Client().IsConnected());
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(Stored("users/{}/currency", me.id), 900);
  EXPECT_FALSE(platform::CurrentUser()->isAnonymous);
}

// The time limit ends the wait and not the work: the label follows the answer that comes after the toast.
TEST_F(AuthBtnTest, AnAnswerAfterTheTimeLimitSetsTheLabelAsItTurnsOut) {
  const Player ann = AddPlayer("Ann");
  Await(platform::LinkAsync(platform::Credential::Social("ann", "secret")));
  As(me);
  const auto enterWhileStalled = [this](const std::string& name, const std::string& password) {
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    Tap("AccountLinkButton");
    Enter(name, password);
    EXPECT_EQ(Toast(), "");
    EXPECT_TRUE(IsVisible("LoadingOverlay")) << "the sign-in under way";
    Wait(10);
    EXPECT_EQ(Toast(), "That has not gone through. Check your connection.");
    EXPECT_EQ(TextOf("AccountLinkButton"), "Link account");
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Settle();
  };

  enterWhileStalled("mina", "secret");
  EXPECT_FALSE(platform::CurrentUser()->isAnonymous);
  EXPECT_EQ(TextOf("AccountLinkButton"), "Log out");
  TakeLog(LogLevel::Error);

  Tap("AccountLinkButton");
  Frames();
  enterWhileStalled("ann", "guessed");
  EXPECT_EQ(User::Id(), me.id);
  EXPECT_EQ(TextOf("AccountLinkButton"), "Link account");
  Instantiate("AccountLinkButton", stack->GetObject())->SetName("Again");
  Frames(2);
  EXPECT_EQ(TextOf("Again"), "Link account") << "the refusal is remembered";
  TakeLog(LogLevel::Error);
}

// Told the link has not gone through, the player tries again while the first answer is still on its way.
TEST_F(AuthBtnTest, ATryAgainWhileTheFirstAnswerIsLateEndsLinked) {
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("AccountLinkButton");
  Enter("mina", "secret");
  Wait(10);
  EXPECT_EQ(Toast(), "That has not gone through. Check your connection.");
  // The link comes back before the client gives a stalled request up, 15 s after it was sent.
  Wait(1);
  EXPECT_EQ(TextOf("AccountLinkButton"), "Link account");
  Tap("AccountLinkButton");
  Enter("mina", "secret");
  Wait(1);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Settle();
  Wait(11);
  Settle();
  EXPECT_FALSE(platform::CurrentUser()->isAnonymous);
  EXPECT_EQ(User::Id(), me.id);
  EXPECT_EQ(TextOf("AccountLinkButton"), "Log out");
  for (const auto& line : TakeLog(LogLevel::Warning)) ADD_FAILURE() << line;
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre("The operation timed out"));
}

// The first answer, a refusal, comes while the second try waits for it: the second is sent, and its link is kept.
TEST_F(AuthBtnTest, ALateRefusalDoesNotLogOutTheTryThatWaitedForIt) {
  AddPlayer("Ann");
  Await(platform::LinkAsync(platform::Credential::Social("ann", "secret")));
  As(me);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("AccountLinkButton");
  Enter("ann", "guessed");
  Wait(10);
  Tap("AccountLinkButton");
  Enter("mina", "secret");
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Settle();
  EXPECT_FALSE(platform::CurrentUser()->isAnonymous);
  EXPECT_EQ(User::Id(), me.id);
  EXPECT_EQ(TextOf("AccountLinkButton"), "Log out");
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Contains(HasSubstr("after its time limit")));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre("The operation timed out"));
}

TEST_F(AuthBtnTest, AProviderThatNeverGetsReadyDoesNotKeepTheOverlayUp) {
  Build(R"(<BlueButton name="Platform"><PlatformAuthBtn labelText="Label" loginKey="accountLogin"/></BlueButton>)",
        stack->GetObject());
  Tap("Platform");
  Wait(10.5);
  EXPECT_FALSE(IsVisible("LoadingOverlay"));
  EXPECT_EQ(TakeLog(LogLevel::Error).size(), 1);
}

}  // namespace
}  // namespace zembrel::social
