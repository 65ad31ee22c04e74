/*
 * Tests the panels for asking friends for a card, sending them one, and inviting players to an
 * event. The card panels work on an in-memory Collection and the invitation panel on a Race, so
 * each test decides what the game around them answers. Friends, requests and invitations are
 * written straight to the service, rows are then tapped, and both the listed names and the stored
 * values are checked.
 */
#include "friends_fixture.h"
#include "social/backend/datetime_extension.h"
#include "social/backend/friends.h"
#include "social/backend/readers.h"
#include "social/ui/core/container.h"
#include "social/ui/friends/cards/card_gift.h"
#include "social/ui/friends/invitations/invite_provider.h"

namespace zembrel::social {
namespace {

using services::Tr;

// Counts copies per user and ignores which card is meant. Adding and deleting act on the signed-in
// user, and a user with no entry has 0 copies.
struct Collection : IHandleCard {
  Task<int> SearchCard(int, int, std::string userId) override { return FromResult(int(copies[userId])); }
  void AddCard(int, int, int count) override { copies[User::Id()] += count; }
  void DeleteCard(int, int, int count) override { copies[User::Id()] -= count; }

  std::map<std::string, int> copies;
};

class Cards : public test::FriendsFixture {
 protected:
  // The collection is handed to the root before the push, so it is in place when the panel opens.
  // The card {3, 12} is written "3-12" in the database.
  void Open(const std::string& panel) {
    root->SetHandleCard(collection);
    Await(stack->PushAsync<CardId>(panel, {3, 12}));
    Wait(0.6);
  }
  // Makes a friend of the given level who owns that many copies.
  void Holds(const std::string& id, int copies, int level) {
    AddFriend(id, level);
    collection->copies[id] = copies;
  }
  realtime::Value RequestsLeft() { return Stored("users/{}/friendCardDonationRequestsCount", me.id); }

  std::shared_ptr<Collection> collection = std::make_shared<Collection>();
};

// Rows run from the highest level down: Rich 9, Left 8, Other 7. One is not listed, having a
// single copy, nor is Gone, whose friendship has ended. The total of 1 counts only from the next
// day: the first day goes from 3 to 2, and on the second Other's request uses up the only one, so
// Late is refused.
TEST_F(Cards, ARequestIsSpentOnlyWhenItWentOut) {
  service->Set("env/friendCardDonationRequestsTotal", 1);
  Holds("Rich", 2, 9);
  Holds("Left", 5, 8);
  Holds("Other", 3, 7);
  Holds("One", 1, 6);
  Holds("Gone", 4, 5);
  const auto end = [&](const std::string& id) {
    service->Set(fmt::format("friends/friendsList/{}/{}/isStillFriend", me.id, id), false);
  };
  end("Gone");
  Open("FriendCardRequestView");
  EXPECT_EQ(Listed("Content"), (Names{"Rich", "Left", "Other"}));

  // Left ends the friendship while the panel is open.
  end("Left");
  // Row 1 is still Left, as the list was made before the friendship ended. The refusal must not
  // cost a request, so the count stays at 3.
  Tap("CardFriendRow[1]/Ask");
  EXPECT_EQ(Toast(), Tr("cardNotFriends"));
  EXPECT_EQ(RequestsLeft(), 3);
  Tap("CardFriendRow[0]/Ask");
  // The search ignores case, so "rI" finds Rich.
  Enter("Query", "rI");
  EXPECT_EQ(Listed("Content"), Names{"Rich"});
  EXPECT_EQ(RequestsLeft(), 2);

  Await(stack->Pop());
  Holds("Late", 2, 1);
  PassDays(1);
  Open("FriendCardRequestView");
  EXPECT_EQ(Listed("Content"), (Names{"Rich", "Other", "Late"}));
  EXPECT_TRUE(IsVisible("CardFriendRow[0]/Asked"));
  Tap("CardFriendRow[1]/Ask");
  Tap("CardFriendRow[2]/Asked");
  EXPECT_EQ(Toast(), Tr("cardCannotAsk"));
  EXPECT_EQ(RequestsLeft(), 0);
}

// A request asked on a device that is behind, whose copy still holds a request that another device has used since,
// leaves the day's count at none, where it took it below none.
TEST_F(Cards, ARequestOnADeviceThatIsBehindLeavesNoneRatherThanFewer) {
  Holds("Rich", 2, 9);
  Holds("Other", 3, 7);
  Open("FriendCardRequestView");
  ASSERT_EQ(RequestsLeft(), 3);
  const Subscription entry = OnValueChangedAsObservable(User::FriendEntry(me.id, "Rich")).Subscribe([](auto&&) {});
  Settle();
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  // The link is down, so the panel still goes by the 3 it has seen while the service is at 0.
  service->Set(fmt::format("users/{}/friendCardDonationRequestsCount", me.id), 0);
  Tap("CardFriendRow[0]/Ask");
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Settle();
  EXPECT_EQ(RequestsLeft(), 0);
  EXPECT_EQ(Await(GetIntValueAsync(User::FriendCardDonationRequestsCount())), 0);
  EXPECT_TRUE(IsVisible("CardFriendRow[0]/Asked"));
}

// Only Poor is listed, since One already owns the card. The three sends differ in one condition at
// a time: one own copy is no spare, two copies without a request are refused and stay two, and two
// copies with a request leave one.
TEST_F(Cards, ARowAndACopyGoOnlyWhenTheCardWasSent) {
  Holds("Poor", 0, 5);
  Holds("One", 1, 5);
  Open("FriendCardSendView");
  const auto send = [&](int ownCopies) {
    collection->copies[me.id] = ownCopies;
    Tap("CardFriendRow/Send");
    Tap("Confirm");
  };
  send(1);
  EXPECT_EQ(Toast(), Tr("cardNoSpareCopy"));
  send(2);
  EXPECT_EQ(Toast(), Tr("cardNotAskedFor"));
  EXPECT_EQ(collection->copies[me.id], 2);
  EXPECT_EQ(Listed("Content"), Names{"Poor"});

  // A request is an entry in the list of the one who asks, filed under the chat's key and holding
  // the id of the chat message that carries the card.
  const std::string chat = "chat" + me.id + "Poor";
  service->Set("card/cardRequestList/Poor/3-12/" + chat, "m1");
  service->Set("friends/friendsChat/" + chat + "/m1", Map{{"sendId", "Poor"}, {"content", "3-12"}});
  send(2);
  EXPECT_EQ(Listed("Content"), Names{});
  EXPECT_EQ(collection->copies[me.id], 1);
  EXPECT_EQ(Stored("card/cardCollectedList/Poor/{}", me.id), "3-12");
}

// The service takes invitations only for the week about now.
std::string Cycle() { return LeaderboardWeeklyKey(Container::NetworkTimestamp().SystemDate()); }

// An event whose invitations are stored under the week, then the invited player, then the inviter.
// Only "match" makes a match on accepting.
struct Race : IActivityInviteFriendsDaoProvider {
  using Ids = std::vector<std::string>;

  // The friend "novice" has level 4, one below this, and so is not listed.
  int GetUnlockLevel() const override { return 5; }
  std::string CycleKey() const override { return Cycle(); }
  DbRef GetInvitationListDbRef(const std::string& userId, const std::string& cycleKey) const override {
    return platform::RealtimeClient().Root().Child("eventInvitations/" + cycleKey + "/" + userId);
  }
  Task<Ids> GetSuggestionList() override { return FromResult(Ids{"fresh", "askedBefore", "deleted"}); }
  Task<Ids> GetExcludeList() override { return FromResult(Ids{"excluded"}); }
  Task<> DismissSuggestion(std::string) override { return {}; }
  Task<bool> CheckRequestAccepted(std::string userId, std::string) override { return FromResult(userId == "match"); }
};

using Invitations = test::FriendsFixture;

// Each player has one reason to be in a list or out of it. The friend "inviter" shows under
// Invitations and not also under Friends; of the suggestions, "askedBefore" is already invited and
// "deleted" has no user.
TEST_F(Invitations, EachPlayerIsListedOnceAndAMatchClosesThePanel) {
  for (const char* id : {"busy", "match", "fresh", "askedBefore"}) AddUser(id);
  for (const char* id : {"inviter", "invited", "excluded"}) AddFriend(id);
  AddFriend("novice", 4);
  // A friend who has ended the friendship is one no longer.
  AddFriend("gone");
  SetEntry(me.id, "gone", Map{{"chatKey", "chat" + me.id + "gone"}, {"isStillFriend", false}});
  service->Set(fmt::format("friends/friendsList/gone/{}", me.id), realtime::Value());
  for (const char* id : {"busy", "inviter", "match"})
    service->Set(fmt::format("eventInvitations/{}/{}/{}", Cycle(), me.id, id), "");
  // The ids are the other way round from the loop above: these are invitations that this player
  // has sent.
  for (const char* id : {"invited", "askedBefore"})
    service->Set(fmt::format("eventInvitations/{}/{}/{}", Cycle(), id, me.id), "");
  Await(stack->PushAsync<InviteProvider>("ActivityInviteFriendsPanel", std::make_shared<Race>()));
  EXPECT_EQ(Listed("Invitations"), (Names{"busy", "inviter", "match"}));
  EXPECT_EQ(Listed("Friends"), Names{"invited"});
  EXPECT_TRUE(IsVisible("Friends/InviteRow/Invited"));
  EXPECT_EQ(Listed("Suggestions"), Names{"fresh"});

  Enter("Query", "FRE");
  EXPECT_FALSE(IsVisible("Invitations"));
  Tap("Suggestions/InviteRow/InviteSuggested");
  EXPECT_EQ(Stored("eventInvitations/{}/fresh/{}", Cycle(), me.id), "");
  Tap("Query/Clear");
  EXPECT_FALSE(IsVisible("Suggestions"));

  // Row 0 is "busy", whose accept makes no match and still uses up the invitation. Row 0 is then
  // "inviter", who goes back to Friends when rejected, which leaves "match" as the last row.
  Tap("Invitations/InviteRow[0]/Accept");
  EXPECT_EQ(Toast(), Tr("inviteMatchFailed"));
  Tap("Invitations/InviteRow[0]/Reject");
  EXPECT_EQ(Listed("Friends"), (Names{"invited", "inviter"}));
  Tap("Invitations/InviteRow/Accept");
  RunUntil([&] { return stack->Count() == 0; });
  EXPECT_TRUE(Stored("eventInvitations/{}/{}", Cycle(), me.id).IsNull());
}

// An event that takes its time to tell whether accepting has made a match.
struct SlowRace : Race {
  // Stays pending until the test sets `match`, which holds the accept open for as long as needed.
  Task<bool> CheckRequestAccepted(std::string, std::string) override { return match.GetTask(); }

  CompletionSource<bool> match;
};

// The panel is popped before the event answers, so the rest of the accept runs without it. It must
// still remove the invitation in both cases, and raise onRequestAccepted once for a match and not
// at all otherwise.
TEST_F(Invitations, APanelClosedWhileAnAcceptWaitsForTheEventLeavesNoErrorAndTheInvitationGone) {
  AddFriend("inviter");
  service->Set(fmt::format("eventInvitations/{}/{}/inviter", Cycle(), me.id), "");
  for (const bool matched : {false, true}) {
    const auto event = std::make_shared<SlowRace>();
    Await(stack->PushAsync<InviteProvider>("ActivityInviteFriendsPanel", event));
    ASSERT_EQ(Listed("Invitations"), Names{"inviter"}) << matched;
    Tap("Invitations/InviteRow/Accept");
    Await(stack->Pop());
    int accepted = 0;
    const Subscription watch = event->onRequestAccepted.Subscribe([&] { ++accepted; });
    event->match.SetResult(matched);
    Wait(0.1);
    EXPECT_EQ(accepted, matched ? 1 : 0);
    EXPECT_TRUE(Stored("eventInvitations/{}/{}", Cycle(), me.id).IsNull());
    // The accept has removed the invitation, so the next round needs a new one.
    service->Set(fmt::format("eventInvitations/{}/{}/inviter", Cycle(), me.id), "");
  }
}

}  // namespace
}  // namespace zembrel::social
