/*
 * Plays clan and friend chat between two or three simulated players who share one server, and
 * checks what each of them then sees. Each test makes its own Server and players, brings them
 * together through a clan or a friendship, and lets one act. The receiving player runs CatchUp
 * before its screen is read. Some tests also set server values directly, to reach limits and
 * counts without playing up to them.
 */
#include <gmock/gmock.h>

#include "support/journey/clan_steps.h"
#include "support/journey/friend_steps.h"

namespace zembrel::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Holds markup, right-to-left and Japanese script, and an emoji made of two code points. The tests
// look for it unchanged, so tags must show as typed.
constexpr const char* kMixedText = "<b>مرحبا</b> こんにちは 👋🏽";

// A failed ASSERT_EQ leaves only this helper, not the calling test. The waits add 0.6 s to each
// message, which counts towards the cooldown.
void Write(Player& player, const std::string& text) {
  ASSERT_EQ(player.Drive("tap Write"), true);
  player.Drive("wait 0.1");
  player.Drive("type {}", text);
  player.Drive("key return");
  player.Drive("wait 0.5");
}

TEST(ChatJourney, ClanMatesChatAndWhatArrivesOutOfSightCountsAsUnread) {
  Server server;
  // The cooldown is in milliseconds. The second message goes out about 0.6 s after the first and
  // is refused; the third follows the first by about 3.2 s and is accepted.
  server.Set("env/msgCooldown", 2000);
  Player ann(server), bob(server);
  FoundClan(ann, "Night Owls");
  JoinClan(bob, "Night Owls");
  Press(bob, "FriendsTab");

  Write(ann, kMixedText);
  Write(ann, "too soon");
  EXPECT_EQ(Read(ann, "PromptToast"), "Not so fast! Wait a moment.");
  ann.Drive("wait 2");
  Write(ann, "second");
  CatchUp(bob);
  // Two, not three: the refused message never reaches bob.
  EXPECT_EQ(Read(bob, "ChatTab/Unread"), "2");

  Press(bob, "ChatTab");
  EXPECT_THAT(Read(bob, "Messages"),
              testing::AllOf(HasSubstr(kMixedText), HasSubstr("second"), Not(HasSubstr("soon"))));
  EXPECT_THAT(Read(bob, "ChatTab"), Not(HasSubstr("2")));

  // After a restart the history is nothing new, but a message that arrives on another page is.
  ann.Quit();
  ann.Start();
  ann.Drive("until HomePanel");
  CatchUp(ann);
  Write(bob, "hello");
  CatchUp(ann);
  EXPECT_EQ(Read(ann, "MenuBar/2"), "1");
}

// In Arabic a row of the chat reads from the right: a message's header leads with the name there, a request for lives
// with its heart and a gift with its parcel, their buttons coming last, at the left. In English all of it reads from
// the left.
TEST(ChatJourney, InArabicEachRowOfTheChatReadsFromTheRight) {
  Server server;
  Player ann(server), bob(server, {"--locale", "ar"});
  const std::string clanId = FoundClan(ann, "Night Owls");
  JoinClan(bob, "Night Owls");
  // The gift is written straight into the clan's messages with a sender who is neither player, so
  // both see it as someone else's.
  server.Set("messages/" + clanId + "/gift", {{"userId", "shop"}, {"content", "IAP_REWARD"}, {"iapItem", "coins_1"}});
  Write(ann, "Hello, everyone!");
  Press(ann, "AskForLives");
  OpenClansPage(bob);
  CatchUp(bob);

  const std::vector<std::pair<std::string, std::string>> ownRows = {
      {"Bubble/Header/Name", "Bubble/Header/Time"}, {"Ask/Icon", "Ask/Caption"}, {"Gift/Icon", "Gift/Claim"}};
  auto othersRows = ownRows;
  // Only bob's list has the help footer, since the request is ann's own and she is not offered a
  // button to fill it.
  othersRows.emplace_back("Footer/Bar", "Footer/Help");
  const struct {
    Player& player;
    bool fromTheRight;
    std::vector<std::pair<std::string, std::string>> pairs;
  } cases[] = {{ann, false, ownRows}, {bob, true, othersRows}};
  for (const auto& [player, fromTheRight, pairs] : cases) {
    for (const auto& [first, second] : pairs) {
      // Each pair names the leading element first, so RightOf must be true in Arabic and false in
      // English.
      EXPECT_EQ(RightOf(player, first, second), fromTheRight) << first << " beside " << second;
    }
  }
}

// A friend chat's rows lead with the sender's name from the right in Arabic, and from the left in English.
TEST(ChatJourney, InArabicAFriendChatsHeaderLeadsWithTheNameFromTheRight) {
  Server server;
  Player ann(server), bob(server, {"--locale", "ar"});
  Befriend(ann, bob);
  Press(ann, "FriendRow/Chat");
  Write(ann, "Hello, friend!");
  CatchUp(bob);
  Press(bob, "FriendRow/Chat");
  CatchUp(bob);
  const struct {
    Player& player;
    bool fromTheRight;
  } cases[] = {{ann, false}, {bob, true}};
  for (const auto& [player, fromTheRight] : cases) {
    EXPECT_EQ(Read(player, "Words"), "Hello, friend!");
    EXPECT_EQ(RightOf(player, "Bubble/Header/Name", "Bubble/Header/Time"), fromTheRight);
  }
}

TEST(ChatJourney, ClanMatesFillARequestAndTheAskerUsesTheBankUpToFullLives) {
  Server server;
  server.Set("env/helpsPerRequest", 2);
  Player ann(server), bob(server), cat(server);
  FoundClan(ann, "Night Owls");
  JoinClan(bob, "Night Owls");
  JoinClan(cat, "Night Owls");
  const std::string annId = ann.Drive("uid");

  Press(ann, "AskForLives");
  EXPECT_EQ(Read(ann, "AskArea"), "3h 59m");
  EXPECT_EQ(ann.Drive("tap AskForLives"), false);
  CatchUp(bob);
  EXPECT_EQ(Read(bob, "Waiting"), "1");
  Press(bob, "Footer/Help");
  // One mate helps a request only once, so filling it to 2/2 takes cat as well.
  EXPECT_EQ(bob.Drive("tap Footer/Help"), false);
  EXPECT_THAT(Read(bob, "Banner"), "Night Owls");

  CatchUp(cat);
  EXPECT_EQ(Read(cat, "Footer/Bar"), "1/2");
  Press(cat, "Footer/Help");
  EXPECT_EQ(Read(cat, "Footer/Bar"), "2/2");
  cat.Drive("wait 1.2");
  EXPECT_EQ(Read(cat, "Messages"), "");

  // Four lives leave room for one of the two in the bank. The first use makes five and leaves 1/10
  // waiting; the second is refused and keeps that life in the bank.
  server.Set("users/" + annId + "/lives", 4);
  CatchUp(ann);
  EXPECT_EQ(Read(ann, "Messages"), "");
  EXPECT_EQ(Read(ann, "LivesField"), "4|2");
  Press(ann, "LivesField");
  Press(ann, "Life[0]/Use");
  Press(ann, "Life/Use");
  EXPECT_EQ(Read(ann, "PromptToast"), "Your lives are already full.");
  EXPECT_EQ(Read(ann, "Window/Count"), "Lives waiting: 1/10");
  EXPECT_EQ(Own(ann, "lives"), 5);
}

// The back key leaves a friend's chat by its back arrow, as a tap on it does.
TEST(ChatJourney, TheBackKeyLeavesAFriendsChatByItsBackArrow) {
  Server server;
  Player ann(server), bob(server);
  OpenClansPage(ann);
  OpenClansPage(bob);
  Befriend(ann, bob);
  CatchUp(ann);
  Press(ann, "FriendRow/Chat");
  ann.Drive("until FriendsChatView");
  ann.Drive("wait 0.5");
  ann.Drive("key escape");
  ann.Drive("until HomePanel");
}

TEST(ChatJourney, FriendsChatAndOneSendsTheLifeThatTheOtherAsksFor) {
  Server server;
  Player ann(server), bob(server);
  OpenClansPage(ann);
  OpenClansPage(bob);
  const std::string annId = ann.Drive("uid");
  const std::string bobId = bob.Drive("uid");
  Befriend(ann, bob);
  const std::string unread = "friends/friendsList/" + bobId + "/" + annId + "/newMessageCount";

  server.Set("users/" + annId + "/friendLifeDonationRequestsCount", 1);
  CatchUp(ann);
  Press(ann, "FriendRow/Chat");
  Write(ann, kMixedText);
  Press(ann, "AskForLife");
  // Only the start is compared, because the seconds run on.
  EXPECT_THAT(Read(ann, "Spent"), testing::StartsWith("14:59:"));
  CatchUp(bob);
  // The text and the request for a life count as one unread message each.
  EXPECT_EQ(Read(bob, "FriendRow/Chat/Unread"), "2");

  Press(bob, "FriendRow/Chat");
  CatchUp(bob);
  EXPECT_EQ(Read(bob, "Words"), kMixedText);
  // The stored count is read too, so that a badge merely hidden on screen would not pass.
  EXPECT_EQ(bob.Drive("db {}", unread), 0);
  Press(bob, "SendLife");
  Write(bob, "enjoy");

  CatchUp(ann);
  EXPECT_EQ(Read(ann, "Footer/Bar"), "1 / 1");
  // The filled request shows 1 / 1 for a moment and then leaves the chat, while bob's text stays.
  ann.Drive("wait 2");
  EXPECT_THAT(Read(ann, "Messages"), testing::AllOf(HasSubstr("enjoy"), Not(HasSubstr("1 / 1"))));
  Press(ann, "FriendsChatView/Back");
  Press(ann, "LivesField");
  EXPECT_EQ(Read(ann, "Giver"), NameOf(bob));
}

}  // namespace
}  // namespace zembrel::test
