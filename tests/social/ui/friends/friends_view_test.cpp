#include <functional>
#include <set>

#include "engine/canvas/camera.h"
#include "engine/canvas/text.h"
#include "engine/host/stored_settings.h"
#include "engine/render/viewport.h"
#include "friends_fixture.h"
#include "social/backend/commit.h"
#include "social/backend/db_cache.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/friends/daily_allowances.h"
#include "social/ui/friends/user_recommend.h"

namespace zembrel::social {
namespace {

using services::Tr;

class Friends : public test::FriendsFixture {
 protected:
  void Open() {
    Await(stack->PushAsync("BaseFriendsPanel"));
    Wait(0.6);
  }
  void Request(const std::string& id, int level) {
    AddUser(id, level);
    SetEntry(me.id, id, Map{{"isRequest", true}});
  }
  Names Mine() { return Listed("Mine/List/Content"); }
  Names Suggested() { return Listed("Suggested/List/Content"); }
  struct Way {
    const char* way;
    std::function<void()> askAgain;
  };
  // A tap on the suggestions' tab, already on, and turning back to the page.
  std::vector<Way> WaysToAskAgain() {
    return {{"a tap on the tab that is on", [this] { Tap("SuggestedTab"); }},
            {"the view coming back", [this] { SlideAwayAndBack(); }}};
  }
  // As the home screen's page turns away and back.
  void SlideAwayAndBack() {
    const Ref<Object> view = Find("FriendsView");
    const Vec2 shown = view->AnchoredPosition();
    view->SetAnchoredPosition(shown + Vec2{3 * kScreenWidth, 0});
    Frames(2);
    view->SetAnchoredPosition(shown);
    Frames(2);
  }

  // Pal, a friend in the clan Owls, and Hawks, a clan that he may move to.
  void AddPalInOwls() {
    service->Set("clans/owls", Map{{"name", "Owls"}, {"icon", "emblem_2"}});
    service->Set("clans/hawks", Map{{"name", "Hawks"}, {"icon", "emblem_5"}});
    AddFriend("pal");
    service->Set("users/pal/clanId", "owls");
  }
  // The clan that a friend's row shows; "" for none.
  void ExpectClanShown(const std::string& row, const char* shown) {
    EXPECT_EQ(IsVisible(row + "/Names/Clan"), *shown != 0) << shown;
    if (*shown) EXPECT_EQ(TextOf(row + "/Names/Clan"), shown);
  }

  std::string Node() { return fmt::format("userRecommend/{}/friendsRecommend", me.id); }
  Names Offered() {
    Names ids;
    for (const auto& offer : Await(FriendOffers::LoadAsync())) ids.push_back(offer.userId);
    return ids;
  }
};

TEST_F(Friends, TheListFollowsRequestsAnswersAndRemovalsInOrderOfLevel) {
  AddFriend("low", 12);
  AddFriend("top", 30);
  Link(me.id, "deleted");
  Request("asks", 20);
  Request("pest", 1);
  Request("crossed", 0);
  Open();
  EXPECT_EQ(Mine(), (Names{"top", "low"}));
  EXPECT_EQ(Listed("Requests"), (Names{"asks", "pest", "crossed"}));

  Tap("Requests/BaseFriendRow[0]/Request/Confirm");
  Tap("Requests/BaseFriendRow[0]/Request/Reject");
  // Both had asked, and the other one confirmed.
  Link(me.id, "crossed");
  SetEntry(me.id, "top", nullptr);
  EXPECT_EQ(Mine(), (Names{"asks", "low", "crossed"}));
  EXPECT_EQ(TextOf("Content/BaseFriendRow[1]/Rank"), "2");
  EXPECT_FALSE(IsVisible("Requests"));
  EXPECT_EQ(Stored("friends/friendsList/asks/{}/isStillFriend", me.id), true);
  EXPECT_TRUE(Stored("friends/friendsList/{}/pest", me.id).IsNull());
}

// A friend who changes clan, or leaves his, while the list is up.
TEST_F(Friends, AFriendsRowShowsTheClanThatHeIsInNow) {
  AddPalInOwls();
  Open();
  ASSERT_EQ(Mine(), (Names{"pal"}));
  EXPECT_EQ(TextOf("BaseFriendRow/Names/Clan"), "Owls");
  for (const auto& [clanId, shown] : {std::pair<realtime::Value, const char*>{"hawks", "Hawks"}, {nullptr, ""}}) {
    service->Set("users/pal/clanId", clanId);
    me.Client().Sync();
    Wait(0.6);
    ExpectClanShown("BaseFriendRow", shown);
  }
}

// Two quick changes of clan: the row ends on the clan that the friend is in. The read of a clan that this device
// follows already, or of no clan at all, answers before one that goes to the service; and a change back to the clan
// shown comes while the read of the other is out.
TEST_F(Friends, AFriendsRowEndsOnHisLastClanWhateverReadAnswersFirst) {
  AddPalInOwls();
  service->Set("clans/cats", Map{{"name", "Cats"}});
  const Subscription followed =
      platform::OnValueChangedAsObservable(DBCache::Clans().Child("cats")).Subscribe([](auto) {});
  Open();
  for (const auto& [last, shown] :
       {std::pair<realtime::Value, const char*>{nullptr, ""}, {"cats", "Cats"}, {"owls", "Owls"}}) {
    service->Set("users/pal/clanId", "owls");
    Wait(0.6);
    ASSERT_EQ(TextOf("BaseFriendRow/Names/Clan"), "Owls");
    service->Set("users/pal/clanId", "hawks");
    service->Set("users/pal/clanId", last);
    Wait(0.6);
    ExpectClanShown("BaseFriendRow", shown);
  }
}

// A friend who parts, asks again and changes clan while he waits: the row he gets back when he is confirmed is the one
// the list kept for him, and it shows the clan he is in now, not the one his request was read with.
TEST_F(Friends, AFriendConfirmedAgainShowsTheClanHeMovedToWhileHeAsked) {
  AddPalInOwls();
  Open();
  ASSERT_EQ(TextOf("Mine/List/Content/BaseFriendRow/Names/Clan"), "Owls");
  SetEntry("pal", me.id, nullptr);
  service->Set(fmt::format("friends/friendsList/{}/pal/isStillFriend", me.id), false);
  ASSERT_EQ(Mine(), Names{});
  SetEntry(me.id, "pal", Map{{"isRequest", true}, {"isStillFriend", false}});
  ASSERT_EQ(Listed("Requests"), Names{"pal"});
  service->Set("users/pal/clanId", "hawks");
  me.Client().Sync();
  Wait(0.6);
  Tap("Requests/BaseFriendRow/Request/Confirm");
  Wait(0.6);
  ASSERT_EQ(Mine(), Names{"pal"});
  EXPECT_EQ(TextOf("Mine/List/Content/BaseFriendRow/Names/Clan"), "Hawks");
}

TEST_F(Friends, RejectingAllRequestsAsksFirstAndEmptiesThemInOneWriteKeepingTheFriends) {
  AddFriend("pal");
  Request("asks", 20);
  Request("pest", 1);
  // A throwaway account that is gone leaves a request with no row.
  SetEntry(me.id, "gone", Map{{"isRequest", true}});
  std::vector<int> waiting;
  const Subscription watch = platform::OnValueChangedAsObservable(DBCache::FriendsList().Child(me.id))
                                 .Subscribe([&waiting](const Snapshot& list) {
                                   waiting.push_back(static_cast<int>(std::ranges::count_if(
                                       ToArray<FriendInfo>(list), [](const FriendInfo& e) { return e.isRequest; })));
                                 });
  Open();
  EXPECT_EQ(Listed("Requests"), (Names{"asks", "pest"}));

  Tap("Requests/Heading/RejectAll");
  Tap("Cancel");
  EXPECT_EQ(Listed("Requests"), (Names{"asks", "pest"}));
  EXPECT_EQ(Stored("friends/friendsList/{}/gone/isRequest", me.id), true);

  Tap("Requests/Heading/RejectAll");
  Tap("OK");
  EXPECT_EQ(Mine(), Names{"pal"});
  EXPECT_FALSE(IsVisible("Requests"));
  // Never one request at a time: the list goes from all three to none.
  EXPECT_EQ(waiting, (std::vector<int>{3, 0}));
  EXPECT_EQ(Stored("friends/friendsList/{}", me.id).Children().size(), 1);
  EXPECT_EQ(Stored("friends/friendsList/{}/pal/isStillFriend", me.id), true);
}

// The requests' heading and its button each read on one line, whole, in every language, side by side, the button on
// the side where the rows have theirs, also when the first request comes after the list.
TEST_F(Friends, TheRequestsHeadingAndItsButtonFitOnOneLineSideBySideInEveryLanguage) {
  Open();
  EXPECT_FALSE(IsVisible("Requests"));
  Request("asks", 20);
  Wait(0.6);
  ASSERT_TRUE(IsVisible("Requests/Heading"));
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    services::Localization::Instance().SetLanguage(language);
    Wait(0.2);
    for (const char* path : {"Requests/Heading/Title", "Requests/Heading/RejectAll/Label"}) {
      const TextLayout& layout = Find(path)->Get<Text>()->Layout();
      EXPECT_EQ(layout.lines.size(), 1) << language << " " << path;
      EXPECT_FALSE(layout.truncated) << language << " " << path;
    }
    const Ref<Object> title = Find("Requests/Heading/Title");
    const Rect button = ScreenRect(*Find("Requests/Heading/RejectAll"));
    EXPECT_FALSE(LocalToScreen(*title).Bounds(title->Get<Text>()->Layout().bounds).Overlaps(button)) << language;
    EXPECT_EQ(button.Center().x < ScreenRect(*title).Center().x, std::string_view(language) == "AR") << language;
  }
  services::Localization::Instance().SetLanguage("EN");
}

// The question that rejecting all requests asks carries a title no smaller than the question itself, in every
// language: a title too long for its ribbon shrinks there.
TEST_F(Friends, TheRejectAllQuestionsTitleReadsNoSmallerThanTheQuestionInEveryLanguage) {
  Request("asks", 20);
  Open();
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    services::Localization::Instance().SetLanguage(language);
    Wait(0.2);
    Tap("Requests/Heading/RejectAll");
    Wait(0.5);
    const Text& title = *Find("OkCancelPanel/Window/Ribbon/Title")->Get<Text>();
    EXPECT_GE(title.Layout().size, Find("OkCancelPanel/Window/Content")->Get<Text>()->Layout().size)
        << language << ": " << title.GetText();
    Tap("Cancel");
    Wait(0.5);
  }
  services::Localization::Instance().SetLanguage("EN");
}

// Japanese and Chinese run without spaces, so a question too long for one line breaks where its text says, not
// inside a word.
TEST_F(Friends, TheRejectAllQuestionBreaksItsJapaneseAndChineseLinesWhereItsTextDoes) {
  Request("asks", 20);
  Open();
  for (const char* language : {"JA", "ZH"}) {
    services::Localization::Instance().SetLanguage(language);
    Wait(0.2);
    Tap("Requests/Heading/RejectAll");
    Wait(0.5);
    const Text& question = *Find("OkCancelPanel/Window/Content")->Get<Text>();
    EXPECT_EQ(question.Layout().lines.size(), std::ranges::count(question.GetText(), '\n') + 1)
        << language << ": " << question.GetText();
    Tap("Cancel");
    Wait(0.5);
  }
  services::Localization::Instance().SetLanguage("EN");
}

TEST_F(Friends, AFriendWhoEndedTheFriendshipLeavesTheListAndCanAskAgain) {
  AddFriend("pal", 9);
  AddFriend("left", 8);
  AddFriend("gone", 7);
  // As the other player's delete leaves this side's entry.
  const auto endFriendship = [&](const std::string& id) {
    SetEntry(id, me.id, nullptr);
    service->Set(fmt::format("friends/friendsList/{}/{}/isStillFriend", me.id, id), false);
  };
  endFriendship("left");
  Open();
  EXPECT_EQ(Mine(), (Names{"pal", "gone"}));

  endFriendship("gone");
  EXPECT_EQ(Mine(), Names{"pal"});
  endFriendship("pal");
  EXPECT_EQ(Mine(), Names{});
  EXPECT_TRUE(IsVisible("Mine/Empty"));

  SetEntry(me.id, "left", Map{{"isRequest", true}, {"isStillFriend", false}});
  EXPECT_EQ(Listed("Requests"), Names{"left"});
  Tap("Requests/BaseFriendRow/Request/Confirm");
  EXPECT_EQ(Mine(), Names{"left"});
  EXPECT_FALSE(IsVisible("Mine/Empty"));
}

TEST_F(Friends, AReusedRowCountsOnlyItsNewFriendsMessages) {
  AddFriend("old");
  Open();
  const auto setUnread = [&](const char* id, int count) {
    service->Set(fmt::format("friends/friendsList/{}/{}/newMessageCount", me.id, id), count);
    Wait(0.2);
  };
  setUnread("old", 5);
  EXPECT_EQ(TextOf("Chat/Unread"), "5");
  SetEntry(me.id, "old", nullptr);
  AddFriend("new");
  EXPECT_EQ(Mine(), Names{"new"});
  EXPECT_FALSE(IsVisible("Chat/Unread"));
  setUnread("new", 2);
  EXPECT_EQ(TextOf("Chat/Unread"), "2");

  Await(stack->Pop());
  setUnread("new", 3);
}

TEST_F(Friends, AnotherAccountStartsWithItsOwnFriendsRequestsAndAllowance) {
  AddFriend("old");
  Request("asks", 1);
  Open();
  const std::string oldId = me.id;
  SwitchAccount();
  AddUser("late");
  Link(oldId, "late");
  AddFriend("new");
  EXPECT_EQ(Mine(), Names{"new"});
  EXPECT_FALSE(IsVisible("Requests"));
  EXPECT_EQ(Stored("users/{}/friendLifeDonationRequestsCount", me.id), 3);
}

// A card given while the player was elsewhere has had its request removed unseen, and is handed over as the list shows.
TEST_F(Friends, CardsThatFriendsGaveAreHandedOverAsTheListOpensOrComesBackAlsoForTheNextAccount) {
  struct Received : social::IReceiveCard {
    void ReceiveCard(const std::string& cardKey, const std::string& giverId) override {
      cards.push_back(giverId + " " + cardKey);
    }
    Names cards;
  };
  const auto received = std::make_shared<Received>();
  root->SetReceiveCardHandle(received);
  const auto give = [this](const std::string& giver, const std::string& card) {
    service->Set(fmt::format("card/cardCollectedList/{}/{}", me.id, giver), card);
  };
  give("ivy", "4-5");
  give("pal", "3-12");
  Open();
  EXPECT_EQ(received->cards, (Names{"ivy 4-5", "pal 3-12"}));
  EXPECT_TRUE(Stored("card/cardCollectedList/{}", me.id).IsNull());

  SwitchAccount();
  give("ivy", "7-1");
  SlideAwayAndBack();
  Wait(0.6);
  EXPECT_TRUE(Stored("card/cardCollectedList/{}", me.id).IsNull());
  EXPECT_EQ(received->cards, (Names{"ivy 4-5", "pal 3-12", "ivy 7-1"}));

  // Slots read for one account and answered once another has signed in wait for their owner, without a fault.
  const std::string previous = me.id;
  give("pal", "2-2");
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  SlideAwayAndBack();
  me.Client().SetLinkFault(realtime::LinkFault::None);
  SwitchAccount();
  Wait(0.6);
  EXPECT_EQ(Stored("card/cardCollectedList/{}/pal", previous).AsString(), "2-2");
  EXPECT_EQ(received->cards.size(), 3u);
}

TEST_F(Friends, ListsThatThisDeviceMadeForAnotherAccountNeverSuggestThePlayer) {
  const std::string madeToday =
      fmt::format(R"({{"Item1": {}, "Item2": [{{"userId": "{}", "mutualFriendsCount": 1, "latestLogin": 0}}]}})",
                  Container::NetworkTimestamp().UnixUTCTimestamp(), me.id);
  for (const char* list : {"MutualFriendsList", "FallbackRecommendList"}) {
    Shared<StoredSettings>().SetString(list, madeToday);
  }
  EXPECT_EQ(Offered(), Names{});
}

// Lists made today for another account that has signed in on this device are that account's: its friends' friends
// are not offered, and the account signed in now has its own lists made.
TEST_F(Friends, ListsMadeForAnotherAccountAreMadeAgainForTheOneSignedIn) {
  AddFriend("pal");
  Link("pal", "theirs");
  Await(root->UserRecommend()->RefreshUserRecommendList());
  SwitchAccount();
  AddFriend("mate");
  Link("mate", "ours");
  Await(root->UserRecommend()->RefreshUserRecommendList());
  Names ranked;
  for (const auto& candidate : root->UserRecommend()->GetRecommendList()) ranked.push_back(candidate.userId);
  EXPECT_EQ(ranked, Names{"ours"});
}

TEST_F(Friends, LifeRequestsAreRefilledOncePerDay) {
  const std::string count = fmt::format("users/{}/friendLifeDonationRequestsCount", me.id);
  for (const auto [days, left] : {std::pair{0.0, 3}, {0.5, 1}, {0.2, 3}}) {
    PassDays(days);
    Open();
    EXPECT_EQ(Stored("{}", count), left) << days;
    Await(stack->Pop());
    service->Set(count, 1);
  }
}

// Two devices that refill an allowance on one new day refill it once: the device whose copy of the last refill was
// older no longer gives back the requests used on the other since.
TEST_F(Friends, AnAllowanceRefilledOnTwoDevicesOnOneNewDayIsRefilledOnce) {
  struct Case {
    const char* what;
    Task<> (*refill)();
    DbRef count;
    DbRef time;
    DbRef total;
  };
  const Case cases[] = {
      {"life requests", InitFriendAskLife, User::FriendLifeDonationRequestsCount(),
       User::LatestFriendLifeDonationRequestsTime(), DBCache::FriendLifeDonationRequestsTotal()},
      {"card requests", InitRequestData, User::FriendCardDonationRequestsCount(),
       User::LatestFriendCardDonationRequestsTime(), DBCache::FriendCardDonationRequestsTotal()},
  };
  const std::int64_t today = NetworkToday().UnixMillis();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Subscriptions shown;
    for (const DbRef& node : {c.count, c.time, c.total}) {
      shown.Add(OnValueChangedAsObservable(node).Subscribe([](const Snapshot&) {}));
    }
    Seed(GetPath(c.count), 0);
    Seed(GetPath(c.time), today - 1000);
    me.Client().SetLinkFault(realtime::LinkFault::Down);
    Await(c.refill());
    EXPECT_EQ(Await(GetIntValueAsync(c.count)), 3) << "refilled on this device's copy";
    // Meanwhile another device has refilled it today, and used one.
    service->Set(GetPath(c.count), 2);
    service->Set(GetPath(c.time), today + 1000);
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Settle();
    EXPECT_EQ(Stored("{}", GetPath(c.count)), 2);
    EXPECT_EQ(Await(GetIntValueAsync(c.count)), 2);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::Each(testing::HasSubstr("network time"))) << "offline";
  }
}

// A friendship that either side has ended stands in the way of no new request, as a request or a friendship does.
TEST_F(Friends, OnlyAStrangerOrAFormerFriendFoundByIdCanBeAdded) {
  AddUser("stranger");
  AddFriend("pal");
  Request("asks", 1);
  AddUser("asked");
  SetEntry("asked", me.id, Map{{"isRequest", true}});
  AddFriend("leftMe");
  SetEntry(me.id, "leftMe", Map{{"chatKey", "chat" + me.id + "leftMe"}, {"isStillFriend", false}});
  service->Set(fmt::format("friends/friendsList/leftMe/{}", me.id), realtime::Value());
  AddFriend("left");
  SetEntry("left", me.id, Map{{"chatKey", "chat" + me.id + "left"}, {"isStillFriend", false}});
  service->Set(fmt::format("friends/friendsList/{}/left", me.id), realtime::Value());
  Open();
  Tap("FindFriend");
  for (const std::string& id : Names{"", me.id, "stranger/name", "a.b", "nobody"}) {
    Enter("IdField", "pal");
    Enter("IdField", id);
    EXPECT_EQ(Toast(), Tr("friendNotFound")) << id;
    EXPECT_FALSE(IsVisible("Found")) << id;
  }
  const std::set<std::string> addable{"stranger", "leftMe", "left"};
  for (const std::string& id : Names{"pal", "asks", "asked", "leftMe", "left", "stranger"}) {
    Enter("IdField", id);
    EXPECT_EQ(TextOf("Found/Name"), id);
    EXPECT_EQ(IsVisible("Action/Add"), addable.contains(id)) << id;
    EXPECT_NE(IsVisible("Action/Added"), addable.contains(id)) << id;
  }
  for (const std::string& id : Names{"leftMe", "left", "stranger"}) {
    Enter("IdField", id);
    Tap("Action/Add");
    EXPECT_EQ(Stored("friends/friendsList/{}/{}/isRequest", id, me.id), true) << id;
    EXPECT_TRUE(IsVisible("Action/Added"));
  }
}

TEST_F(Friends, OfflineTheFindButtonWorksAndSuggestionsAreTriedAgain) {
  AddFriend("pal");
  AddUser("far");
  Link("pal", "far");
  me.Client().GoOffline();
  Open();
  Tap("SuggestedTab");
  RunUntil([&] { return IsVisible("Suggested/Failed"); });
  Tap("FindFriend");
  Tap("Window/Close");

  me.Client().GoOnline();
  Tap("MineTab");
  EXPECT_EQ(Mine(), Names{"pal"});
  Tap("SuggestedTab");
  EXPECT_EQ(Suggested(), Names{"far"});
  Tap("Suggestion/Dismiss");
  PassDays(1);
  Tap("MineTab");
  Tap("SuggestedTab");
  EXPECT_EQ(Suggested(), Names{});
}

// Once the link is back, the player asks again by tapping the list's tab, already on, or by turning to the page once
// more. Each case is a new account, of which this device has cached nothing.
TEST_F(Friends, SuggestionsThatFailedLoadOnceTheLinkIsBackOnATapOfTheirTabOrAsTheViewComesBack) {
  AddUser("pal");
  AddUser("far");
  Link("pal", "far");
  for (const auto& [way, askAgain] : WaysToAskAgain()) {
    SCOPED_TRACE(way);
    SwitchAccount();
    Link(me.id, "pal");
    me.Client().SetLinkFault(realtime::LinkFault::Down);
    Open();
    Tap("SuggestedTab");
    RunUntil([&] { return IsVisible("Suggested/Failed"); });
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(5);
    askAgain();
    EXPECT_EQ(Suggested(), Names{"far"});
    EXPECT_FALSE(IsVisible("Suggested/Failed"));
    Await(stack->Pop());
    // Else the next account, a friend of pal's too, would be offered this one.
    service->Set(fmt::format("friends/friendsList/pal/{}", me.id), nullptr);
  }
  TakeLog(LogLevel::Error);
}

// On a new day the list shown stays as it is, though the day's list would now be empty: only a failure is asked
// again.
TEST_F(Friends, ANewDaysTapOnTheTabOrTurnBackToThePageKeepsTheSuggestionsShown) {
  AddUser("pal");
  Link("pal", "far");
  for (const auto& [way, askAgain] : WaysToAskAgain()) {
    SCOPED_TRACE(way);
    SwitchAccount();
    Link(me.id, "pal");
    AddUser("far");
    Open();
    Tap("SuggestedTab");
    ASSERT_EQ(Suggested(), Names{"far"});
    service->Set("users/far", nullptr);
    PassDays(1);
    askAgain();
    EXPECT_EQ(Suggested(), Names{"far"});
    EXPECT_FALSE(IsVisible("Suggested/Loading"));
    Await(stack->Pop());
    // Or the next account would be offered this one.
    SetEntry("pal", me.id, nullptr);
  }
}

TEST_F(Friends, OnAStalledLinkBothListsSaySoAndFillWhenItIsBack) {
  AddFriend("pal");
  AddUser("far");
  Link("pal", "far");
  ExpectAMessageUntilTheServerAnswers("Mine/Loading", [&] { Open(); });
  EXPECT_EQ(Mine(), Names{"pal"});
  ExpectAMessageUntilTheServerAnswers("Suggested/Loading", [&] { Tap("SuggestedTab"); });
  EXPECT_EQ(Suggested(), Names{"far"});
}

TEST_F(Friends, AKnownListOfUnreadPlayersWaitsForTheConnection) {
  AddFriend("pal");
  Await(platform::GetValueAsync(DBCache::FriendsList().Child(me.id)));
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Open();
  Wait(root->NetworkTimeout());
  EXPECT_TRUE(IsVisible("Mine/Loading/Silent"));
  me.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_EQ(Mine(), Names{"pal"});
  EXPECT_FALSE(IsVisible("Mine/Loading"));
  TakeLog(LogLevel::Error);
}

TEST_F(Friends, CandidatesRankByMutualFriendsThenByLastVisitDespiteADamagedSetting) {
  for (const char* pal : {"p1", "p2"}) {
    AddFriend(pal);
    Link(pal, "a");
    Link(pal, "b");
  }
  Link("p1", "single");
  Link("a", "distant");
  for (const auto [id, seen] : {std::pair{"a", 100}, {"b", 200}, {"single", 800}, {"distant", 900}}) {
    service->Set(fmt::format("users/{}/timestamp", id), seen);
  }
  // Nested this deeply, a stored list ran the check of its numbers out of stack.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  for (const char* setting : {"FallbackRecommendList", "MutualFriendsList"}) {
    for (const std::string& damaged : {std::string("{\"Item1\": ["), deep}) {
      Shared<StoredSettings>().SetString(setting, damaged);
      Await(root->UserRecommend()->RefreshUserRecommendList());
      Names ranked;
      for (const auto& candidate : root->UserRecommend()->GetRecommendList()) ranked.push_back(candidate.userId);
      EXPECT_EQ(ranked, (Names{"b", "a", "single", "distant"})) << setting << " " << damaged.substr(0, 10);
    }
  }
  service->Set("env/recommendedFriendsCount", 2);
  EXPECT_EQ(Offered(), (Names{"a", "b"}));
  EXPECT_EQ(Stored("{}/list/a/mutualFriendsCount", Node()), 2);
}

// An ended friendship leaves an entry with its chat on one side. "left" ended the player's, and the player ended
// "dropped"'s: neither is a friend whose friends count as shared, nor a player who counts the player among friends.
TEST_F(Friends, AFormerFriendIsNeitherCountedAsAFriendNorPassedOver) {
  AddFriend("p1");
  for (const char* known : {"a", "left", "dropped"}) Link("p1", known);
  Link("left", "a");
  const Map ended{{"chatKey", "chatEnded"}, {"isStillFriend", false}, {"isRequest", false}};
  SetEntry(me.id, "left", ended);
  SetEntry("dropped", me.id, ended);
  Await(root->UserRecommend()->RefreshUserRecommendList());
  std::map<std::string, int> counts;
  for (const auto& candidate : root->UserRecommend()->GetRecommendList()) {
    counts[candidate.userId] = candidate.mutualFriendsCount;
  }
  EXPECT_EQ(counts, (std::map<std::string, int>{{"a", 1}, {"dropped", 1}, {"left", 1}}));
}

TEST(UserRecommendData, ACandidateIsKnownByItsIdAloneAndNamesAllItHolds) {
  const UserRecommendData counted{"p1", 3, 100};
  const std::hash<UserRecommendData> hash;
  for (const UserRecommendData& same : {UserRecommendData{"p1"}, UserRecommendData{"p1", 0, 900}}) {
    EXPECT_EQ(same, counted);
    EXPECT_EQ(hash(same), hash(counted));
  }
  EXPECT_NE((UserRecommendData{"p2", 3, 100}), counted);
  EXPECT_EQ(hash({"", 5, 7}), 0u);
  EXPECT_EQ(counted.ToString(), "userId: p1, mutualFriendsCount: 3, latestLogin: 100");
}

// More friends and friends of friends than the suggestions read at once: each candidate keeps its own count and last
// visit, and one whom several friends know is counted once. hub knows every friend; each of the others knows one
// friend and one player further away, and all are seen at times that rank them out of the order of their names.
TEST_F(Friends, SuggestionsAmongManyFriendsKeepEachCandidatesCountAndLastVisit) {
  constexpr int kFriends = 40;
  Names expected{"hub"};
  Names mutual;
  Names distant;
  for (int i = 0; i < kFriends; ++i) {
    const std::string pal = fmt::format("f{:02}", i);
    const std::string candidate = fmt::format("c{:02}", i);
    const std::string far = fmt::format("d{:02}", i);
    AddFriend(pal);
    Link(pal, "hub");
    Link(pal, candidate);
    Link(candidate, far);
    // Distinct times, in an order unlike that of the names: candidates late, the far ones early.
    service->Set(fmt::format("users/{}/timestamp", candidate), 1000 + (i * 17) % kFriends);
    service->Set(fmt::format("users/{}/timestamp", far), (i * 23) % kFriends);
  }
  service->Set("users/hub/timestamp", 1);
  for (int seen = kFriends - 1; seen >= 0; --seen) {
    for (int i = 0; i < kFriends; ++i) {
      if ((i * 17) % kFriends == seen) mutual.push_back(fmt::format("c{:02}", i));
      if ((i * 23) % kFriends == seen) distant.push_back(fmt::format("d{:02}", i));
    }
  }
  std::ranges::copy(mutual, std::back_inserter(expected));
  std::ranges::copy(distant, std::back_inserter(expected));
  Await(root->UserRecommend()->RefreshUserRecommendList());
  Names ranked;
  std::vector<int> counts;
  for (const auto& candidate : root->UserRecommend()->GetRecommendList()) {
    ranked.push_back(candidate.userId);
    counts.push_back(candidate.mutualFriendsCount);
  }
  EXPECT_EQ(ranked, expected);
  ASSERT_EQ(counts.size(), expected.size());
  EXPECT_EQ(counts[0], kFriends);
  EXPECT_EQ(std::ranges::count(counts, 1), kFriends);
  EXPECT_EQ(std::ranges::count(counts, 0), kFriends);
}

TEST_F(Friends, NewOffersWaitForADayAndAnUnansweredOneReturnsTheNextWeek) {
  AddFriend("pal");
  Link("pal", "first");
  EXPECT_EQ(Offered(), Names{"first"});
  FriendOffers::MarkRequestSent("first");
  Link("pal", "second");
  PassDays(0.9);
  EXPECT_EQ(Offered(), Names{});
  PassDays(0.2);
  EXPECT_EQ(Offered(), Names{"second"});

  Link(me.id, "second");
  PassDays(7);
  EXPECT_EQ(Offered(), Names{"first"});
  EXPECT_TRUE(Stored("{}/list/second", Node()).IsNull());
}

// Neither a dismissed player nor one already asked takes a place among the next day's offers, which go to the next best
// candidates.
TEST_F(Friends, TheOffersAfterADismissalOrARequestGoToOthers) {
  service->Set("env/recommendedFriendsCount", 1);
  AddFriend("pal");
  for (const auto [id, seen] : {std::pair{"first", 300}, {"second", 200}, {"third", 100}}) {
    Link("pal", id);
    service->Set(fmt::format("users/{}/timestamp", id), seen);
  }
  EXPECT_EQ(Offered(), Names{"first"});
  FriendOffers::Dismiss("first");
  PassDays(1.1);
  EXPECT_EQ(Offered(), Names{"second"});
  FriendOffers::MarkRequestSent("second");
  PassDays(1.1);
  EXPECT_EQ(Offered(), Names{"third"});
  EXPECT_EQ(Stored("{}/list/second/status", Node()), "send");
}

// A clan mate who is also a friend's friend is a candidate twice, and takes one place.
TEST_F(Friends, AClanMateWhoIsAFriendsFriendTakesOnePlace) {
  service->Set("env/recommendedFriendsCount", 3);
  AddFriend("pal");
  Link("pal", "mate");
  Link("pal", "far");
  AddUser("other");
  Link("far", "other");
  service->Set(fmt::format("users/{}/clanId", me.id), "owls");
  service->Set("members/owls", Map{{me.id, Map{{"name", "me"}}}, {"mate", Map{{"name", "mate"}}}});
  for (const auto [id, seen] : {std::pair{"mate", 300}, {"far", 200}, {"other", 100}}) {
    service->Set(fmt::format("users/{}/timestamp", id), seen);
  }
  EXPECT_EQ(Offered(), (Names{"far", "mate", "other"}));
}

}  // namespace
}  // namespace zembrel::social
