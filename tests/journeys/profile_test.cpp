/*
 * Plays through the profile windows and the social demo as a player would, with taps and typed
 * text, and then checks the result in the database, the toasts and the visible buttons. One
 * fixture holds the shared steps, and the demo's fixture builds on it for the toast and for its
 * own start. Another player's data is written straight into the embedded service, while the
 * player's own changes go through the windows and over a link that the tests stall, cut or
 * restore. Order matters throughout: data is seeded before a profile is opened, and the link is up
 * and synced before stored values are read back.
 */
#include "engine/canvas/camera.h"
#include "engine/canvas/input_field.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/launch_options.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "services/localization/localization.h"
#include "social/backend/records.h"
#include "social/ui/core/container.h"
#include "social/ui/profile/open_profile.h"
#include "support/journey/journey_test.h"
#include "ui/ui_stack.h"

namespace zembrel {
namespace {

using realtime::Value;
using services::Tr;

class Profile : public test::JourneyTest {
 protected:
  // Needs the profile's edit window on top, since the button belongs to its name box.
  void OpenRename() {
    Tap("NameBox/Rename");
    Until("RenamePanel");
  }

  // Starts at home as Tobi's friend, on both sides, and opens his profile. Gives Tobi's entry for the player.
  std::string OpenFriendsProfile() {
    StartAtHome();
    // The entry in Tobi's list, not in the player's own, is what the tests read back to see how
    // the friendship stands from his side.
    const std::string theirEntry = "friends/friendsList/tobi/" + Uid();
    const Value friends = Value::Map{{"isStillFriend", true}, {"chatKey", "chat"}};
    // One commit writes Tobi's name and both sides of the friendship, so the profile never opens
    // on a friendship that only one side knows.
    platform::RealtimeClient().EmbeddedService()->Commit(
        {{"users/tobi/name", "Tobi"}, {theirEntry, friends}, {"friends/friendsList/" + Uid() + "/tobi", friends}});
    const social::UserRecord tobi("tobi", social::FieldMap({{"name", "Tobi"}}));
    Await(social::ToOthersProfilePanelAsync(social::Container::Instance()->MainUIStack(), tobi, "", ""));
    return theirEntry;
  }

  std::string Toast() { return TextOf("PromptToast/Box/Label"); }
  // Reads a field of the signed-in player's own record, so it works only once there is an account.
  test::Json Own(const char* field) { return Drive("db users/{}/{}", Uid(), field); }
};

TEST_F(Profile, ThePlayerChangesPictureAndNameAndIsRewardedOnce) {
  StartAtHome();
  // The balance is taken before any rename, as every later check is relative to it.
  const int coins = Own("currency");
  Tap("StartPage/Profile");
  Until("ProfilePanel");
  EXPECT_FALSE(IsVisible("AddFriend"));
  Tap("Actions/Edit");
  Until("ProfileEditPanel");
  Tap("avatar_5");
  Tap("FrameTab");
  Tap("frame_3");

  Tap("NameBox");
  Until("RenamePanel");
  Frames(2);
  EXPECT_TRUE(The<InputField>()->IsFocused());
  Tap("RenamePanel/Window/Close");
  Until("ProfileEditPanel");
  Wait(0.3);
  EXPECT_EQ(Own("currency"), coins) << "nothing was renamed";

  OpenRename();
  // Blanks alone count as no name, and "ab" falls one short of the lower limit of 3. Each refusal
  // has to leave the dialog open, because the next round types into the same field without opening
  // it again.
  const std::pair<std::string, std::string> refusals[] = {
      {"", Tr("nameRequired")},
      {"   ", Tr("nameRequired")},
      {"ab", Tr("invalidNameLength", 3, 16)},
      {"oh shit", Tr("textIsInappropriate")},
      {"a<b>c", Tr("invalidNameFormat")},
  };
  for (const auto& [name, toast] : refusals) {
    Retype("NameField", name);
    Tap("RenamePanel/Window/OK");
    Wait(0.6);
    EXPECT_EQ(Toast(), toast) << name;
  }
  for (const char* name : {"Mina", "نور"}) {
    // In the first round the dialog is still open from the last refusal; in the second, the return
    // key has closed it.
    if (Top() != "RenamePanel") OpenRename();
    Retype("NameField", name);
    PressKey("return");
    Until("ProfileEditPanel");
    Wait(0.3);
    EXPECT_EQ(Own("name"), name);
    // The same sum is expected after both names: the first rename adds 100 and the second adds
    // nothing.
    EXPECT_EQ(Own("currency"), coins + 100);
  }
  EXPECT_FALSE(IsVisible("Rename/Hint"));

  Tap("Save");
  Until("ProfilePanel");
  EXPECT_EQ(Own("avatar"), "avatar_5");
  EXPECT_EQ(Own("frame"), "frame_3");
}

// The limits are 16 UTF-16 units here and 20 in the game's own rename. An emoji counts two.
TEST_F(Profile, ANameFieldStopsAtTheLimitThatTheRuleCounts) {
  StartAtHome();
  Tap("StartPage/Profile");
  Until("ProfilePanel");
  Tap("Actions/Edit");
  Until("ProfileEditPanel");
  OpenRename();
  // "seventeen letters" is 17 units and loses its last one. Fifteen letters and an emoji make 15 +
  // 2 = 17, so the emoji goes whole rather than leaving half of its surrogate pair. The first case
  // comes again at the end so that the field holds a full 16 units when it is saved.
  const std::pair<const char*, const char*> typed[] = {
      {"seventeen letters", "seventeen letter"},
      {"fifteen letters\U0001F600", "fifteen letters"},
      {"seventeen letters", "seventeen letter"},
  };
  for (const auto& [name, kept] : typed) {
    Retype("NameField", name);
    EXPECT_EQ(The<InputField>()->GetText(), kept);
  }
  PressKey("return");
  Until("ProfileEditPanel");
  Wait(0.3);
  EXPECT_EQ(Own("name"), "seventeen letter") << "what the field kept is a name that the rule takes";

  Drive("push ForceRenamePanel");
  Until("ForceRenamePanel");
  // 21 units, of which this panel's field keeps 20, where the other dialog would have stopped at
  // 16.
  Retype("NameField", "twenty-one characters");
  EXPECT_EQ(The<InputField>()->GetText(), "twenty-one character");
}

// Pushed as the older start screen asks for a name: without its close button, which only a save that cannot reach the
// service brings out.
TEST_F(Profile, TheGamesOwnRenameClosesOnlyOnceTheNameIsStoredAndAnOutageLetsThePlayerGoOn) {
  StartAtHome();
  const auto askForAName = [this] {
    // The push is not awaited, so that the test can go on to work the panel while it is open.
    Provided<ui::UIStack>().PushAsync<bool>("ForceRenamePanel", false, false).Forget();
    Until("ForceRenamePanel");
  };
  constexpr auto kClose = "ForceRenamePanel/Window/Close";
  askForAName();
  EXPECT_FALSE(IsVisible(kClose));
  // Eight units are well within the length limits, so the refusal can only be about the format.
  Retype("NameField", "Player_7");
  Tap("Save");
  Wait(0.6);
  EXPECT_EQ(Toast(), Tr("invalidNameFormat"));
  EXPECT_FALSE(IsVisible(kClose)) << "a refused name is no way out";

  Tap("Draw");
  // The drawn name is not known beforehand, so it is read from the field to compare with what is
  // stored later.
  const std::string drawn = The<InputField>()->GetText();
  Drive("net stall");
  Tap("Save");
  // Long enough for the stalled save to give up; until then the close button stays hidden.
  Wait(11);
  EXPECT_EQ(Top(), "ForceRenamePanel");
  EXPECT_TRUE(IsVisible(kClose)) << "a save that timed out lets the player go on";
  Drive("net up");
  Drive("sync");
  Tap("Save");
  Until("HomePanel");
  EXPECT_EQ(Own("name"), drawn);
  EXPECT_EQ(Own("hasRenamed"), true);

  // Each showing starts as it was asked for; with the link cut, the player leaves with the name unchanged.
  askForAName();
  EXPECT_FALSE(IsVisible(kClose));
  Drive("net down");
  Tap("Draw");
  Tap("Save");
  RunUntil([&] { return IsVisible(kClose); }, 15);
  Tap(kClose);
  Until("HomePanel");
  Drive("net up");
  Drive("sync");
  // Still the name from the first showing: the second one drawn, whose save failed on the cut
  // link, must not arrive after the link is back.
  EXPECT_EQ(Own("name"), drawn);
}

// A name saved while the service is silent goes once the link is back, and the flag that it was chosen with it, also
// for a player who quits before then: the older start screen would otherwise ask for a name again.
TEST_F(Profile, TheGamesOwnRenameSavedOverAStalledLinkKeepsItsFlagThroughAQuit) {
  StartAtHome();
  Provided<ui::UIStack>().PushAsync<bool>("ForceRenamePanel", false, false).Forget();
  Until("ForceRenamePanel");
  Tap("Draw");
  const std::string drawn = The<InputField>()->GetText();
  Drive("net stall");
  Tap("Save");
  // Much shorter than the time a stalled save takes to give up, so the restart comes while the
  // save is still pending.
  Wait(1);
  Restart("HomePanel");
  Drive("net up");
  Drive("sync");
  EXPECT_EQ(Own("name"), drawn);
  EXPECT_EQ(Own("hasRenamed"), true);
}

// Once the rename dialog has been left, the game's own rename is paid for too, and once.
TEST_F(Profile, TheGamesOwnRenameIsPaidOnceAfterTheRenameDialogWasLeft) {
  StartAtHome();
  const int coins = Own("currency");
  Tap("StartPage/Profile");
  Until("ProfilePanel");
  Tap("Actions/Edit");
  Until("ProfileEditPanel");
  OpenRename();
  Tap("RenamePanel/Window/Close");
  Until("ProfileEditPanel");
  // Pushed on top of the edit window, which is therefore what shows again once the name is saved.
  Drive("push ForceRenamePanel");
  Until("ForceRenamePanel");
  Tap("Draw");
  const std::string drawn = The<InputField>()->GetText();
  Tap("Save");
  Until("ProfileEditPanel");
  Restart("HomePanel");
  Drive("sync");
  EXPECT_EQ(Own("name"), drawn);
  EXPECT_EQ(Own("hasRenamed"), true);
  // Exactly one reward: a second payment would give 200, and a dialog left without renaming must
  // not use up the first.
  EXPECT_EQ(Own("currency"), coins + 100);
}

TEST_F(Profile, AnotherPlayersProfileOffersTheButtonThatFitsTheFriendship) {
  StartAtHome();
  auto& service = *platform::RealtimeClient().EmbeddedService();
  service.Set("users/tobi", Value::Map{{"name", "Tobi"}});
  // The second statistic has no row in the window; the profile has to open regardless and still
  // show the best score.
  service.Set("userStats/tobi", Value::Map{{"bestScore", 4210}, {"noSuchRow", 1}});
  // What Tobi's list holds for the player decides the button. The last case is a friendship that
  // has ended: its chat key remains, yet the player can ask again.
  const std::pair<Value, const char*> cases[] = {
      {nullptr, "AddFriend"},
      {Value::Map{{"isStillFriend", false}, {"isRequest", true}}, "Requested"},
      {Value::Map{{"isStillFriend", true}, {"chatKey", "chat"}}, "RemoveFriend"},
      {Value::Map{{"isStillFriend", false}, {"chatKey", "chat"}}, "AddFriend"},
  };
  for (const auto& [entry, button] : cases) {
    service.Set("friends/friendsList/tobi/" + Uid(), entry);
    const social::UserRecord tobi("tobi", social::FieldMap({{"name", "Tobi"}}));
    Await(social::ToOthersProfilePanelAsync(social::Container::Instance()->MainUIStack(), tobi, "", ""));
    EXPECT_TRUE(IsVisible(button)) << button;
    EXPECT_FALSE(IsVisible("Actions/Edit"));
    EXPECT_EQ(TextOf("bestScore/Value"), "4210");
    Tap("ProfilePanel/Window/Close");
    Until("HomePanel");
  }
}

TEST_F(Profile, AFriendIsRemovedAndAskedAgainFromTheProfile) {
  const std::string theirEntry = OpenFriendsProfile();
  auto& service = *platform::RealtimeClient().EmbeddedService();

  Tap("RemoveFriend");
  Tap("Buttons/OK");
  Wait(1);
  // Removal keeps the entry and turns its flag to false.
  EXPECT_EQ(service.Get(theirEntry + "/isStillFriend"), false);
  Tap("AddFriend");
  Wait(1);
  EXPECT_EQ(service.Get(theirEntry + "/isRequest"), true);
  EXPECT_TRUE(IsVisible("Requested"));
}

// Offline, a friendship that the device does not hold cannot be ended: the profile keeps its button and says so.
TEST_F(Profile, AFriendWhomTheDeviceCannotReadOfflineStaysOnTheProfile) {
  const std::string theirEntry = OpenFriendsProfile();
  auto& service = *platform::RealtimeClient().EmbeddedService();

  Drive("net down");
  Tap("RemoveFriend");
  Tap("Buttons/OK");
  Wait(1);
  EXPECT_TRUE(IsVisible("RemoveFriend"));
  EXPECT_EQ(Toast(), Tr("accountError"));
  TakeLog(LogLevel::Error);
  Drive("net up");
  // Gives the link time to come back before the same button is tried again.
  Wait(3);
  Tap("RemoveFriend");
  Tap("Buttons/OK");
  Wait(1);
  EXPECT_EQ(service.Get(theirEntry + "/isStillFriend"), false);
  EXPECT_TRUE(IsVisible("AddFriend"));
}

// The two profile windows are the tallest there are; the toast that their own buttons bring leaves those in sight, on
// the usual screen and on a tall phone's.
TEST_F(Profile, TheToastThatAProfileButtonBringsLeavesTheButtonInSight) {
  StartAtHome();
  auto& service = *platform::RealtimeClient().EmbeddedService();
  service.Set("users/tobi/name", "Tobi");
  const social::UserRecord tobi("tobi", social::FieldMap({{"name", "Tobi"}}));
  const auto expectInSight = [this](const char* button, const std::string& shape) {
    Wait(0.6);
    // A failed assertion here leaves only the lambda, and the journey goes on with its next step.
    ASSERT_TRUE(IsVisible("PromptToast")) << shape;
    EXPECT_FALSE(ScreenRect(*Find("PromptToast/Box")).Overlaps(ScreenRect(*Find(button))))
        << shape << ": the toast covers " << button;
  };
  for (const std::string shape : {"1080 1920", "1080 2340"}) {
    Drive("window {}", shape);
    // Clears the request that the previous shape's round sent; otherwise the profile would show
    // "Requested" and there would be no button to tap.
    service.Set("friends/friendsList/tobi/" + Uid(), nullptr);
    Await(social::ToOthersProfilePanelAsync(social::Container::Instance()->MainUIStack(), tobi, "", ""));
    Tap("AddFriend");
    // The tap has replaced the add button by this one, so this is the one that the toast must not
    // cover.
    expectInSight("Actions/Requested", shape);
    Tap("ProfilePanel/Window/Close");
    Until("HomePanel");
  }

  Tap("StartPage/Profile");
  Until("ProfilePanel");
  Tap("Actions/Edit");
  Until("ProfileEditPanel");
  OpenRename();
  Retype("NameField", "Mina");
  PressKey("return");
  Until("ProfileEditPanel");
  // The window still has the last shape of the loop above, the tall one.
  expectInSight("ProfileEditPanel/Window/Save", "1080 2340");
}

class SocialDemo : public Profile {
 protected:
  void StartDemo(bool dev) {
    // The options choose the scene and the debug panel, so they are set before the start.
    Shared<LaunchOptions>().scene = "social-demo";
    Shared<LaunchOptions>().dev = dev;
    Start("MainPanel");
    Tap("ClanToggle");
    Tap("ClanToggle");
    Wait(0.5);
  }
};

TEST_F(SocialDemo, OnAStalledServerACallShowsTheOverlayThenTheToastAndWorksAgain) {
  StartDemo(true);
  ASSERT_EQ(Top(), "DebugPanel");
  Tap("Email");
  Type("mina@example.org");
  Tap("Password");
  Type("correct horse");
  Tap("LinkEmailAccount");
  Wait(0.6);
  EXPECT_EQ(Toast(), "Link Email Account Success!");

  Drive("net stall");
  Tap("Login");
  // Checked straight after the tap, with no wait: the overlay must be up at once.
  EXPECT_TRUE(IsVisible("LoadingOverlay"));
  // Ten seconds for the call to give up, and the 0.6 that the other toasts here are given to
  // appear.
  Wait(10.6);
  EXPECT_EQ(Toast(), Tr("accountError"));
  Drive("net up");
  Tap("Login");
  Wait(0.6);
  EXPECT_EQ(Toast(), "Login Success!");

  Tap("Clock/Buttons/Internet");
  // The compared text stops before the last digit of the minutes, so any time from 09:00 to 09:09
  // passes.
  EXPECT_THAT(TextOf("Clock/Now"), testing::StartsWith("fake: internet: 2026-03-02 09:0"));
  Tap("Restore");
  EXPECT_THAT(TextOf("Clock/Now"), testing::StartsWith("2026-03-02 09:0"));
}

TEST_F(SocialDemo, WithoutDevThereIsNoDebugPanelButFeedbackIsSaved) {
  StartDemo(false);
  Tap("ScreensToggle");
  Tap("Screens/Feedback");
  Until("FeedbackPanel");
  Tap("Report");
  Type("More gems, please");
  Tap("Send");
  Until("MainPanel");
  // The file's name is not known beforehand, so the first entry of the folder is taken; this
  // relies on the report having been written by the time the main panel is back.
  const auto file = std::filesystem::directory_iterator(DataPath() / "Feedback")->path().filename();
  EXPECT_THAT(*Shared<DataFolder>().Read("Feedback" / file),
              testing::StartsWith("More gems, please\n\nBackendUserId: " + Uid() + "\n```json\n{"));
}

}  // namespace
}  // namespace zembrel
