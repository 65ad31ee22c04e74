/*
 * Drives the "DebugPanel" screen by typing into its fields and tapping its buttons. The fixture
 * signs in and opens the panel before each test. One test swaps the shared clock behind
 * Container::NetworkTimestamp() for a fake and puts it back; the other takes one account through
 * linking, logout, login and the device id stored for it. The steps of a test build on each other,
 * so their order matters.
 */
#include "engine/canvas/button.h"
#include "engine/host/device.h"
#include "platform/sign_in.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

using testing::HasSubstr;

class DebugPanelTest : public test::SocialTest {
 protected:
  DebugPanelTest() {
    SignIn();
    Open();
  }

  // The push is not awaited; the second that follows gives the panel time to come up. Also used to
  // open it again after Back.
  void Open() {
    stack->PushAsync("DebugPanel").Forget();
    Wait(1);
  }

  // Types a local time, then taps a button under Clock/Buttons: "Internet" or "Local" decides what
  // isInternetTime says afterwards.
  void SetClock(int year, int month, int day, int hour, int minute, const std::string& button) {
    const std::pair<const char*, int> fields[] = {
        {"Year", year}, {"Month", month}, {"Day", day}, {"Hour", hour}, {"Minute", minute}};
    for (const auto& [field, value] : fields) Retype(field, std::to_string(value));
    Tap("Clock/Buttons/" + button);
    Frames(2);
  }

  static DateTime Now() { return Container::NetworkTimestamp().SystemDate(); }
};

TEST_F(DebugPanelTest, AFakeClockRunsFromTheTypedTimeUntilTheRealOneIsPutBack) {
  // Kept to compare by identity: a refused date must leave this very instance in place, and
  // Restore must bring it back.
  const auto real = Container::NetworkTimestamp().Instance();
  EXPECT_FALSE(IsVisible("Restore"));

  SetClock(2024, 2, 30, 10, 0, "Internet");
  EXPECT_EQ(Container::NetworkTimestamp().Instance(), real) << "February has no 30th";
  EXPECT_FALSE(IsVisible("Restore"));

  SetClock(2030, 1, 1, 10, 0, "Internet");
  // 10:00 plus 90 s is 10:01:30, shown as 10:01; a clock that stood still would show 10:00.
  Wait(90);
  EXPECT_EQ(Now().ToLocalTime().Format("yyyy-MM-dd HH:mm"), "2030-01-01 10:01");
  EXPECT_TRUE(Container::NetworkTimestamp().GetTime().isInternetTime);
  EXPECT_THAT(TextOf("Clock/Now"), HasSubstr("fake: internet: "));
  // A second fake replaces the first with no Restore between them.
  SetClock(2029, 6, 1, 8, 30, "Local");
  EXPECT_FALSE(Container::NetworkTimestamp().GetTime().isInternetTime);
  EXPECT_THAT(TextOf("Clock/Now"), HasSubstr(" local: 2029-06-01"));

  // The swap outlives the panel.
  Tap("DebugPanel/Back");
  Wait(1);
  Open();
  EXPECT_EQ(TextOf("Clock/Fields/Year"), "2029");
  Tap("Restore");
  Frames(2);
  EXPECT_EQ(Container::NetworkTimestamp().Instance(), real);
  EXPECT_FALSE(IsVisible("Restore"));
  EXPECT_EQ(TextOf("Clock/Fields/Year"), std::to_string(Now().ToLocalTime().Year()));
  EXPECT_EQ(TextOf("Clock/Fields/Minute"), std::to_string(Now().ToLocalTime().Minute()));
  EXPECT_THAT(TextOf("Clock/Now"), testing::Not(HasSubstr("fake")));
}

TEST_F(DebugPanelTest, SignsOutAndInByEMailAndSaysSo) {
  // The id from before the address is linked; the login by mail further down must lead back to it.
  const std::string anonymous = me.id;
  Retype("Email", "mina@example.org");
  Retype("Password", "correct horse");
  Tap("Actions/LinkEmailAccount");
  Wait(1);
  EXPECT_EQ(Toast(), "Link Email Account Success!");
  EXPECT_FALSE(Find("Actions/LinkEmailAccount")->Get<Button>()->Interactable());

  Tap("Actions/Logout");
  Frames(2);
  EXPECT_EQ(TextOf("UserId"), "");
  EXPECT_FALSE(Find("Actions/DeleteData")->Get<Button>()->Interactable());

  Retype("Password", "wrong horse");
  Tap("Actions/Login");
  Wait(1);
  EXPECT_THAT(Toast(), HasSubstr("password"));
  EXPECT_FALSE(platform::CurrentUser());
  TakeLog(LogLevel::Error);

  Retype("Password", "correct horse");
  Tap("Actions/Login");
  Wait(1);
  EXPECT_EQ(Toast(), "Login Success!");
  EXPECT_EQ(TextOf("UserId"), anonymous);
  EXPECT_TRUE(Find("Actions/DeleteData")->Get<Button>()->Interactable());

  // Another device's id on the account brings up a notice, and its OK writes this device's id
  // back.
  service->Set("users/" + me.id + "/lastConnectedDevice", "tablet");
  Wait(1);
  Tap("OK");
  Wait(1);
  EXPECT_EQ(Stored("users/{}/lastConnectedDevice", me.id), Shared<Device>().UniqueId());

  // Cleared, the account has no other device, so nothing asks and nothing writes the id but the upload.
  service->Set("users/" + me.id + "/lastConnectedDevice", realtime::Value());
  Wait(1);
  EXPECT_FALSE(IsVisible("OK"));
  EXPECT_NE(Stored("users/{}/lastConnectedDevice", me.id), Shared<Device>().UniqueId());
  Tap("Actions/UploadDeviceId");
  Settle();
  EXPECT_EQ(Stored("users/{}/lastConnectedDevice", me.id), Shared<Device>().UniqueId());
}

}  // namespace
}  // namespace zembrel::social
