#include "social/ui/core/container.h"

#include "social/ui/core/account_watchers.h"

#include "engine/core/unicode.h"
#include "engine/host/device.h"
#include "engine/host/stored_settings.h"
#include "realtime/client/transport.h"
#include "realtime/model/protocol.h"
#include "social/backend/clan.h"
#include "social/backend/clan_chat.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/device_time.h"
#include "social/backend/player_prefs_data.h"
#include "social/backend/writers.h"
#include "social/ui/core/region.h"
#include "support/killed_at_write.h"
#include "support/social_test.h"

namespace zembrel::social {
namespace {

using realtime::LinkFault;
using testing::HasSubstr;

class ContainerTest : public test::SocialTest {
 protected:
  void CountReloads() {
    root->OnRequireReload().Subscribe(root.Get(), [this] { ++reloads; });
  }

  void Write(int currency) {
    SuppressWriteCanceledException(platform::SetValueAsync(User::Currency(), currency)).Forget();
  }
  void TakeOver() {
    service->Set("users/" + User::Id() + "/lastConnectedDevice", "tablet");
    RunUntil([&] { return stack->Count() == 1; });
  }
  void SignInAs(const platform::Credential& credential) {
    const auto reloaded = root->OnRequireReload().Next();
    platform::SignOut();
    Settle();
    Await(platform::SignInAsync(credential));
    Await(reloaded);
    Settle();
  }
  // Kills a second after the last step, once its timers have run out.
  void KillAndStartAgain() {
    Wait(1);
    Kill();
  }
  // For the next case: a fresh installation, and so a fresh account.
  void ForgetTheInstallation() {
    me.connection.reset();
    RestartWorld([&] { std::filesystem::remove_all(DataPath()); });
    Shared<StoredSettings>().DeleteAll();
  }

  // The admin takes the player out of the clan, and the player reads the notice.
  void KickMe(const Player& admin, const ClanInfo& clan) {
    As(admin);
    Await(User::KickClanMemberAsync({me.id, FieldMap()}, clan));
    As(me);
    RunUntil([&] { return stack->Count() == 1; });
    EXPECT_EQ(TextOf("Ribbon/Title"), "Out of the clan");
    Tap("OK");
    Wait(1);
  }

  int reloads = 0;
};

TEST_F(ContainerTest, TheFirstRunMakesTheRecordOnceAndLaterRunsNeedNoConnection) {
  SignIn();
  const Value record = Stored("users/{}", me.id);
  EXPECT_EQ(record["name"], "Player_" + me.id.substr(0, 5));
  EXPECT_EQ(record["currency"], 500);
  EXPECT_EQ(record["lives"], 5);
  EXPECT_EQ(record["lastConnectedDevice"], Shared<Device>().UniqueId());
  EXPECT_EQ(Split(record["region"].AsString(), '_').size(), 3);
  EXPECT_EQ(root->GetAvatar(record["avatar"].AsString()).Name(), record["avatar"].AsString());
  EXPECT_EQ(root->GetFrame(record["frame"].AsString()).Name(), record["frame"].AsString());
  EXPECT_EQ(root->GetAvatar("frame_1"), root->DefaultAvatar());

  Await(User::RenameAsync("Ann"));
  Shared<StoredSettings>().DeleteAll();
  Restart();
  EXPECT_EQ(Stored("users/{}/name", me.id), "Ann");
  EXPECT_EQ(Stored("users/{}/avatar", me.id), record["avatar"]);

  me.connection.reset();
  RestartWorld();
  StartRoot();
  me.Client().SetLinkFault(LinkFault::Down);
  Await(root->InitBackendAsync());
  EXPECT_EQ(Await(GetStringValueAsync(User::Name())), "Ann");
  TakeLog(LogLevel::Error);
}

// The first run gives a new player his first avatar and frame together: a kill as the first of them goes out leaves
// a record that the next run, which looks for the avatar only, does not take for one without them.
TEST_F(ContainerTest, AKillAsTheFirstRunGivesTheFirstLookKeepsTheAvatarWithItsFrame) {
  const std::filesystem::path folder = DataPath() / "me";
  const std::filesystem::path killed = DataPath() / "me-killed";
  StartRoot(test::KilledAtWrite::On("avatar", folder, killed));
  // Nothing more reaches the service, so this run's first run times out.
  EXPECT_ANY_THROW(Await(root->InitBackendAsync()));
  ASSERT_TRUE(std::filesystem::exists(killed)) << "no write named the avatar";
  TakeLog(LogLevel::Error);

  RestartFromKilled(folder, killed);
  const Value record = Stored("users/{}", me.id);
  EXPECT_EQ(root->GetAvatar(record["avatar"].AsString()).Name(), record["avatar"].AsString());
  EXPECT_EQ(root->GetFrame(record["frame"].AsString()).Name(), record["frame"].AsString());
}

TEST_F(ContainerTest, AStalledSignInTimesOutAndTheNextAttemptSucceeds) {
  StartRoot();
  me.Client().SetLinkFault(LinkFault::Stall);
  EXPECT_THROW(Await(root->InitBackendAsync()), TimedOut);
  me.Client().SetLinkFault(LinkFault::None);
  Await(root->InitBackendAsync());
  EXPECT_EQ(Stored("users").Children().size(), 1);
  EXPECT_EQ(Stored("users/{}/region", User::Id()), "default_default_default");
}

TEST(Region, IsThreePartsThatFitAKey) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"countryCode": "US", "region": "CA"})", "US_CA_default"},
      {R"({"countryCode": "USA", "region": "abcdefghijkl", "city": "São Paulo"})", "US_abcdefghij_São Paulo"},
      {R"({"countryCode": "..", "region": "a_b", "city": "Biel/Bienne"})", "-._a b_Biel-Bienne"},
  };
  for (const auto& [reply, region] : cases)
    EXPECT_EQ(FormatRegion(services::GeolocationInfo(reply), "default"), region);
}

// Answers each lookup when the test says so.
class HeldGeolocation final : public services::BaseIpGeolocation {
 public:
  std::vector<CompletionSource<std::string>> replies;

 private:
  Task<std::string> AskService(std::string, CancellationToken) override { return replies.emplace_back().GetTask(); }
};

// A lookup begun before the first one stored its text, as by a sign-in attempt after one that ran out of time, ends
// with the text stored first, whichever way either ends.
TEST_F(ContainerTest, TheRegionStoredFirstIsKeptByALookupThatEndsLater) {
  constexpr const char* kFresno = R"({"countryCode": "US", "region": "CA", "city": "Fresno"})";
  for (const bool firstSucceeds : {true, false}) {
    Shared<StoredSettings>().DeleteKey("region");
    const Ref<HeldGeolocation> geolocation = Object::Create("Geolocation")->Add<HeldGeolocation>();
    const Task<std::string> first = TryLoadRegionAsync(geolocation);
    const Task<std::string> second = TryLoadRegionAsync(geolocation);
    ASSERT_EQ(geolocation->replies.size(), 2);
    const auto answer = [&](const CompletionSource<std::string>& reply, bool succeeds) {
      succeeds ? reply.SetResult(kFresno) : reply.SetError(std::make_exception_ptr(Offline("no link")));
      Frames(2);
    };
    answer(geolocation->replies[0], firstSucceeds);
    answer(geolocation->replies[1], !firstSucceeds);
    const std::string region = firstSucceeds ? "US_CA_Fresno" : "default_default_default";
    EXPECT_EQ(Await(first), region);
    EXPECT_EQ(Await(second), region);
    EXPECT_EQ(Shared<StoredSettings>().GetString("region"), region);
  }
  TakeLog(LogLevel::Warning);
}

TEST_F(ContainerTest, ANewAccountGetsARecordAndIsWatchedInPlaceOfTheOld) {
  SignIn();
  CountReloads();
  platform::SignOut();
  const std::string next = Await(platform::SignInAnonymouslyAsync()).uid;
  RunUntil([&] { return reloads > 0; });
  Await(IncAsync(User::Currency(), 1));
  EXPECT_EQ(Stored("users/{}/currency", next), 501);
  EXPECT_EQ(Stored("users/{}/currency", me.id), 500);

  service->Set("users/" + me.id + "/lastConnectedDevice", "tablet");
  Wait(1);
  EXPECT_EQ(stack->Count(), 0);
  service->Set("users/" + next + "/lastConnectedDevice", "tablet");
  RunUntil([&] { return stack->Count() == 1; });
  EXPECT_EQ(reloads, 1);
}

TEST_F(ContainerTest, ADeletedAccountStartsAfreshAtTheNextRun) {
  SignIn();
  Await(User::DeleteAsync());
  Container::NetworkTimestamp().GetTime();
  Settle();
  Restart();
  EXPECT_EQ(Stored("users/{}/currency", me.id), 500);
}

TEST_F(ContainerTest, AnotherDeviceTakesTheAccountUntilThePlayerTakesItBack) {
  SignIn();
  CountReloads();
  service->Set("users/" + me.id + "/lastConnectedDevice", "tablet");
  RunUntil([&] { return stack->Count() == 1; });
  EXPECT_FALSE(me.Client().IsConnected());
  EXPECT_FALSE(IsVisible("Cancel"));
  EXPECT_FALSE(IsVisible("Close"));
  EXPECT_EQ(TextOf("OK"), "Play here");
  IncAsync(User::Currency(), 1).Forget();

  Tap("OK");
  Wait(1);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(stack->Count(), 0);
  EXPECT_EQ(Stored("users/{}/lastConnectedDevice", me.id), Shared<Device>().UniqueId());
  EXPECT_EQ(Stored("users/{}/currency", me.id), 500);
}

// The account that another device took is no longer the one signed in: the new one is online and not taken.
TEST_F(ContainerTest, AnAccountThatSignsInWhileAnotherDeviceHasTheOldOneIsNotTaken) {
  SignIn();
  service->Set("users/" + me.id + "/lastConnectedDevice", "tablet");
  RunUntil([&] { return stack->Count() == 1; });
  EXPECT_TRUE(root->IsTakenElsewhere());
  SwitchAccount();
  EXPECT_TRUE(me.Client().IsConnected());
  EXPECT_FALSE(root->IsTakenElsewhere());
  Await(IncAsync(User::Currency(), 1));
  EXPECT_EQ(Stored("users/{}/currency", me.id), 501);
}

// Out of sight of the question, as during a mini-game's visit, the device that lost the account must not set back what
// the other device wrote since (an absolute write, as the mini-games' saves are).
TEST_F(ContainerTest, TheDeviceThatLostTheAccountDoesNotSetBackTheOther) {
  SignIn();
  const Ref<Object> screen = stack->GetObject().Parent();
  screen->SetActive(false);
  service->Set("users/" + me.id + "/lastConnectedDevice", "tablet");
  Wait(1);
  service->Set("users/" + me.id + "/currency", 900);  // the tablet's play
  Wait(1);
  SuppressWriteCanceledException(platform::SetValueAsync(User::Currency(), 520)).Forget();  // a mini-game save
  Wait(2);
  EXPECT_EQ(Stored("users/{}/currency", me.id), 900);
  screen->SetActive(true);
  RunUntil([&] { return stack->Count() == 1; });
  Tap("OK");
  Wait(1);
}

// A run that ends while another device has the account, unanswered, sends none of the writes it made meanwhile at the
// next run, which then claims the account afresh.
TEST_F(ContainerTest, ARunThatEndsWhileAnotherDeviceHasTheAccountLeavesItsWritesUnsent) {
  SignIn();
  service->Set("users/" + me.id + "/lastConnectedDevice", "tablet");
  RunUntil([&] { return stack->Count() == 1; });
  SuppressWriteCanceledException(platform::SetValueAsync(User::Currency(), 520)).Forget();
  service->Set("users/" + me.id + "/currency", 900);  // the tablet's play
  Wait(1);
  Restart();
  Wait(2);
  EXPECT_EQ(Stored("users/{}/currency", me.id), 900);
  EXPECT_EQ(Stored("users/{}/lastConnectedDevice", me.id), Shared<Device>().UniqueId());
  EXPECT_TRUE(me.Client().IsConnected());
}

// A kill leaves on disk what the device held when it died: neither a pause nor a quit has dropped it. The next start
// drops only what was held for the account that was taken, and only once.
TEST_F(ContainerTest, ARunKilledWhileAnotherDeviceHasTheAccountSendsNoneOfItsWritesAtTheNext) {
  SignIn();
  TakeOver();
  Write(520);
  service->Set("users/" + me.id + "/currency", 900);  // the tablet's play
  KillAndStartAgain();
  EXPECT_EQ(Stored("users/{}/currency", me.id), 900);
  EXPECT_EQ(Stored("users/{}/lastConnectedDevice", me.id), Shared<Device>().UniqueId());
  EXPECT_TRUE(me.Client().IsConnected());

  me.Client().SetLinkFault(LinkFault::Down);
  Write(530);
  KillAndStartAgain();
  EXPECT_EQ(Stored("users/{}/currency", me.id), 530) << "the account is this device's again";
}

// What the device wrote before it heard of the takeover was its own play, and a kill then keeps it.
TEST_F(ContainerTest, AWriteMadeBeforeTheTakeoverWasHeardIsSentAfterAKill) {
  for (const LinkFault fault : {LinkFault::Down, LinkFault::Stall}) {
    SignIn();
    me.Client().SetLinkFault(fault);
    Write(520);
    service->Set("users/" + me.id + "/lastConnectedDevice", "tablet");
    service->Set("users/" + me.id + "/currency", 900);
    me.Client().SetLinkFault(LinkFault::None);
    RunUntil([&] { return stack->Count() == 1; });
    KillAndStartAgain();
    EXPECT_EQ(Stored("users/{}/currency", me.id), 520) << static_cast<int>(fault);
    // The next case starts on a fresh account.
    ForgetTheInstallation();
  }
  TakeLog(LogLevel::Error);
}

// Answers every write as busy while `busy` is set, as a service that is too busy for this device.
class BusyPeer final : public realtime::Peer {
 public:
  BusyPeer(std::shared_ptr<realtime::Peer> inner, std::shared_ptr<realtime::Mailbox> mailbox, const bool& busy)
      : inner(std::move(inner)), mailbox(std::move(mailbox)), busy(busy) {}
  void Send(std::string frame) override {
    if (const realtime::Request request = realtime::ParseRequest(frame);
        busy && request.op == realtime::Request::Op::Write) {
      const realtime::Answer answer{.kind = realtime::Answer::Kind::Ack,
                                    .id = request.id,
                                    .error = realtime::Error(realtime::ErrorCode::Busy, "busy")};
      mailbox->Push({"[" + realtime::Encode(answer) + "]"});
      return;
    }
    inner->Send(std::move(frame));
  }
  void Close() override { inner->Close(); }

 private:
  std::shared_ptr<realtime::Peer> inner;
  std::shared_ptr<realtime::Mailbox> mailbox;
  const bool& busy;
};

// A write made before the takeover that still waits for its resend, the service having been too busy for it, is the
// player's own: taking the account back, with or without a pause first, sends it, as the next run does after a kill.
TEST_F(ContainerTest, AWriteTheServiceWasTooBusyForBeforeTheTakeoverIsSentAfterPlayHere) {
  enum class Then { Kill, PlayHere, PauseThenPlayHere };
  for (const Then then : {Then::Kill, Then::PlayHere, Then::PauseThenPlayHere}) {
    bool busy = false;
    StartRoot();
    auto options = platform::Connection::DefaultOptions();
    options.dataDir = DataPath() / "me";
    options.service = service;
    options.transport = [inner = realtime::EmbeddedTransport(service, options.now), &busy](auto mailbox) {
      return std::make_shared<BusyPeer>(inner(mailbox), mailbox, busy);
    };
    me.connection = std::make_shared<platform::Connection>(options);
    Provide(me.connection);
    Await(root->InitBackendAsync());
    me.id = User::Id();
    Wait(1);
    busy = true;
    Write(520);
    Wait(0.1);
    TakeOver();
    if (then == Then::Kill) {
      KillAndStartAgain();
    } else {
      if (then == Then::PauseThenPlayHere) {
        GetHost().SetPaused(true);
        Wait(0.5);
        GetHost().SetPaused(false);
      }
      Tap("OK");
      busy = false;
      Wait(3);
    }
    EXPECT_EQ(Stored("users/{}/currency", me.id), 520) << static_cast<int>(then);
    ForgetTheInstallation();
  }
  TakeLog(LogLevel::Error);
  TakeLog(LogLevel::Warning);
}

// The question is left unanswered and another account signs in; the next run starts with that one. The taken account's
// writes stay unsent when it signs in again later, which claims the account: what it plays from then on is its own.
TEST_F(ContainerTest, AnAccountThatComesBackInALaterRunDropsWhatItHeldAndKeepsWhatItPlaysThen) {
  SignIn();
  const std::string mina = me.id;
  const auto credential = platform::Credential::Social("mina", "secret");
  Await(platform::LinkAsync(credential));
  TakeOver();
  Write(520);
  service->Set("users/" + mina + "/currency", 900);  // the tablet's play
  SwitchAccount();
  Restart();
  SignInAs(credential);
  ASSERT_EQ(User::Id(), mina);
  Wait(2);
  EXPECT_EQ(Stored("users/{}/currency", mina), 900);
  EXPECT_EQ(Stored("users/{}/lastConnectedDevice", mina), Shared<Device>().UniqueId())
      << "the account is this device's";
  me.Client().SetLinkFault(LinkFault::Down);
  Write(777);
  Wait(1);
  Restart();
  Wait(2);
  EXPECT_EQ(Stored("users/{}/currency", mina), 777);
}

// After "Play here" the device's play is its own again: it is kept through a quit, also one whose settings the disk
// refuses (a folder stands in the way of the settings file), and through a kill.
TEST_F(ContainerTest, WhatIsPlayedAfterPlayHereIsKeptThroughAQuitOrAKill) {
  for (const bool kill : {false, true}) {
    SignIn();
    TakeOver();
    Wait(1);
    Shared<DataFolder>().WaitUntilIdle();
    const std::filesystem::path inTheWay = DataPath() / "settings.json.tmp";
    if (!kill) std::filesystem::create_directory(inTheWay);
    Tap("OK");
    Wait(1);
    EXPECT_EQ(Stored("users/{}/lastConnectedDevice", me.id), Shared<Device>().UniqueId());
    me.Client().SetLinkFault(LinkFault::Down);
    Write(650);
    if (kill) {
      KillAndStartAgain();
    } else {
      Wait(1);
      Restart([&] { std::filesystem::remove(inTheWay); });
      Wait(2);
    }
    EXPECT_EQ(Stored("users/{}/currency", me.id), 650) << (kill ? "kill" : "quit");
    ForgetTheInstallation();
  }
  TakeLog(LogLevel::Error);
  TakeLog(LogLevel::Warning);
}

// Two takeovers in one run, the first answered: a kill during the second drops what it held, and only that.
TEST_F(ContainerTest, AKillDuringASecondTakeoverDropsOnlyWhatThatOneHeld) {
  SignIn();
  me.Client().SetLinkFault(LinkFault::Down);
  Write(505);
  me.Client().SetLinkFault(LinkFault::None);
  Wait(1);
  TakeOver();
  Tap("OK");
  Wait(1);
  TakeOver();
  Write(520);
  service->Set("users/" + me.id + "/currency", 900);
  KillAndStartAgain();
  EXPECT_EQ(Stored("users/{}/currency", me.id), 900);
}

// "Play here" for the account that was taken, answered after another account has signed in: the writes that wait are
// that account's own.
TEST_F(ContainerTest, PlayHereAfterAnotherAccountSignedInKeepsThatAccountsWrites) {
  SignIn();
  TakeOver();
  SwitchAccount();
  me.Client().SetLinkFault(LinkFault::Down);
  Write(540);
  Wait(1);
  Tap("OK");
  Wait(1);
  me.Client().SetLinkFault(LinkFault::None);
  Wait(2);
  EXPECT_EQ(Stored("users/{}/currency", me.id), 540);
}

TEST_F(ContainerTest, AKickIsToldOnceAndRemembered) {
  const Player ann = AddPlayer("Ann");
  const ClanInfo clan = FoundClan();
  SignIn();
  Await(User::JoinClanAsync(clan));
  me.Client().SetLinkFault(LinkFault::Stall);
  As(ann);
  Await(User::KickClanMemberAsync({me.id, FieldMap()}, clan));
  As(me);
  me.Client().SetLinkFault(LinkFault::None);

  RunUntil([&] { return stack->Count() == 1; });
  EXPECT_THAT(TextOf("Content"), HasSubstr(" 24 hours"));
  root->Reload();
  Tap("OK");
  Wait(1);
  EXPECT_EQ(stack->Count(), 0);
  EXPECT_TRUE(StoredKickHistory().Get()[clan.Id()].contains(me.id));
}

// A join clears the flag of the kick at once on this device, and a refusal of it puts the flag back: that is the same
// kick, which the join's own notice speaks to, while a kick that comes after a join that held is told again.
TEST_F(ContainerTest, AJoinThatIsRefusedAfterAKickIsNoNewKick) {
  const Player ann = AddPlayer("Ann");
  const ClanInfo owls = FoundClan();
  const Player bob = AddPlayer("Bob");
  const ClanInfo larks = FoundClan("Larks");
  SignIn();
  Await(User::JoinClanAsync(owls));
  KickMe(ann, owls);

  struct Case {
    const ClanInfo& clan;
    int capacity;
    realtime::ErrorCode refusal;
  };
  const Case cases[] = {
      {owls, 30, realtime::ErrorCode::TooSoon},
      {larks, 1, realtime::ErrorCode::PermissionDenied},
  };
  for (const auto& [clan, capacity, refusal] : cases) {
    SCOPED_TRACE(clan.Name());
    Seed("env/clanCapacity", capacity);
    try {
      Await(User::JoinClanAsync(clan));
      ADD_FAILURE() << "the join was not refused";
    } catch (const platform::ServiceError& error) {
      EXPECT_EQ(error.Code(), refusal) << error.what();
    }
    Wait(1);
    EXPECT_EQ(stack->Count(), 0);
    EXPECT_EQ(Stored("users/{}/isKickedOutOfClan", me.id), true);
  }
  EXPECT_EQ(StoredKickHistory().Get().count(larks.Id()), 0) << "no kick from the clan that refused";

  Seed("env/clanCapacity", 30);
  Await(User::JoinClanAsync(larks));
  KickMe(bob, larks);
  EXPECT_TRUE(StoredKickHistory().Get()[larks.Id()].contains(me.id));
}

// The admin who accepts a request after the kick takes the player back, and the service then lets him leave and rejoin
// at once. So the device forgets that kick once the service holds him in the clan again, and not for a join it
// refuses; a kick from another clan stays.
TEST_F(ContainerTest, AKickIsForgottenOnceThePlayerIsBackInThatClan) {
  const Player ann = AddPlayer("Ann");
  const ClanInfo owls = FoundClan();
  const Player bob = AddPlayer("Bob");
  const ClanInfo larks = FoundClan("Larks");
  SignIn();
  const auto isKnown = [](const ClanInfo& clan, const std::string& player) {
    const KickHistory& history = StoredKickHistory().Get();
    return history.contains(clan.Id()) && history.at(clan.Id()).contains(player);
  };
  for (const auto& [admin, clan] : {std::pair(ann, owls), std::pair(bob, larks)}) {
    Await(User::JoinClanAsync(clan));
    KickMe(admin, clan);
  }
  StoredKickHistory().Get()[owls.Id()]["someone else"] = DeviceNow();
  EXPECT_THROW(Await(User::JoinClanAsync(owls)), platform::ServiceError);
  Wait(1);
  EXPECT_TRUE(isKnown(owls, me.id)) << "a join that the service refused";

  ASSERT_TRUE(Await(User::SendJoinClanMessageAsync(owls.Id())));
  As(ann);
  Await(platform::SetValueAsync(DBCache::Users().Child(me.id).Child("JoinClanRequest"), owls.Id()));
  As(me);
  Await(User::JoinClanAsync(owls));
  Wait(1);
  EXPECT_FALSE(isKnown(owls, me.id));
  EXPECT_TRUE(isKnown(owls, "someone else"));
  EXPECT_TRUE(isKnown(larks, me.id));
  const std::string saved = Shared<StoredSettings>().GetString(kClanKickedHistoryKey);
  EXPECT_THAT(saved, HasSubstr(larks.Id()));
  EXPECT_THAT(saved, HasSubstr("someone else"));
  EXPECT_EQ(saved.find(me.id), saved.rfind(me.id)) << "the kick from the larks alone, as saved: " << saved;
}

// A kick whose handler fails is reported as a fault of the game, and what the client had to tell besides in that frame
// is told in it.
TEST_F(ContainerTest, AKickWhoseHandlerFailsIsReportedAndTheRestIsToldAsUsual) {
  const Player ann = AddPlayer("Ann");
  const ClanInfo owls = FoundClan();
  SignIn();
  Await(User::JoinClanAsync(owls));
  int frame = 0;
  const Subscription counting = Scheduler::Current().On(Phase::EndOfFrame, [&] { ++frame; });
  std::optional<int> thrownIn;
  const AccountWatchers failing({.countHelps = false,
                                 .onOtherDevice = [] {},
                                 .onKickedOut =
                                     [&](const std::string&) {
                                       thrownIn = frame;
                                       throw Error("the notice cannot be shown");
                                     }});
  std::optional<int> heardIn;
  const realtime::Listener after = User::IsKickedOutOfClan().OnStoredValue([&](const Snapshot& flag) {
    if (flag.Exists()) heardIn = frame;
  });
  Wait(1);
  As(ann);
  Await(User::KickClanMemberAsync({me.id, FieldMap()}, owls));
  As(me);
  RunUntil([&] { return stack->Count() == 1 && heardIn; });
  ASSERT_TRUE(thrownIn);
  EXPECT_EQ(heardIn, thrownIn);
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), testing::ElementsAre(HasSubstr("the notice cannot be shown")));
  Tap("OK");
}

// Two helps were made on another device of the player, which counted them there, and one here.
TEST_F(ContainerTest, EachHelpCountsOnceAcrossRestartsAndLeaving) {
  SignIn();
  const ClanInfo clan = FoundClan();
  const auto donate = [&](const std::string& item) {
    service->Set("lives/" + me.id + "/items/" + item + "/name", "Bob");
  };
  donate("a");
  donate("b");
  Settle();
  service->Set("members/" + clan.Id() + "/" + me.id + "/helps", 2);
  service->Set("userStats/" + me.id + "/helpsMade", 2);
  EXPECT_EQ(Stored("userStats/{}", me.id), Value::Of({{"helpsReceived", 2}, {"helpsMade", 2}}));

  AddPlayer("Bob");
  Await(User::JoinClanAsync(clan));
  Await(User::AskForHelpAsync());
  As(me);
  Await(User::OfferHelpAsync(Await(Clan::GetMessagesAsync(clan.Id(), 1)).at(0),
                             Container::NetworkTimestamp().SystemDate()));
  EXPECT_EQ(Stored("members/{}/{}/helps", clan.Id(), me.id), 3);
  EXPECT_EQ(Stored("userStats/{}", me.id), Value::Of({{"helpsReceived", 2}, {"helpsMade", 3}}));

  Restart([&] { donate("c"); });
  Await(User::LeaveClanAsync(clan));
  EXPECT_EQ(Stored("userStats/{}", me.id), Value::Of({{"helpsReceived", 3}, {"helpsMade", 3}}));
}

// Runs `meanwhile` as the first write that names `path` goes out, before the service has it.
class BeforeWrite final : public realtime::Peer {
 public:
  static std::function<realtime::Transport(realtime::Transport)> On(std::string path, std::function<void()> meanwhile) {
    return [=](realtime::Transport inner) -> realtime::Transport {
      return [=](std::shared_ptr<realtime::Mailbox> device) {
        return std::make_shared<BeforeWrite>(inner(device), path, meanwhile);
      };
    };
  }

  BeforeWrite(std::shared_ptr<realtime::Peer> service, std::string path, std::function<void()> meanwhile)
      : service(std::move(service)), path(std::move(path)), meanwhile(std::move(meanwhile)) {}

  void Send(std::string frame) override {
    if (meanwhile && realtime::ParseRequest(frame).op == realtime::Request::Op::Write &&
        frame.find(path) != std::string::npos) {
      std::exchange(meanwhile, {})();
    }
    service->Send(std::move(frame));
  }
  void Close() override { service->Close(); }

 private:
  std::shared_ptr<realtime::Peer> service;
  std::string path;
  std::function<void()> meanwhile;
};

// Another device of the player sees the same new life at the same moment, and its count reaches the service first: the
// life counts once, and the next one counts as ever.
TEST_F(ContainerTest, ALifeThatTwoDevicesSeeAtOnceCountsOnce) {
  SignIn(BeforeWrite::On("countedLives", [&] {
    service->Commit({{fmt::format("users/{}/countedLives/a", me.id), true},
                     {fmt::format("userStats/{}/helpsReceived", me.id), realtime::Value::Increment(1)}});
  }));
  service->Set("lives/" + me.id + "/items/a/name", "Bob");
  Settle();
  EXPECT_EQ(Stored("userStats/{}/helpsReceived", me.id), 1);
  service->Set("lives/" + me.id + "/items/b/name", "Bob");
  Settle();
  EXPECT_EQ(Stored("userStats/{}/helpsReceived", me.id), 2);
  EXPECT_EQ(Stored("users/{}/countedLives", me.id), Value::Of({{"a", true}, {"b", true}}));
}

// Two lives arrive, and another device of the player counts the second, before this device has read the list to count
// the first: the list keeps the second, which this device's view of the bank at the first did not hold, and it counts
// once.
TEST_F(ContainerTest, ALifeThatAnotherDeviceCountsDuringThisDevicesCountStaysCounted) {
  SignIn();
  service->Set("lives/" + me.id + "/items/a/name", "Bob");
  service->Set("lives/" + me.id + "/items/b/name", "Bob");
  service->Commit({{fmt::format("users/{}/countedLives/b", me.id), true},
                   {fmt::format("userStats/{}/helpsReceived", me.id), realtime::Value::Increment(1)}});
  Settle();
  EXPECT_EQ(Stored("userStats/{}/helpsReceived", me.id), 2);
  EXPECT_EQ(Stored("users/{}/countedLives", me.id), Value::Of({{"a", true}, {"b", true}}));
}

TEST_F(ContainerTest, NewWeeksAndMonthsFollowTheNetworkNotTheDevice) {
  SignIn();
  std::string events;
  root->OnNewMonthStart().Subscribe(root.Get(), [&] { events += "month "; });
  root->OnNewWeekStart().Subscribe(root.Get(), [&] { events += "week "; });
  Shared<VirtualClock>().SetNow(DateTime::Utc(2031, 7, 19).TimePoint());

  const std::pair<DateTime, const char*> steps[] = {
      {DateTime::Utc(2026, 3, 8, 12), ""},
      {DateTime::Utc(2026, 3, 31, 12), "week "},
      {DateTime::Utc(2026, 4, 1, 12), "month "},
      {DateTime::Utc(2026, 5, 4, 12), "month week "},
  };
  for (const auto& [networkTime, expected] : steps) {
    serviceAheadMillis = networkTime.UnixMillis() - DateTime::Utc(Time::Now()).UnixMillis();
    for (int overlapping = 0; overlapping < 2; ++overlapping) Container::NetworkTimestamp().GetTime();
    Settle();
    EXPECT_EQ(std::exchange(events, ""), expected) << networkTime.ToIso();
    EXPECT_EQ(Container::NetworkTimestamp().SystemDate().Date(), networkTime.Date());
  }
}

TEST_F(ContainerTest, AFakeClockRunsOnFromItsTimeUntilTheRealOneIsPutBack) {
  auto& clock = Container::NetworkTimestamp();
  const auto real = clock.Instance();
  const auto fake = std::make_shared<FakeNetworkTimestamp>();
  fake->SetFakeTime(DateTime::Local(2030, 1, 1, 10));
  clock.SetInstance(fake);
  Wait(2);
  EXPECT_NEAR((clock.GetTime().utc - DateTime::Utc(2030, 1, 1, 10)).TotalSeconds(), 2, 0.05);
  clock.SetInstance(real);
  EXPECT_EQ(clock.SystemDate().Year(), 2026);
}

}  // namespace
}  // namespace zembrel::social
