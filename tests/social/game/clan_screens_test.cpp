#include "engine/canvas/camera.h"
#include "engine/canvas/image.h"
#include "engine/core/finally.h"
#include "engine/render/viewport.h"
#include "shell/random_name.h"
#include "social/backend/clan.h"
#include "social/backend/device_time.h"
#include "social/backend/player_prefs_data.h"
#include "social/backend/user.h"
#include "social/backend/writers.h"
#include "social/game/boards/custom_rank_style.h"
#include "social/game/clans/clan_actions.h"
#include "social/ui/clans/clan_member_list_item.h"
#include "social/ui/clans/clan_search_view.h"
#include "social/ui/core/call_wrappers.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

class ClanScreens : public test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    Seed("users/" + me.id + "/region", "de_by_munich");
  }

  // The clans page, as a panel of its own, one for each kind of page.
  void ShowPage(const std::string& page = "SocialPage") {
    const std::string panel = page + "Panel";
    Shared<Templates>().AddText(panel, fmt::format(R"(<Screen><UIPanel/><{} name="Page"/></Screen>)", page));
    Await(stack->PushAsync(panel));
    Settle();
  }

  void ShowClan(const ClanInfo& clan) {
    Await(stack->PushAsync<ClanInfo>("ClanInfoPanel", Await(Clan::GetInfoAsync(clan.Id())), false));
    RunUntil([&] { return !IsVisible("TouchMask"); });
  }

  ClanInfo RivalClan(const std::string& name) {
    AddPlayer(name + " chief");
    const ClanInfo clan = FoundClan(name);
    As(me);
    return clan;
  }

  Player AddMember(const ClanInfo& clan, const std::string& name, int levelsWon = 0, int bestScore = 0) {
    const Player player = AddPlayer(name);
    Seed("users/" + player.id + "/adventureLevel", levelsWon);
    Seed("users/" + player.id + "/bestScore", bestScore);
    Await(User::JoinClanAsync(clan, FillerOf(std::make_shared<OnJoinClanAction>(), clan)));
    As(me);
    return player;
  }

  // Taps, and gives the toast that follows, once it has gone again.
  std::string ToastAfter(const std::string& button) {
    Tap(button);
    const std::string text = Toast();
    Wait(2);
    return text;
  }

  void Confirm() {
    Tap("Buttons/OK");
    Wait(0.5);
  }

  std::vector<std::string> MemberNames() const {
    std::vector<std::string> names;
    for (const auto& row : Find("Members/Content")->Children())
      names.push_back(row->Find("Name")->Get<Text>()->GetText());
    return names;
  }

  std::string OwnClanId() { return Stored("users/{}/clanId", me.id).AsString(); }
};

TEST_F(ClanScreens, TheFormNamesItsFirstFaultAndTheDemoChecksTheBalance) {
  Seed("env/maxDescLength", 5);
  Seed("users/" + me.id + "/currency", 99);
  ShowPage("DemoClansPage");
  Tap("CreateTab");
  const struct {
    std::string name, desc, toast;
  } cases[] = {{"", "", "Give your clan a name"},
               {"ab", "too long", "name must have 3 to 16"},
               {std::string(17, 'a'), "", "name must have 3 to 16"},
               {"abc", "123456", "description must have 0 to 5"},
               {"abc", "shit", services::Tr("textIsInappropriate")},
               {"a🦉", "12345", "enough coins"}};
  for (const auto& [name, desc, toast] : cases) {
    Retype("Form/Name", name);
    Retype("Form/Desc", desc);
    EXPECT_THAT(ToastAfter("Found"), HasSubstr(toast));
  }
  EXPECT_EQ(OwnClanId(), "");
}

// A name of blanks alone is no name, on the demo's create form and the game's; nothing is written. (The edit dialog
// shows the name but takes none.)
TEST_F(ClanScreens, EveryCreateFormRefusesANameOfBlanksAsAnEmptyOne) {
  const std::string blanks[] = {" ", "   ", "\t", " \n ", "\u00a0", "\u3000\u2003"};
  const std::string required = services::Tr("clanNameRequired");
  for (const std::string page : {"DemoClansPage", "SocialPage"}) {
    ShowPage(page);
    Tap("CreateTab");
    for (const std::string& name : blanks) {
      Retype("Form/Name", name);
      EXPECT_EQ(ToastAfter("Found"), required) << page << " '" << name << "'";
    }
    Await(stack->Pop());
  }
  EXPECT_EQ(OwnClanId(), "");
}

TEST_F(ClanScreens, TheGameFoundsAClanOnCreditAndRequiresNoMoreLevelsThanThePlayerHasWon) {
  Seed("users/" + me.id + "/currency", 99);
  Seed("users/" + me.id + "/complete", R"({"3":1,"40":1})");
  ShowPage();
  Tap("CreateTab");
  Retype("Form/Name", "a🦉");
  EXPECT_EQ(ToastAfter("Found"), services::Tr("invalidNameFormat"));

  const auto levelAfter = [&](const std::string& button, int taps) {
    for (int i = 0; i < taps; ++i) Tap(button);
    Settle();
    return TextOf("Level/Box");
  };
  EXPECT_EQ(levelAfter("Level/Next", 3), "2");
  EXPECT_EQ(levelAfter("Level/Previous", 3), "0");
  Retype("Level/Box/Value", "50");
  Retype("Form/Name", "Owls");
  Tap("Found");
  RunUntil([&] { return IsVisible("ChatTab"); });

  EXPECT_EQ(Stored("clans/{}/requiredLevel", OwnClanId()), 2);
  EXPECT_EQ(Stored("users/{}/currency", me.id), -1);
}

// The operator sets the price. One past every purse is never paid, on credit or not: both forms refuse the founding as
// one that the player cannot afford, and write nothing. One below nothing founds the clan and pays the player nothing.
TEST_F(ClanScreens, APriceNoPurseHoldsIsRefusedAndOneBelowNothingTakesNothing) {
  Seed("users/" + me.id + "/currency", 99);
  const struct {
    Value price;
    bool isFounded;
  } prices[] = {{std::int64_t{5'000'000'000}, false}, {1e30, false}, {"5000000000", false}, {-50, true}};
  for (const std::string page : {"DemoClansPage", "SocialPage"}) {
    ShowPage(page);
    for (const auto& [price, isFounded] : prices) {
      SCOPED_TRACE(page + " at " + price.ToJson());
      Seed("env/clanCreateCost", price);
      Tap("CreateTab");
      Retype("Form/Name", "Owls");
      Tap("Found");
      if (isFounded) {
        RunUntil([&] { return IsVisible("ChatTab"); });
        ASSERT_NE(OwnClanId(), "");
        Await(User::LeaveClanAsync(Await(Clan::GetInfoAsync(OwnClanId()))));
        RunUntil([&] { return IsVisible("CreateTab"); });
      } else {
        EXPECT_THAT(Toast(), HasSubstr("enough coins"));
        Wait(2);
        EXPECT_EQ(OwnClanId(), "");
      }
      EXPECT_EQ(Stored("users/{}/currency", me.id), 99);
      // The demo's own check reads such a price as a number that it cannot convert.
      EXPECT_THAT(TakeLog(LogLevel::Error), Each(HasSubstr("is not a 32-bit integer")));
    }
    Await(stack->Pop());
  }
}

// The form empties itself once a clan is founded; a player who leaves and founds another, with no levels won, must not
// find a requirement above their own in it.
TEST_F(ClanScreens, TheFormEmptiedAfterAFoundingOffersTheLowestRequiredLevelAgain) {
  ShowPage();
  Tap("CreateTab");
  Retype("Form/Name", "Owls");
  Tap("Found");
  RunUntil([&] { return IsVisible("ChatTab"); });
  Await(User::LeaveClanAsync(Await(Clan::GetInfoAsync(OwnClanId()))));
  RunUntil([&] { return IsVisible("CreateTab"); });

  Tap("CreateTab");
  Settle();
  EXPECT_EQ(TextOf("Level/Box"), "0");
  Retype("Form/Name", "Larks");
  Tap("Found");
  RunUntil([&] { return IsVisible("ChatTab"); });
  EXPECT_EQ(Stored("clans/{}/requiredLevel", OwnClanId()), 0);
}

TEST_F(ClanScreens, AFoundingThatLandsAfterItsTimeOutStillHasItsSums) {
  Seed("users/" + me.id + "/totalScore", std::int64_t{5'000'000'000});
  ShowPage();
  Tap("CreateTab");
  Retype("Form/Name", "Owls");
  me.Client().GoOffline();
  Tap("Found");
  Wait(root->NetworkTimeout() + 1);
  EXPECT_THAT(TakeLog(LogLevel::Error), SizeIs(1));

  Restart();
  EXPECT_EQ(OnAllRows("Clans", OwnClanId(), "totalScore"), std::int64_t{5'000'000'000});
  EXPECT_EQ(Stored("members/{}/{}/totalScore", OwnClanId(), me.id), std::int64_t{5'000'000'000});
}

TEST_F(ClanScreens, EditingKeepsRightToLeftTextAsTypedAndSavesARequiredLevelOfZero) {
  const std::string arabic = "مرحبا بكم";
  const ClanInfo clan = Await(User::CreateClanAsync("Owls", "emblem_1", arabic, 1, true));
  ShowClan(clan);
  Tap("Actions/Edit");
  Tap("Form/Desc");
  Tap("Level/Previous");
  Tap("Browse");
  Tap("Emblems/Choice[4]");
  Tap("Save");
  Wait(1);

  EXPECT_EQ(Stored("clans/{}/desc", clan.Id()), arabic);
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "icon"), "emblem_4");
  EXPECT_EQ(TextOf("Required/Value"), "0");
}

// The edit dialog shows the name but cannot change it, so limits that the service has changed since the founding must
// not keep the admin from editing the rest.
TEST_F(ClanScreens, AnEditIsJudgedByWhatItWritesAndNotByTheNameThatItCannotChange) {
  const ClanInfo clan = Await(User::CreateClanAsync("Night Owls", "emblem_1", "old", 1, true));
  Seed("env/maxNameLength", 5);
  Seed("env/maxDescLength", 5);
  ShowClan(clan);
  Tap("Actions/Edit");
  Retype("Form/Desc", "too long");
  EXPECT_THAT(ToastAfter("Save"), HasSubstr("description must have 0 to 5"));
  Retype("Form/Desc", "new");
  EXPECT_EQ(ToastAfter("Save"), "");
  EXPECT_EQ(Stored("clans/{}/desc", clan.Id()), "new");
  EXPECT_EQ(Stored("clans/{}/name", clan.Id()), "Night Owls");
}

TEST_F(ClanScreens, TheEditDialogClosesItselfAndNotANoticeThatCameUpDuringTheSave) {
  ShowClan(FoundClan());
  Tap("Actions/Edit");
  Wait(0.5);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("Save");
  const auto notice = Prompt().ShowOkPanelAsync("Notice", "Read me");
  Wait(0.5);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(1);
  ASSERT_FALSE(notice.IsDone());
  Confirm();
  Wait(0.5);
  EXPECT_EQ(stack->Count(), 1);
}

// Offline an edit waits for the link past the prompt's time limit; once it lands, the dialog closes and the clan's page
// shows it, as after one in time. A dialog that the player has closed meanwhile stays closed, and the page shows the
// edit all the same.
TEST_F(ClanScreens, AnEditThatLandsAfterTheTimeLimitClosesTheDialogAndShowsWhatItSaved) {
  const ClanInfo clan = FoundClan();
  ShowClan(clan);
  for (const bool closedFirst : {false, true}) {
    SCOPED_TRACE(closedFirst ? "closed first" : "left open");
    const std::string desc = closedFirst ? "Day flights" : "Night flights";
    Tap("Actions/Edit");
    Retype("Form/Desc", desc);
    me.Client().GoOffline();
    Tap("Save");
    Wait(root->NetworkTimeout() + 1);
    ASSERT_EQ(stack->Count(), 2);
    if (closedFirst) {
      Tap("Window/Close");
      Wait(3);
    }
    me.Client().GoOnline();
    Wait(2);
    ASSERT_EQ(Stored("clans/{}/desc", clan.Id()), desc);
    EXPECT_EQ(stack->Count(), 1);
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("timed out")));
    EXPECT_EQ(TextOf("ClanInfoPanel/Body/Header/Desc"), desc);
  }
}

// A second edit opened while the first still waits for the link starts from the first, not from what the page shows
// until it lands: what the admin keeps stays, and what he puts back is saved.
TEST_F(ClanScreens, AnEditOpenedWhileAnotherWaitsOfflineStartsFromIt) {
  const ClanInfo clan = FoundClan();
  ShowClan(clan);
  const auto saveAndClose = [&] {
    Tap("Save");
    Wait(root->NetworkTimeout() + 1);
    Tap("Window/Close");
    Wait(3);
  };
  struct Case {
    std::string first, second;
  };
  // Kept as the first edit left it; then put back to what the page shows.
  for (const auto& [first, second] : {Case{"Day flights", "Day flights"}, Case{"Night flights", "Day flights"}}) {
    SCOPED_TRACE(first);
    me.Client().GoOffline();
    Tap("Actions/Edit");
    Retype("Form/Desc", first);
    saveAndClose();
    Tap("Actions/Edit");
    EXPECT_EQ(TextOf("Form/Desc"), first);
    Retype("Form/Desc", second);
    saveAndClose();
    me.Client().GoOnline();
    Wait(2);
    EXPECT_EQ(Stored("clans/{}/desc", clan.Id()), second);
    EXPECT_EQ(TextOf("ClanInfoPanel/Body/Header/Desc"), second);
    TakeLog(LogLevel::Error);
  }
}

TEST_F(ClanScreens, AMembersNicknameButtonOpensARenameThatCanBeLeft) {
  shell::RandomName::Init(R"({"boys": ["Tom"], "girls": ["Mina"], "last": ["Oak"]})");
  ShowClan(FoundClan());
  Tap("Nickname");
  Tap("Female");
  EXPECT_TRUE(IsVisible("Female/Tick"));
  EXPECT_FALSE(IsVisible("Male/Tick") || IsVisible("Either/Tick"));
  Tap("ForceRenamePanel/Window/Close");
  RunUntil([&] { return stack->Count() == 1; });
}

TEST_F(ClanScreens, JoiningJudgesByTheClanAsItIsWhenTheButtonIsTapped) {
  const ClanInfo clan = RivalClan("Foxes");
  ShowClan(clan);
  Seed("clans/" + clan.Id() + "/requiredLevel", 2);
  Seed("users/" + me.id + "/complete", R"({"3":1})");
  Seed("env/clanCapacity", 1);
  EXPECT_THAT(ToastAfter("Actions/Join"), HasSubstr("Win more levels"));
  Seed("users/" + me.id + "/complete", R"({"3":2})");
  EXPECT_EQ(ToastAfter("Actions/Join"), "This clan is full.");
  Seed("env/clanCapacity", 2);
  EXPECT_EQ(ToastAfter("Actions/Join"), "");
  EXPECT_EQ(OwnClanId(), clan.Id());
  EXPECT_EQ(stack->Count(), 0);
}

// The notice comes before the level is looked at, and the hours go by the device's clock, which may be set back.
TEST_F(ClanScreens, AKickKeepsThePlayerOutOfThatClanAloneForTheCooldown) {
  const ClanInfo foxes = RivalClan("Foxes");
  const ClanInfo wolves = RivalClan("Wolves");
  Seed("env/rejoinClanCooldown", 24);
  Seed("env/clanCapacity", 30);
  Seed("clans/" + foxes.Id() + "/requiredLevel", 99);
  struct Case {
    const ClanInfo& kickedFrom;
    double hoursAgo;
    bool isKeptOut;
  };
  const Case cases[] = {
      {foxes, 1, true}, {foxes, 23.9, true}, {foxes, -2, true}, {foxes, 24, false}, {wolves, 1, false},
  };
  ShowClan(foxes);
  for (const Case& kick : cases) {
    SCOPED_TRACE(fmt::format("kicked from {} {} hours ago", kick.kickedFrom.Name(), kick.hoursAgo));
    StoredKickHistory().Get() = {{kick.kickedFrom.Id(), {{me.id, DeviceNow() - TimeSpan::FromHours(kick.hoursAgo)}}}};
    if (kick.isKeptOut) {
      Tap("Actions/Join");
      Wait(0.5);
      EXPECT_EQ(TextOf("Window/Content"), "After being removed from a clan, you must wait 24 hours to join it again.");
      Confirm();
    } else {
      EXPECT_THAT(ToastAfter("Actions/Join"), HasSubstr("Win more levels"));
    }
  }
  EXPECT_EQ(OwnClanId(), "");
}

// A kick that came while the game was closed, or on another device, is known to the service alone. Its refusal gets
// the same notice, and an accepted request that it refuses waits out the cooldown instead of being used up. An admin
// who accepts the request after the kick takes the player back at once, whether the device knows of the kick or not.
TEST_F(ClanScreens, AKickThatOnlyTheServiceKnowsOfGetsTheSameNotice) {
  const ClanInfo foxes = RivalClan("Foxes");
  Seed("env/rejoinClanCooldown", 24);
  Seed("env/clanCapacity", 30);
  // The service keeps the network's time, which the device's keeps here.
  const auto kickedHoursAgo = [&](double hours) {
    Seed("private/kicked/" + foxes.Id() + "/" + me.id, (DeviceNow() - TimeSpan::FromHours(hours)).UnixMillis());
  };
  const auto accept = [&] {
    Seed("users/" + me.id + "/JoinClanRequest", nullptr);
    Seed("users/" + me.id + "/JoinClanRequest", foxes.Id());
  };
  const auto expectNotice = [&] {
    Wait(0.5);
    EXPECT_EQ(TextOf("Window/Content"), "After being removed from a clan, you must wait 24 hours to join it again.");
    EXPECT_FALSE(IsVisible("PromptToast"));
    Confirm();
    EXPECT_EQ(OwnClanId(), "");
  };
  ShowPage();
  kickedHoursAgo(1);
  service->Set("users/" + me.id + "/JoinClanRequest", foxes.Id());
  // A kick after the accept takes its admission away.
  Seed("private/admitted/" + foxes.Id() + "/" + me.id, nullptr);
  expectNotice();
  EXPECT_EQ(Stored("users/{}/JoinClanRequest", me.id), foxes.Id());
  // The request kept serves once the wait is over.
  kickedHoursAgo(25);
  Seed("users/" + me.id + "/JoinClanRequest", nullptr);
  service->Set("users/" + me.id + "/JoinClanRequest", foxes.Id());
  Seed("private/admitted/" + foxes.Id() + "/" + me.id, nullptr);
  Wait(0.5);
  EXPECT_EQ(OwnClanId(), foxes.Id()) << "the request, once the wait is over";
  EXPECT_TRUE(Stored("users/{}/JoinClanRequest", me.id).IsNull());
  Await(User::LeaveClanAsync(Await(Clan::GetInfoAsync(foxes.Id()))));

  Seed("clans/" + foxes.Id() + "/clanType", false);
  for (const bool isKickKnown : {false, true}) {
    SCOPED_TRACE(isKickKnown ? "the device knows of the kick" : "the service alone knows of the kick");
    StoredKickHistory().Get().clear();
    if (isKickKnown) StoredKickHistory().Get() = {{foxes.Id(), {{me.id, DeviceNow()}}}};
    kickedHoursAgo(1);
    accept();
    Wait(0.5);
    EXPECT_FALSE(IsVisible("Window/Content"));
    EXPECT_EQ(OwnClanId(), foxes.Id()) << "the admin's accept after the kick";
    EXPECT_TRUE(Stored("users/{}/JoinClanRequest", me.id).IsNull());
    Await(User::LeaveClanAsync(Await(Clan::GetInfoAsync(foxes.Id()))));
  }

  StoredKickHistory().Get().clear();
  kickedHoursAgo(1);
  Seed("clans/" + foxes.Id() + "/clanType", true);
  ShowClan(foxes);
  Tap("Actions/Join");
  expectNotice();

  // Offline, the join waits for the link past the prompt's time limit, and the service's refusal then brings it too.
  me.Client().GoOffline();
  Tap("Actions/Join");
  Wait(root->NetworkTimeout() + 1);
  me.Client().GoOnline();
  Wait(1);
  expectNotice();
  TakeLog(LogLevel::Error);
}

TEST_F(ClanScreens, AChangeOfClanHeedsWhatHappenedWhileItsQuestionWasOpen) {
  const ClanInfo foxes = RivalClan("Foxes");
  const ClanInfo own = FoundClan();
  ShowClan(foxes);
  Tap("Actions/Join");
  Tap("Window/No");
  Tap("Actions/Join");
  Wait(0.5);
  Seed("env/clanCapacity", 1);
  EXPECT_EQ(ToastAfter("Window/Yes"), "This clan is full.");
  EXPECT_EQ(OwnClanId(), own.Id());

  Seed("env/clanCapacity", 30);
  Tap("Actions/Join");
  const Player newcomer = AddMember(own, "Newcomer", 0, 70);
  Tap("Window/Yes");
  Wait(1);
  EXPECT_EQ(OwnClanId(), foxes.Id());
  EXPECT_EQ(Stored("clans/{}/adminId", own.Id()), newcomer.id);
  EXPECT_EQ(OnAllRows("Clans", own.Id(), "bestScore"), 70);
}

TEST_F(ClanScreens, MembersRankByLevelThenScoreAndEachKickRemovesItsOwnRow) {
  Await(User::RenameAsync("Me"));
  const ClanInfo clan = FoundClan();
  AddMember(clan, "Ann", 3000, 10);
  AddMember(clan, "Bob", 5, 20);
  AddMember(clan, "Cat", 5, 900);
  ShowClan(clan);
  EXPECT_THAT(MemberNames(), ElementsAre("Ann", "Cat", "Bob", "Me"));
  EXPECT_EQ(TextOf("Stats/Score/Value"), "930");

  for (const int row : {0, 1}) {
    Tap(fmt::format("Content/ClanMemberRow[{}]", row));
    Tap("Box/Kick");
    Confirm();
    Confirm();
  }
  EXPECT_THAT(MemberNames(), ElementsAre("Cat", "Me"));
  EXPECT_NE(Find("Content/ClanMemberRow[0]/Level/Value")->Get<Text>()->GetColor(), kOwnRowMain);
  EXPECT_EQ(Find("Content/ClanMemberRow[1]/Level/Value")->Get<Text>()->GetColor(), kOwnRowMain);
  EXPECT_EQ(TextOf("Header/Count"), "2/30");
  EXPECT_EQ(TextOf("Levels/Value"), "7");
  EXPECT_EQ(OnAllRows("Clans", clan.Id(), "bestScore"), 900);
}

// A best score of a million or more, a long game's or a peer's own, does not lift a member above a higher level.
TEST_F(ClanScreens, AMemberOfAHigherLevelRanksAboveAnyBestScore) {
  Await(User::RenameAsync("Me"));
  const ClanInfo clan = FoundClan();
  AddMember(clan, "Ann", 4, 5'000'000);
  AddMember(clan, "Bob", 5, 20);
  AddMember(clan, "Cat", 3, std::numeric_limits<int>::max());
  AddMember(clan, "Dan", 3, -1);
  ShowClan(clan);
  EXPECT_THAT(MemberNames(), ElementsAre("Bob", "Ann", "Cat", "Dan", "Me"));
}

// A member row draws every label whole and at the smallest type or larger in every language, a best score of nine
// figures among them beside the level caption and the leader's badge, where it shrank under the smallest type and was
// cut short.
TEST_F(ClanScreens, AMemberRowDrawsANineFigureBestScoreBesideItsCaptionsAtTheSmallestType) {
  Await(User::RenameAsync("Me"));
  const ClanInfo clan = FoundClan();
  AddMember(clan, "Ann", 9999, 888'888'888);
  AddMember(clan, "Bob", 5, 123'456'789);
  ShowClan(clan);
  for (const char* language : {"EN", "DE", "RU", "AR"}) {
    services::Localization::Instance().SetLanguage(language);
    Wait(0.2);
    for (const Ref<Object>& row : Find("Members/Content")->Children()) {
      for (const char* path :
           {"Name", "Helps", "Leader/Label", "Level/Value", "Level/Caption", "Score/Value", "Score/Caption"}) {
        const Ref<Object> label = row->Find(path);
        if (!label->IsActiveInHierarchy()) continue;
        const std::string trace = fmt::format("{} {}: \"{}\"", language, path, label->Get<Text>()->GetText());
        EXPECT_FALSE(label->Get<Text>()->Layout().truncated) << trace;
        EXPECT_GE(label->Get<Text>()->Layout().size, 34) << trace;
      }
    }
  }
  services::Localization::Instance().SetLanguage("EN");
}

// The sums over the rows are of the members shown, so a kick takes its member's share out of each of them.
TEST_F(ClanScreens, AKickTakesItsMembersShareOutOfEverySum) {
  Await(User::RenameAsync("Me"));
  const ClanInfo clan = FoundClan();
  const Player ann = AddMember(clan, "Ann", 8, 300);
  const Player bob = AddMember(clan, "Bob", 2, 40);
  Seed(fmt::format("members/{}/{}/weeklyHelps", clan.Id(), ann.id), 4);
  Seed(fmt::format("members/{}/{}/weeklyHelps", clan.Id(), bob.id), 1);
  ShowClan(clan);
  EXPECT_EQ(TextOf("Stats/Score/Value"), "340");
  EXPECT_EQ(TextOf("Stats/Helps/Value"), "5");
  const int levels = std::stoi(TextOf("Levels/Value"));

  Tap("Content/ClanMemberRow[0]");
  Tap("Box/Kick");
  Confirm();
  Confirm();
  EXPECT_THAT(MemberNames(), ElementsAre("Bob", "Me"));
  EXPECT_EQ(TextOf("Stats/Score/Value"), "40");
  EXPECT_EQ(TextOf("Stats/Helps/Value"), "1");
  EXPECT_EQ(std::stoi(TextOf("Levels/Value")), levels - 9);
}

// A member writes his own entry and record, but no score, level or count of his below nothing takes from what the
// others have brought to the clan's sums.
TEST_F(ClanScreens, AMembersShareBelowNothingTakesNothingFromTheSums) {
  const ClanInfo clan = FoundClan();
  const Player ann = AddMember(clan, "Ann", 8, 300);
  Seed(fmt::format("members/{}/{}/weeklyHelps", clan.Id(), ann.id), 4);
  ShowClan(clan);
  const std::string levels = TextOf("Levels/Value");
  Await(stack->Pop());

  const Player bob = AddMember(clan, "Bob", std::numeric_limits<int>::min());
  Seed(fmt::format("members/{}/{}/bestScore", clan.Id(), bob.id), std::numeric_limits<int>::min());
  Seed(fmt::format("members/{}/{}/weeklyHelps", clan.Id(), bob.id), -2'000'000'000);
  ShowClan(clan);
  EXPECT_EQ(TextOf("Stats/Score/Value"), "300");
  EXPECT_EQ(TextOf("Stats/Helps/Value"), "4");
  EXPECT_EQ(TextOf("Levels/Value"), levels);
}

// A kick outlasts the prompt's time limit on a stalled link; once it lands, the panel shows the clan without him.
TEST_F(ClanScreens, AKickThatLandsAfterTheTimeLimitTakesItsRowAway) {
  const ClanInfo clan = FoundClan();
  const Player ann = AddMember(clan, "Ann", 8, 300);
  ShowClan(clan);
  Tap("Content/ClanMemberRow[0]");
  Tap("Box/Kick");
  Confirm();
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Confirm();
  Wait(root->NetworkTimeout() + 1);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(2);
  ASSERT_TRUE(Stored("members/{}/{}", clan.Id(), ann.id).IsNull());
  EXPECT_EQ(MemberNames().size(), 1u);
  EXPECT_EQ(TextOf("Stats/Score/Value"), "0");
  TakeLog(LogLevel::Error);
}

// A leave outlasts the prompt's time limit on a stalled link; once it lands, the panel closes as it does.
TEST_F(ClanScreens, ALeaveThatLandsAfterTheTimeLimitClosesThePanel) {
  const ClanInfo clan = FoundClan();
  AddMember(clan, "Ann");
  ShowClan(clan);
  Tap("Actions/Leave");
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Confirm();
  Wait(root->NetworkTimeout() + 1);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(2);
  ASSERT_EQ(OwnClanId(), "");
  EXPECT_EQ(stack->Count(), 0);
  TakeLog(LogLevel::Error);
}

// Offline, a join or a change of clan waits for the link past the prompt's time limit; once it lands, the panel closes
// as it does after one in time, rather than staying up with the clan as it was before the player came.
TEST_F(ClanScreens, AJoinThatLandsAfterTheTimeLimitClosesThePanel) {
  const ClanInfo foxes = RivalClan("Foxes");
  const ClanInfo bears = RivalClan("Bears");
  for (const bool fromAnotherClan : {false, true}) {
    SCOPED_TRACE(fromAnotherClan ? "a change of clan" : "a join");
    const ClanInfo& clan = fromAnotherClan ? bears : foxes;
    ShowClan(clan);
    me.Client().GoOffline();
    Tap("Actions/Join");
    if (fromAnotherClan) Tap("Window/Yes");
    Wait(root->NetworkTimeout() + 1);
    me.Client().GoOnline();
    Wait(2);
    ASSERT_EQ(OwnClanId(), clan.Id());
    EXPECT_EQ(stack->Count(), 0);
    TakeLog(LogLevel::Error);
  }
}

// Offline, a leave shows the join page at once, which cannot list clans then; it lists them once the link is back and
// the leave has gone, without a tap on its retry button.
TEST_F(ClanScreens, AJoinPageThatFailedOfflineListsClansOnceTheLinkIsBack) {
  const ClanInfo clan = FoundClan();
  AddMember(clan, "Ann");
  RivalClan("Foxes");
  ShowPage();
  ShowClan(clan);
  Tap("Actions/Leave");
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Confirm();
  Wait(root->NetworkTimeout() + 1);
  EXPECT_TRUE(IsVisible("Join/Failed"));
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(2);
  ASSERT_EQ(OwnClanId(), "");
  EXPECT_EQ(stack->Count(), 1);
  EXPECT_EQ(Find("Join/Clans/Content")->ChildCount(), 2);
  EXPECT_FALSE(IsVisible("Join/Failed"));
  EXPECT_FALSE(IsVisible("Join/Loading"));
  TakeLog(LogLevel::Error);
}

// A desktop window can be much wider than the interface, and the rows must still come in from beyond its edge.
TEST_F(ClanScreens, OnAWideWindowTheClansRowsFlyInFromBeyondItsEdge) {
  const Finally reference([] { SetScreenShape(kScreenWidth, kScreenHeight); });
  SetScreenShape(1920, 1080);
  const ClanInfo clan = FoundClan();
  AddMember(clan, "Ann");
  Await(stack->PushAsync<ClanInfo>("ClanInfoPanel", Await(Clan::GetInfoAsync(clan.Id())), false));
  RunUntil([&] { return !IsVisible("ViewMask"); });
  for (const char* row : {"Header", "Content/ClanMemberRow[0]", "Content/ClanMemberRow[1]"}) {
    EXPECT_GE(ScreenRect(*Find(row)).min.x, ScreenSize().x) << row;
  }
  RunUntil([&] { return !IsVisible("TouchMask"); });
  EXPECT_LT(ScreenRect(*Find("Content/ClanMemberRow[1]")).Max().x, ScreenSize().x);
}

// The description's band is there only for a description: without one, the stats sit under the name and the members
// under the card, as they do under a description. An edit opens and closes it on the page.
TEST_F(ClanScreens, AClanWithoutADescriptionShowsNoEmptyBand) {
  constexpr float kCloseUp = 24;
  const auto gap = [&](const std::string& upper, const std::string& lower) {
    const Ref<Object> below = lower == "first row" ? Find("Members/Content")->Child(0) : Find(lower);
    return ScreenRect(*Find(upper)).min.y - ScreenRect(*below).Max().y;
  };
  const auto expectCard = [&](const std::string& desc) {
    SCOPED_TRACE(desc);
    EXPECT_EQ(IsVisible("Header/Desc"), !desc.empty());
    EXPECT_THAT(gap("Header/Emblem", desc.empty() ? "Header/Stats" : "Header/Desc"), AllOf(Ge(0), Lt(kCloseUp)));
    if (!desc.empty()) EXPECT_THAT(gap("Header/Desc", "Header/Stats"), AllOf(Ge(0), Lt(kCloseUp)));
    EXPECT_THAT(gap("Header/Stats", "Header/Actions"), AllOf(Ge(0), Lt(kCloseUp)));
    EXPECT_THAT(gap("Header/Actions", "first row"), AllOf(Gt(0), Lt(3 * kCloseUp)));
  };
  for (const std::string desc : {"", "Hoot"}) {
    AddPlayer("Chief of " + desc);
    const ClanInfo clan = Await(User::CreateClanAsync("Owls" + desc, "emblem_1", desc, 0, true));
    As(me);
    ShowClan(clan);
    expectCard(desc);
    Await(stack->Pop());
  }

  ShowClan(Await(User::CreateClanAsync("Larks", "emblem_1", "", 0, true)));
  for (const std::string desc : {"Sing", ""}) {
    Tap("Actions/Edit");
    Retype("Form/Desc", desc);
    Tap("Save");
    Wait(1);
    expectCard(desc);
  }
}

TEST_F(ClanScreens, ALayoutMayShowTheAdminTheMemberCountInAnotherPlace) {
  Shared<Templates>().AddText("TwoCounts", R"(
      <ClanInfoLayout>
        <ClanInfoPanel style="clanInfoLayout" capacityView="Count" capacityViewUnderName="AdminCount"/>
        <Object name="AdminCount" active="false"><Text name="Label" size="200 60"/></Object>
      </ClanInfoLayout>)");
  const auto show = [&](const ClanInfo& clan) {
    Await(stack->PushAsync<ClanInfo>("TwoCounts", Await(Clan::GetInfoAsync(clan.Id()))));
    Wait(1);
  };
  show(RivalClan("Foxes"));
  EXPECT_TRUE(IsVisible("Header/Count"));
  EXPECT_FALSE(IsVisible("AdminCount"));

  show(FoundClan());
  EXPECT_FALSE(IsVisible("Header/Count"));
  EXPECT_EQ(TextOf("AdminCount"), "1/30");
}

TEST_F(ClanScreens, BelowTheMedalsOnlyThePlayersOwnRowGetsARankBadge) {
  Shared<Templates>().AddText("BadgedRow",
                              R"(<ClanMemberRow><CustomRankStyle highlightRankSprite="heart"/></ClanMemberRow>)");
  const auto row = Instantiate("BadgedRow", stack->GetObject())->Get<ClanMemberListItem>();
  Settle();
  const auto badgeOf = [&](int index, const ClanInfo& clan) {
    row->Refresh(index, {Await(Clan::GetInfoAsync(clan.Id())).Members().front(), ""});
    const Sprite badge = row->GetObject().Find("Rank")->Get<Image>()->GetSprite();
    return badge ? std::string(badge.Name()) : "";
  };
  const ClanInfo own = FoundClan();
  EXPECT_EQ(badgeOf(2, own), "medal_bronze");
  EXPECT_EQ(badgeOf(3, own), "heart");
  EXPECT_EQ(badgeOf(3, RivalClan("Foxes")), "");
}

TEST_F(ClanScreens, AMemberIsOfferedProfilesAndANewNameButNoKickOrEdit) {
  const ClanInfo clan = RivalClan("Foxes");
  Seed("users/" + me.id + "/adventureLevel", 1);
  Await(User::JoinClanAsync(clan));
  ShowClan(clan);
  EXPECT_FALSE(IsVisible("Actions/Edit"));
  Tap("Content/ClanMemberRow[1]");
  Wait(0.2);
  EXPECT_FALSE(IsVisible("Box/Kick"));
  Tap("Box/ViewProfile");
  Wait(0.5);
  EXPECT_THAT(TextOf("ProfilePanel"), HasSubstr("Foxes chief"));

  Tap("Window/Close");
  Await(User::RenameAsync("Renamed"));
  Wait(0.5);
  EXPECT_THAT(MemberNames(), ElementsAre("Renamed", "Foxes chief"));
  EXPECT_EQ(TextOf("Nickname/Label"), "Renamed");
}

// The page offers what the player's role allows now: an admin who has left on another device is offered no kick,
// and a member who takes over from an admin who leaves is offered the kick and the edit. The member rows mark the
// admin as it is now.
TEST_F(ClanScreens, TheMenuOnAMemberFollowsARoleThatChangesWhileThePageIsUp) {
  const ClanInfo own = FoundClan();
  AddMember(own, "Ann", 8);
  ShowClan(own);
  Await(User::LeaveClanAsync(Await(Clan::GetInfoAsync(own.Id()))));
  Wait(0.5);
  EXPECT_TRUE(IsVisible("Actions/Join"));
  ASSERT_THAT(MemberNames(), ElementsAre("Ann"));
  const std::string annsRow = "Content/ClanMemberRow";
  Tap(annsRow);
  Wait(0.2);
  EXPECT_FALSE(IsVisible("Box/Kick"));
  EXPECT_TRUE(IsVisible("Box/ViewProfile"));
  Await(stack->Pop());
  // A clan that goes while its page is up keeps the admin that it had.
  EXPECT_TRUE(IsVisible(annsRow + "/Leader"));
  Seed(fmt::format("clans/{}", own.Id()), nullptr);
  EXPECT_TRUE(IsVisible(annsRow + "/Leader"));
  EXPECT_TRUE(IsVisible("Actions/Join"));
  Await(stack->Pop());

  const ClanInfo foxes = RivalClan("Foxes");
  Await(User::JoinClanAsync(Await(Clan::GetInfoAsync(foxes.Id()))));
  ShowClan(foxes);
  EXPECT_FALSE(IsVisible("Actions/Edit"));
  Seed(fmt::format("clans/{}/adminId", foxes.Id()), me.id);
  EXPECT_TRUE(IsVisible("Actions/Edit"));
  const auto names = MemberNames();
  Tap(fmt::format("Content/ClanMemberRow[{}]", std::ranges::find(names, "Foxes chief") - names.begin()));
  Wait(0.2);
  EXPECT_TRUE(IsVisible("Box/Kick"));
}

// A player whom the admin kicks, or who leaves on another device, while the clan's page is up is no longer listed on
// it, nor counted in its member count and sums, beside the join button that the page then offers him; one who joins
// meanwhile is.
TEST_F(ClanScreens, AClansPageListsThePlayerAsHisMembershipChangesWhileItIsUp) {
  Await(User::RenameAsync("Me"));
  const ClanInfo foxes = RivalClan("Foxes");
  Seed(fmt::format("clans/{}/adminId", foxes.Id()), "someone else");
  const struct {
    const char* how;
    std::function<void()> putOut;
  } cases[] = {
      {"kicked by the admin",
       [&] {
         Seed(fmt::format("members/{}/{}", foxes.Id(), me.id), nullptr);
         Seed(fmt::format("clans/{}/nom", foxes.Id()), 1);
         Seed(fmt::format("users/{}/clanId", me.id), nullptr);
       }},
      {"left on another device", [&] { Await(User::LeaveClanAsync(Await(Clan::GetInfoAsync(foxes.Id())))); }},
  };
  for (const auto& [how, putOut] : cases) {
    SCOPED_TRACE(how);
    Seed(fmt::format("users/{}/adventureLevel", me.id), 4);
    Seed(fmt::format("users/{}/bestScore", me.id), 70);
    const ClanInfo clan = Await(Clan::GetInfoAsync(foxes.Id()));
    Await(User::JoinClanAsync(clan, FillerOf(std::make_shared<OnJoinClanAction>(), clan)));
    ShowClan(foxes);
    ASSERT_THAT(MemberNames(), UnorderedElementsAre("Foxes chief", "Me"));
    ASSERT_EQ(TextOf("Header/Count"), "2/30");
    const std::string score = TextOf("Stats/Score/Value");
    putOut();
    Wait(0.5);
    EXPECT_TRUE(IsVisible("Actions/Join"));
    EXPECT_THAT(MemberNames(), ElementsAre("Foxes chief"));
    EXPECT_EQ(TextOf("Header/Count"), "1/30");
    EXPECT_EQ(std::stoi(TextOf("Stats/Score/Value")), std::stoi(score) - 70);
    Await(stack->ClearAsync());
  }

  // Joined by a request that the admin accepts, say.
  ShowClan(foxes);
  const ClanInfo clan = Await(Clan::GetInfoAsync(foxes.Id()));
  Await(User::JoinClanAsync(clan, FillerOf(std::make_shared<OnJoinClanAction>(), clan)));
  Wait(0.5);
  EXPECT_TRUE(IsVisible("Actions/Leave"));
  EXPECT_THAT(MemberNames(), UnorderedElementsAre("Foxes chief", "Me"));
  EXPECT_EQ(TextOf("Header/Count"), "2/30");
  EXPECT_EQ(TextOf("Stats/Score/Value"), "70");
}

// The own-name button takes a third of the row, and a name as long as the rename form lets a player type still shows
// whole on it, in the scripts that the game's languages write names in.
TEST_F(ClanScreens, TheNicknameButtonShowsANameOfTheLongestLengthWhole) {
  ShowClan(FoundClan());
  for (const std::string name : {"Maximilian Bauer", "Schneeglöckchen7", "Александр Петров"}) {
    SCOPED_TRACE(name);
    Await(User::RenameAsync(name));
    Wait(0.5);
    ASSERT_EQ(TextOf("Nickname/Label"), name);
    EXPECT_FALSE(Find("Nickname/Label")->Get<Text>()->Layout().truncated);
  }
}

// The member list is the clan's copy, which learns of a new name or picture only when the clan is read again.
TEST_F(ClanScreens, TheOwnMemberRowTakesANewNameAndPictureAtOnce) {
  const ClanInfo clan = FoundClan("Owls");
  AddMember(clan, "Other");
  ShowClan(clan);
  const auto ownRow = [&] {
    for (const auto& row : Find("Members/Content")->Children())
      if (row->Find("Name")->Get<Text>()->GetText() != "Other") return row;
    return Ref<Object>();
  };
  Await(User::RenameAsync("Renamed"));
  Await(SetValueAsync(User::Avatar(), "avatar_5"));
  Seed("members/" + clan.Id() + "/" + me.id + "/name", "Stale");
  Wait(0.5);
  ASSERT_TRUE(ownRow());
  EXPECT_EQ(ownRow()->Find("Name")->Get<Text>()->GetText(), "Renamed");
  EXPECT_EQ(ownRow()->Find("Avatar/Picture")->Get<Image>()->GetSprite().Name(), "avatar_5");
}

TEST_F(ClanScreens, AnAcceptedRequestIsUsedUpEvenWhenItCannotBeApplied) {
  const ClanInfo clan = RivalClan("Foxes");
  Seed("clans/" + clan.Id() + "/requiredLevel", 99);
  ShowPage();
  const auto clanAfter = [&](const std::string& accepted) {
    Seed("users/" + me.id + "/JoinClanRequest", accepted);
    Wait(0.5);
    EXPECT_TRUE(Stored("users/{}/JoinClanRequest", me.id).IsNull());
    return OwnClanId();
  };
  EXPECT_EQ(clanAfter("gone"), "");
  EXPECT_EQ(clanAfter(clan.Id() + "/nom"), "");
  Seed("env/clanCapacity", 1);
  EXPECT_EQ(clanAfter(clan.Id()), "");
  Seed("env/clanCapacity", 2);
  EXPECT_EQ(clanAfter(clan.Id()), clan.Id());
  EXPECT_EQ(clanAfter(RivalClan("Bears").Id()), clan.Id());
}

TEST_F(ClanScreens, AnAcceptedRequestOutlastsAnOutage) {
  for (const auto fault : {realtime::LinkFault::Stall, realtime::LinkFault::Down}) {
    const ClanInfo clan = RivalClan(fault == realtime::LinkFault::Stall ? "Foxes" : "Bears");
    Seed("users/" + me.id + "/JoinClanRequest", clan.Id());
    me.Client().SetLinkFault(fault);
    const Ref<Object> page = Instantiate("SocialPage", stack->GetObject());
    Wait(root->NetworkTimeout() + 1);
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(1);
    EXPECT_EQ(OwnClanId(), clan.Id());
    EXPECT_TRUE(Stored("users/{}/JoinClanRequest", me.id).IsNull());
    page->Destroy();
    Await(User::LeaveClanAsync(clan));
  }
  TakeLog(LogLevel::Error);
}

TEST_F(ClanScreens, TheJoinPageTellsNoAnswerFromNoClans) {
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  ShowPage();
  Wait(3);
  EXPECT_FALSE(IsVisible("Join/Empty"));
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Tap("Join/Failed/Retry");
  Wait(1);
  EXPECT_TRUE(IsVisible("Join/Empty"));
  EXPECT_FALSE(IsVisible("Join/Failed"));
  EXPECT_FALSE(IsVisible("PromptToast")) << "the empty page says it once";
  Tap("Join/Empty/Found");
  Wait(0.5);
  EXPECT_TRUE(IsVisible("Views/Create")) << "and leads on to founding a clan";
  TakeLog(LogLevel::Error);
}

// The page lists clans by itself as it comes into view, so its wait must not hold the rest of the screen.
TEST_F(ClanScreens, OnAStalledLinkTheJoinPageWaitsWithinItselfAndListsAgainOnRetryOnceTheLinkIsBack) {
  RivalClan("Foxes");
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  ShowPage();
  Wait(1);
  EXPECT_TRUE(IsVisible("Join/Loading"));
  EXPECT_FALSE(IsVisible("LoadingOverlay"));
  Wait(root->NetworkTimeout());
  EXPECT_TRUE(IsVisible("Join/Failed"));
  EXPECT_FALSE(IsVisible("Join/Loading"));
  EXPECT_FALSE(IsVisible("Join/Empty"));

  me.Client().SetLinkFault(realtime::LinkFault::None);
  Tap("Join/Failed/Retry");
  Wait(1);
  EXPECT_EQ(Find("Join/Clans/Content")->ChildCount(), 1);
  EXPECT_FALSE(IsVisible("Join/Failed"));
  EXPECT_FALSE(IsVisible("Join/Loading"));
}

// The page lists again each time it slides back into view; only the latest listing may speak for it.
TEST_F(ClanScreens, AJoinPageThatComesBackIntoViewWaitsForItsNewListingAlone) {
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  ShowPage();
  Wait(3);
  const Ref<Object> page = Find("Page");
  page->SetAnchoredPosition({3 * kScreenWidth, 0});
  Frames(2);
  page->SetAnchoredPosition({0, 0});
  Frames(2);
  Wait(root->NetworkTimeout() - 3 + 0.5);
  EXPECT_TRUE(IsVisible("Join/Loading"));
  EXPECT_FALSE(IsVisible("Join/Failed"));
  EXPECT_THAT(TakeLog(LogLevel::Warning), Not(Contains(HasSubstr("no longer awaited")))) << "it was dropped on purpose";

  Wait(3);
  EXPECT_TRUE(IsVisible("Join/Failed"));
  EXPECT_FALSE(IsVisible("Join/Loading"));
}

TEST_F(ClanScreens, TheSearchListsEmptiesAndDropsAClanThatHasGone) {
  const ClanInfo foxes = RivalClan("Foxes");
  RivalClan("Bears");
  ShowPage();
  Tap("SearchTab");
  const auto listed = [&] { return Find("Results/Content")->ChildCount(); };
  Retype("Query", "Fo");
  EXPECT_EQ(ToastAfter("Find"), "Type at least 3 characters.");
  EXPECT_EQ(ToastAfter("Show"), "");
  EXPECT_EQ(listed(), 2);
  Retype("Query", "zzzzzz");
  EXPECT_TRUE(IsVisible("Suggest"));
  EXPECT_EQ(ToastAfter("Find"), "No clan found.");

  Retype("Query", "Foxes");
  Tap("Find");
  RunUntil([&] { return listed() > 0; });
  EXPECT_THAT(TextOf("Results"), StartsWith("Foxes 1/30"));
  // A search that fails says so, notes it in the log and leaves the list.
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("Find");
  Wait(root->NetworkTimeout() + 1);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_THAT(TakeLog(LogLevel::Error), Each(HasSubstr("timed out")));
  EXPECT_THAT(TakeLog(LogLevel::Warning), Contains(HasSubstr("The clans could not be searched")));
  EXPECT_THAT(TextOf("Results"), StartsWith("Foxes 1/30"));
  Wait(2);
  Seed("clans/" + foxes.Id(), nullptr);
  Tap("Results/Content/ClanRow[0]");
  EXPECT_EQ(ToastAfter("ViewClan"), services::Tr("boardClanGone"));
  EXPECT_THAT(TextOf("Results"), Not(HasSubstr("Foxes")));
  EXPECT_EQ(stack->Count(), 1);
}

TEST_F(ClanScreens, TheTabsFollowTheAccountThatIsSignedIn) {
  FoundClan();
  ShowPage();
  EXPECT_TRUE(IsVisible("ChatTab/On"));
  platform::SignOut();
  Settle();
  Await(platform::SignInAnonymouslyAsync());
  RunUntil([&] { return IsVisible("JoinTab/On"); }, 5);
  EXPECT_FALSE(IsVisible("ChatTab"));
}

TEST(ClanSuggestions, TheOwnCountryComesFirstThenTheFullestThenByName) {
  const auto clan = [](const char* name, const char* region, int members) {
    return ClanLeaderboardInfo(name, FieldMap({{"name", name}, {"region", region}, {"nom", members}}));
  };
  const auto ordered =
      OrderSuggestions({clan("Far", "fr_idf_paris", 29), clan("Nowhere", "de", 20), clan("Bees", "de_be_berlin", 2),
                        clan("ants", "de_by_munich", 2), clan("Wolves", "de_by_ulm", 3)},
                       "de_by_munich");
  EXPECT_THAT(test::IdsOf(ordered), ElementsAre("Wolves", "ants", "Bees", "Far"));
}

// A member who was kicked while his link hung renames with the clan's copy of his name in the same write, which the
// service refuses whole: the name goes again without the copy, and the flag that he chose one with it, and the clan he
// has left gains no row of his.
TEST_F(ClanScreens, ANewNameThatTheServiceRefusesForAClanLeftGoesAgainWithoutIt) {
  shell::RandomName::Init(R"({"boys": ["Tom"], "girls": ["Mina"], "last": ["Oak"]})");
  const ClanInfo clan = RivalClan("Foxes");
  Await(User::JoinClanAsync(clan));
  ShowClan(clan);
  const realtime::Value name = Stored("users/{}/name", me.id);
  Tap("Nickname");
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("Save");
  Wait(0.5);
  service->Set("members/" + clan.Id() + "/" + me.id, realtime::Value());
  service->Set("users/" + me.id + "/clanId", realtime::Value());
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(1);
  EXPECT_NE(Stored("users/{}/name", me.id), name);
  EXPECT_EQ(Stored("users/{}/name", me.id), realtime::Value("Mina"));
  EXPECT_FALSE(Stored("users/{}/hasRenamed", me.id).IsNull());
  EXPECT_TRUE(Stored("members/{}/{}", clan.Id(), me.id).IsNull());
  EXPECT_THAT(TakeLog(LogLevel::Error), Each(HasSubstr("Permission denied")));
}

}  // namespace
}  // namespace zembrel::social
