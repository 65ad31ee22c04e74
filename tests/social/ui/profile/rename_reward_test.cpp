#include "social/ui/profile/rename_reward.h"

#include "engine/host/stored_settings.h"
#include "social/backend/names.h"
#include "social/backend/readers.h"
#include "support/killed_at_write.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

class RenameRewardTest : public test::SocialTest {
 protected:
  int Coins() { return Stored("users/{}/currency", me.id).AsInt(); }

  void OpenRename() {
    stack->PushAsync("RenamePanel").Forget();
    RunUntil([&] { return IsVisible("RenamePanel/Window/OK"); });
    Frames(2);
  }
  void TakeName(const std::string& name) {
    Retype("NameField", name);
    Tap("RenamePanel/Window/OK");
    Frames(3);
  }
  // In the open dialog, or, with the dialog closed, as another screen or device would.
  void RenameTo(const std::string& name, bool byTheDialog) {
    if (byTheDialog) return TakeName(name);
    Tap("RenamePanel/Window/Close");
    Wait(1);
    social::SendUnawaited(social::User::RenameAsync(name));
  }
  // The toast that comes up within that many seconds; "" if none does.
  std::string ToastWithin(double seconds) {
    GetHost().RunUntil([&] { return IsVisible("PromptToast/Box"); }, seconds);
    return IsVisible("PromptToast/Box") ? TextOf("PromptToast/Box") : "";
  }
};

// The reward is owed from the moment the name is taken: a kill while the dialog closes, and starts after it, neither
// lose it nor pay it again. A refused name, or the one the player already has, is owed nothing.
TEST_F(RenameRewardTest, TheFirstRenameIsPaidOnceWhateverKillsTheGameAroundIt) {
  SignIn();
  const int coins = Coins();
  OpenRename();
  TakeName("ab");
  Wait(1);
  EXPECT_EQ(Coins(), coins) << "the name was refused";

  TakeName("Mina");
  ASSERT_EQ(Stored("users/{}/name", me.id), "Mina");
  Kill();
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Stored("users/{}/hasRenamed", me.id), true);

  Kill();
  OpenRename();
  TakeName("Nora");
  Wait(1);
  Kill();
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Stored("users/{}/name", me.id), "Nora");
}

// A kill as the new name goes out, before anything else of the rename: the next run, which sends the name, pays it.
TEST_F(RenameRewardTest, AKillAsTheNameGoesOutLeavesTheRenamePaidOnce) {
  SignIn();
  const int coins = Coins();
  const std::filesystem::path folder = DataPath() / "me";
  const std::filesystem::path killed = DataPath() / "me-killed";
  me.connection.reset();
  RestartWorld();
  SignIn(test::KilledAtWrite::On("Mina", folder, killed));
  OpenRename();
  TakeName("Mina");
  ASSERT_TRUE(std::filesystem::exists(killed)) << "no write named the name";

  RestartFromKilled(folder, killed);
  EXPECT_EQ(Stored("users/{}/name", me.id), "Mina");
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Stored("users/{}/hasRenamed", me.id), true);
}

// Taking the name the dialog opened with, or the default name, is no rename of the player's own and earns nothing; a
// rename away from both is then paid once.
TEST_F(RenameRewardTest, ANameThePlayerAlreadyHadIsOwedNothing) {
  SignIn();
  const int coins = Coins();
  const struct {
    std::string what, name;
  } cases[] = {
      {"the name it opened with", "Ann"},
      {"the default name", GetDisplayName(*platform::CurrentUser())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Seed(fmt::format("users/{}/name", me.id), "Ann");
    OpenRename();
    TakeName(c.name);
    EXPECT_EQ(ToastWithin(1), "");
    EXPECT_EQ(Stored("users/{}/name", me.id), c.name);
    EXPECT_EQ(Coins(), coins);
    EXPECT_TRUE(Stored("users/{}/hasRenamed", me.id).IsNull());
  }

  OpenRename();
  TakeName("Mina");
  EXPECT_EQ(ToastWithin(1), services::Tr("renameRewardPaid", 100));
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Stored("users/{}/hasRenamed", me.id), true);
}

// Closing the dialog once sets a watch for a rename; the rename that follows it is still paid only once.
TEST_F(RenameRewardTest, ARenameThatTheWatchSeesIsPaidOnce) {
  SignIn();
  const int coins = Coins();
  OpenRename();
  Tap("RenamePanel/Window/Close");
  Wait(1);
  OpenRename();
  TakeName("Mina");
  Wait(1);
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Toast(), services::Tr("renameRewardPaid", 100));
}

// The game's first name may come after the start, once the dialog has been opened and closed on the generated one,
// from this device or from another of the account, also where the link drops as it arrives, before anything more is
// heard of the record: taking it is no rename of the player's, and the rename that he makes later is the one that is
// paid.
TEST_F(RenameRewardTest, TheFirstNameThatTheGameHandsOutLateIsNoRename) {
  const struct {
    std::string what;
    bool here, dropsTheLink;
  } cases[] = {
      {"handed out here", true, false},
      {"handed out by another device", false, false},
      {"handed out by another device as the link drops", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn();
    const int coins = Coins();
    const std::string generated = GetDisplayName(*platform::CurrentUser());
    ASSERT_EQ(Stored("users/{}/name", me.id), generated);
    // Heard before the watch, which then looks at the name offline.
    const auto drop = OnStrValueChangedAsObservable(User::Name()).Subscribe([&](const std::string& name) {
      if (c.dropsTheLink && name == "Anna") me.Client().GoOffline();
    });
    OpenRename();
    Tap("RenamePanel/Window/Close");
    Wait(1);

    if (c.here) {
      social::SendUnawaited(IgnoreResult(social::User::RenameFromAsync(generated, "Anna")));
    } else {
      service->Commit(
          {{fmt::format("users/{}/name", me.id), "Anna"}, {fmt::format("users/{}/givenName", me.id), "Anna"}});
      if (c.dropsTheLink) {
        RunUntil([&] { return !me.Client().IsConnected(); });
        Wait(1);
        me.Client().GoOnline();
      }
    }
    EXPECT_EQ(ToastWithin(2), "");
    EXPECT_EQ(Stored("users/{}/name", me.id), "Anna");
    EXPECT_EQ(Coins(), coins);
    EXPECT_TRUE(Stored("users/{}/hasRenamed", me.id).IsNull());

    OpenRename();
    TakeName("Mina");
    EXPECT_EQ(ToastWithin(2), services::Tr("renameRewardPaid", 100));
    EXPECT_EQ(Coins(), coins + 100);
    me.connection.reset();
    RestartWorld([&] { std::filesystem::remove_all(DataPath()); });
    Shared<StoredSettings>().DeleteAll();
  }
}

// The game's first name may be on its way from a copy of the record that does not know of the name that the player has
// taken on another device meanwhile: the player's name stays, here too.
TEST_F(RenameRewardTest, TheGamesFirstNameNeverReplacesOneThePlayerTookOnAnotherDevice) {
  SignIn();
  const std::string generated = GetDisplayName(*platform::CurrentUser());
  me.Client().GoOffline();
  service->Set(fmt::format("users/{}/name", me.id), "Mina");
  const Task<bool> handedOut = social::User::RenameFromAsync(generated, "Anna");
  Frames(2);
  me.Client().GoOnline();
  RunUntil([&] { return handedOut.IsDone(); });
  EXPECT_FALSE(handedOut.Result());
  EXPECT_EQ(Stored("users/{}/name", me.id), "Mina");
  EXPECT_TRUE(Stored("users/{}/givenName", me.id).IsNull());
  const Task<std::string> shown = social::GetStringValueAsync(social::User::Name());
  RunUntil([&] { return shown.IsDone(); });
  EXPECT_EQ(shown.Result(), "Mina");
}

// A rename made outside the dialog, such as the game's forced one, is paid by the watch, and shows its reward once the
// service has taken it: when the link is back for one made offline, and never for one that another device was paid
// for meanwhile.
TEST_F(RenameRewardTest, ARenameTheWatchPaysShowsItsRewardOnlyOnceTheServiceTakesIt) {
  const struct {
    std::string what;
    bool offline, paidElsewhere;
  } cases[] = {
      {"online", false, false},
      {"offline, then back online", true, false},
      {"offline after another device's paid rename, then back online", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn();
    const int coins = Coins();
    OpenRename();
    Tap("RenamePanel/Window/Close");
    Wait(1);
    if (c.offline) me.Client().GoOffline();
    if (c.paidElsewhere) {
      service->Set(fmt::format("users/{}/name", me.id), "Nora");
      service->Set(fmt::format("users/{}/hasRenamed", me.id), true);
      service->Set(fmt::format("users/{}/currency", me.id), coins + 100);
    }

    social::SendUnawaited(social::User::RenameAsync("Mina"));
    if (c.offline) {
      EXPECT_EQ(ToastWithin(2), "") << "offline";
      me.Client().GoOnline();
    }
    EXPECT_EQ(ToastWithin(2), c.paidElsewhere ? "" : services::Tr("renameRewardPaid", 100));
    EXPECT_EQ(Stored("users/{}/name", me.id), "Mina");
    EXPECT_EQ(Coins(), coins + 100);
    EXPECT_EQ(Stored("users/{}/hasRenamed", me.id), true);
    // The next case starts on a fresh installation, and so on a fresh account.
    me.connection.reset();
    RestartWorld([&] { std::filesystem::remove_all(DataPath()); });
    Shared<StoredSettings>().DeleteAll();
  }
}

// The balance is read as an int: a reward stops it at the largest one, where it went past and read as 0. So it does
// whether the dialog takes the name or the watch sees a rename made elsewhere.
TEST_F(RenameRewardTest, ARewardStopsTheBalanceAtTheLargestNumberThatItIsRead) {
  constexpr int kMost = std::numeric_limits<int>::max();
  for (const bool byTheDialog : {true, false}) {
    SCOPED_TRACE(byTheDialog ? "renamed in the dialog" : "renamed elsewhere");
    SignIn();
    Seed(fmt::format("users/{}/currency", me.id), kMost - 40);
    OpenRename();
    RenameTo("Mina", byTheDialog);
    EXPECT_EQ(ToastWithin(2), services::Tr("renameRewardPaid", 100));
    EXPECT_EQ(Stored("users/{}/currency", me.id), kMost);
    EXPECT_EQ(Stored("users/{}/hasRenamed", me.id), true);
    me.connection.reset();
    RestartWorld([&] { std::filesystem::remove_all(DataPath()); });
    Shared<StoredSettings>().DeleteAll();
  }
}

// The operator sets the reward. One set below nothing pays nothing, and takes nothing away, whether the dialog takes
// the name or the watch sees a rename made elsewhere; the first rename is still the one that was paid for.
TEST_F(RenameRewardTest, ARewardSetBelowNothingTakesNothingFromThePlayer) {
  for (const bool byTheDialog : {true, false}) {
    SCOPED_TRACE(byTheDialog ? "renamed in the dialog" : "renamed elsewhere");
    SignIn();
    Seed("env/renameReward", -50);
    const int coins = Coins();
    OpenRename();
    EXPECT_EQ(TextOf("RenamePanel/Window/Reward"), services::Tr("renameReward", 0));
    RenameTo("Mina", byTheDialog);
    EXPECT_EQ(ToastWithin(2), services::Tr("renameRewardPaid", 0));
    EXPECT_EQ(Coins(), coins);
    EXPECT_EQ(Stored("users/{}/hasRenamed", me.id), true);
    me.connection.reset();
    RestartWorld([&] { std::filesystem::remove_all(DataPath()); });
    Shared<StoredSettings>().DeleteAll();
  }
}

// Offline the reward waits in its write, and so does its toast: both come when the service takes it.
TEST_F(RenameRewardTest, AFirstRenameMadeOfflineShowsItsRewardWhenTheServiceTakesIt) {
  SignIn();
  const int coins = Coins();
  me.Client().GoOffline();
  OpenRename();
  TakeName("Mina");
  EXPECT_EQ(ToastWithin(2), "");

  me.Client().GoOnline();
  EXPECT_EQ(ToastWithin(2), services::Tr("renameRewardPaid", 100));
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Stored("users/{}/name", me.id), "Mina");
  Kill();
  EXPECT_EQ(Coins(), coins + 100);
}

// The other device took a name and was paid while this one was offline: the rename made here from the old copy of
// the record keeps its name however it reaches the service, and is not paid a second time, nor shown a reward.
TEST_F(RenameRewardTest, ARenameMadeOfflineAfterAnotherDevicesPaidOneKeepsItsNameAndIsNotPaidAgain) {
  enum class Then { BackOnline, KilledThenStarted, TakenOverThenPlayHere };
  const struct {
    std::string what;
    Then then;
  } cases[] = {
      {"back online with the account", Then::BackOnline},
      {"sent by the next start after a kill", Then::KilledThenStarted},
      {"back online to find the other device has the account, then Play here", Then::TakenOverThenPlayHere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SignIn();
    const int coins = Coins();
    me.Client().GoOffline();
    service->Set(fmt::format("users/{}/name", me.id), "Nora");
    service->Set(fmt::format("users/{}/hasRenamed", me.id), true);
    service->Set(fmt::format("users/{}/currency", me.id), coins + 100);
    if (c.then == Then::TakenOverThenPlayHere) {
      service->Set(fmt::format("users/{}/lastConnectedDevice", me.id), "tablet");
    }

    OpenRename();
    TakeName("Mina");
    EXPECT_EQ(ToastWithin(1), "") << "offline";
    switch (c.then) {
      case Then::BackOnline: me.Client().GoOnline(); break;
      case Then::KilledThenStarted: Kill(); break;
      case Then::TakenOverThenPlayHere:
        me.Client().GoOnline();
        RunUntil([&] { return IsVisible("OK") && TextOf("OK") == "Play here"; });
        Tap("OK");
        break;
    }
    EXPECT_EQ(ToastWithin(2), "") << "answered";
    EXPECT_EQ(Stored("users/{}/name", me.id), "Mina");
    EXPECT_EQ(Coins(), coins + 100);
    Kill();
    EXPECT_EQ(Coins(), coins + 100);
    // The next case starts on a fresh installation, and so on a fresh account.
    me.connection.reset();
    RestartWorld([&] { std::filesystem::remove_all(DataPath()); });
    Shared<StoredSettings>().DeleteAll();
  }
}

// The record names a clan that no longer lists the player, as after a kick that the device has not heard of again
// by the time the name is made afresh: the name is refused with its clan copy twice. The reward goes in a write of its
// own, which the service takes, and so its toast shows.
TEST_F(RenameRewardTest, AFirstRenameRefusedTwiceForItsClanCopyShowsTheRewardThatWasPaid) {
  SignIn();
  const ClanInfo clan = FoundClan();
  service->Set(fmt::format("members/{}/{}", clan.Id(), me.id), Value());
  const int coins = Coins();
  OpenRename();
  TakeName("Mina");
  EXPECT_EQ(ToastWithin(2), services::Tr("renameRewardPaid", 100));
  EXPECT_EQ(Coins(), coins + 100);
  EXPECT_EQ(Stored("users/{}/hasRenamed", me.id), true);
  TakeLog(LogLevel::Warning);
}

}  // namespace
}  // namespace zembrel::social
