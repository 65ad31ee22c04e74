/*
 * Runs two to five players against one Server that each test makes for itself, so that what one
 * player does can be read on another's screen. Three tests walk a table in which an English and an
 * Arabic player take the same steps with the expected side flipped. The other two follow requests,
 * suggestions, cards and invitations from one player to the next. Tests call CatchUp, sync or wait
 * to bring a player up to date with what others did. Where a friendship is just the setting, it is
 * written straight to the server, once in each direction.
 */
#include <gmock/gmock.h>

#include "support/journey/friend_steps.h"

namespace zembrel::test {
namespace {

// In Arabic the search rows for a clan and for a friend run from the right, and so does the player found; in English
// they run from the left.
TEST(FriendsJourney, InArabicTheSearchesAndWhomTheyFindRunFromTheRight) {
  // The server is declared before the players built on it, so it outlives them when the test ends.
  Server server;
  Player ann(server), bob(server, {"--locale", "ar"});
  const struct {
    Player& player;
    Player& other;
    bool fromTheRight;
  } cases[] = {{ann, bob, false}, {bob, ann, true}};
  OpenClansPage(ann);
  OpenClansPage(bob);
  for (const auto& [player, other, fromTheRight] : cases) {
    Press(player, "SearchTab");
    // The two pairs share Clear, so together they fix the order of the whole row: Query, Clear,
    // Find from the left for ann, and the reverse for bob.
    for (const auto& [first, second] : {std::pair("Clear", "Find"), std::pair("Query", "Clear")}) {
      EXPECT_EQ(RightOf(player, first, second), fromTheRight) << first << " beside " << second;
    }
    Press(player, "FriendsTab");
    Press(player, "FindFriend");
    // The field is pressed before the typing so that the id goes into it.
    Press(player, "IdField");
    player.Drive("type {}", Uid(other));
    Press(player, "Window/Search");
    // The second pair exists to be measured only once the search has found the other player, so
    // both pairs are checked after it.
    for (const auto& [first, second] :
         {std::pair("IdField", "Window/Search"), std::pair("Found/Avatar", "Found/Name")}) {
      EXPECT_EQ(RightOf(player, first, second), fromTheRight) << first << " beside " << second;
    }
  }
}

// In Arabic a friend request's buttons, the dialog that confirms a loss and the move to another clan run from the right
// too.
TEST(FriendsJourney, InArabicARequestAndTheDialogsThatConfirmAChoiceRunFromTheRight) {
  Server server;
  // Alpha, of the stronger player, heads the clans' board.
  Player ann(server, {}, R"({"firstPlay": false, "classicPlayCount": 6, "adventureLevel": 2})");
  Player bob(server, {"--locale", "ar"}, R"({"firstPlay": false, "classicPlayCount": 6, "adventureLevel": 1})");
  // cy founds no clan and serves as the sender of the requests that ann and bob receive.
  Player cy(server);
  FoundClan(ann, "Alpha");
  FoundClan(bob, "Beta");
  OpenClansPage(cy);
  for (Player* player : {&ann, &bob}) {
    OpenFriends(cy);
    Press(cy, "FindFriend");
    Press(cy, "IdField");
    cy.Drive("type {}", Uid(*player));
    Press(cy, "Window/Search");
    Press(cy, "Action/Add");
    Press(cy, "Window/Close");
  }
  // Each player looks up the clan that is not their own. With adventure levels 2 and 1, Alpha
  // ranks first and Beta second, so ann needs rank 2 and bob rank 1.
  const struct {
    Player& player;
    int otherClansRank;
    std::string ownClan;
    bool fromTheRight;
  } cases[] = {{ann, 2, "Alpha", false}, {bob, 1, "Beta", true}};
  for (const auto& [player, otherClansRank, ownClan, fromTheRight] : cases) {
    // Capturing the loop's structured bindings in a lambda needs C++20.
    const auto expectFromTheRight = [&](const char* first, const char* second) {
      EXPECT_EQ(RightOf(player, first, second), fromTheRight) << first << " beside " << second;
    };
    OpenFriends(player);
    // cy's request was sent from another player's session, so the list is brought up to date
    // before its buttons are measured.
    CatchUp(player);
    expectFromTheRight("Request/Reject", "Request/Confirm");
    Press(player, "RejectAll");
    expectFromTheRight("Buttons/Cancel", "Buttons/OK");
    // Cancel backs out of the dialog, which was opened just to measure its buttons.
    Press(player, "Buttons/Cancel");
    // The boards are read at start-up.
    player.Quit();
    player.Start();
    player.Drive("until HomePanel");
    Press(player, "MenuBar/0");
    Press(player, "Kinds/ClansTab");
    player.Drive("wait 1");
    // Ranks count from 1 and rows from 0: Beta at rank 2 is row 1, Alpha at rank 1 is row 0.
    Press(player, fmt::format("Content/BoardClanRow[{}]", otherClansRank - 1));
    Press(player, "ViewClan");
    AwaitClanPanel(player);
    Press(player, "Actions/Join");
    expectFromTheRight("CurrentEmblem", "NewEmblem");
    // Each name stands under its own clan's emblem.
    for (const auto& [name, emblem] : {std::pair("CurrentName", "CurrentEmblem"), std::pair("NewName", "NewEmblem")}) {
      EXPECT_NEAR(Middle(player, name), Middle(player, emblem), 1) << name;
    }
    EXPECT_EQ(Read(player, "CurrentName"), ownClan);
    expectFromTheRight("No", "Yes");
    // Declining keeps ann in Alpha, so bob's round still finds the board and both clans as the
    // table expects.
    Press(player, "No");
  }
}

// In Arabic a suggestion's dismissal and addition run from the right as a request's do, and each does what it shows.
TEST(FriendsJourney, InArabicASuggestionRunsFromTheRightAndItsButtonsDoWhatTheyShow) {
  Server server;
  Player ann(server), bob(server, {"--locale", "ar"}), cy(server), dee(server), eve(server);
  for (Player* player : {&ann, &bob, &cy, &dee, &eve}) OpenFriends(*player);
  // Eve is a friend of each, so each is suggested to the others.
  const auto befriend = [&](Player& one, Player& other) {
    // A friendship is two entries, one under each player's id; both are written so that it holds
    // from either side.
    for (const std::string& entry : {Uid(one) + "/" + Uid(other), Uid(other) + "/" + Uid(one)}) {
      server.Set("friends/friendsList/" + entry, {{"chatKey", "chat" + entry}, {"isStillFriend", true}});
    }
  };
  for (Player* player : {&ann, &bob, &cy, &dee}) befriend(*player, eve);
  const struct {
    Player& player;
    bool fromTheRight;
  } cases[] = {{ann, false}, {bob, true}};
  for (const auto& [player, fromTheRight] : cases) {
    player.Drive("servertime 2026-03-03T10:00:00Z");
    // The absence is longer than the 86400 seconds of a day, so the day's suggestions are due
    // afresh.
    player.Drive("away 90000");
    player.Drive("wait 1");
    Press(player, "SuggestedTab");
    player.Drive("wait 1");
    EXPECT_EQ(RightOf(player, "FriendRow[0]/Suggestion/Dismiss", "FriendRow[0]/Suggestion/Add"), fromTheRight);
  }

  // Row 0 is read before and after the dismissal: the next suggestion moves up into it, so the two
  // names must differ.
  const std::string dismissed = Read(bob, "FriendRow[0]/Names/Name");
  Press(bob, "FriendRow[0]/Suggestion/Dismiss");
  bob.Drive("wait 1");
  const std::string added = Read(bob, "FriendRow[0]/Names/Name");
  EXPECT_NE(added, dismissed);
  Press(bob, "FriendRow[0]/Suggestion/Add");
  // The loop above left ann on the suggested tab; cy and dee never went there.
  Press(ann, "MineTab");
  // Both sides of the comparison are booleans: bob's name must appear for the player he added and
  // be absent for the other two, so a dismissal that sent a request would fail here.
  for (Player* suggested : {&ann, &cy, &dee}) {
    CatchUp(*suggested);
    EXPECT_EQ(Read(*suggested, "Mine").find(NameOf(bob)) != std::string::npos, NameOf(*suggested) == added)
        << NameOf(*suggested) << " asked by " << NameOf(bob);
  }
}

TEST(FriendsJourney, AFriendIsAddedByIdAndADayLaterTheirFriendIsSuggested) {
  Server server;
  Player ann(server), bob(server), cy(server);
  Befriend(ann, bob);
  EXPECT_EQ(Read(ann, "FriendRow/Names/Name"), NameOf(bob));
  EXPECT_EQ(Read(bob, "FriendRow/Names/Name"), NameOf(ann));
  // The tab is opened once before cy has any tie to bob, and again after it on the same day, when
  // it must still be empty.
  Press(ann, "SuggestedTab");

  Befriend(cy, bob);
  Press(ann, "MineTab");
  Press(ann, "SuggestedTab");
  EXPECT_THAT(Read(ann, "Suggested/Empty/Label"), testing::StartsWith("No suggestions today"));

  Press(ann, "MineTab");
  ann.Drive("servertime 2026-03-03T10:00:00Z");
  ann.Drive("away 90000");
  ann.Drive("wait 1");
  Press(ann, "SuggestedTab");
  ann.Drive("wait 1");
  EXPECT_EQ(Read(ann, "FriendRow/Names/Name"), NameOf(cy));
  // The leading 1 counts bob, the one friend that ann and cy share.
  EXPECT_THAT(Read(ann, "FriendRow/Mutual"), testing::StartsWith("1|"));

  Press(ann, "Suggestion/Add");
  CatchUp(cy);
  EXPECT_EQ(Read(cy, "Requests/FriendRow/Names/Name"), NameOf(ann));
}

TEST(FriendsJourney, InTheDemoACardIsAskedForAndSentAndAnInvitationIsAccepted) {
  Server server;
  Player ann(server, {"--scene", "social-demo"}), bob(server, {"--scene", "social-demo"});
  for (Player* player : {&ann, &bob}) {
    player->Drive("until MainPanel");
    Press(*player, "CardsAndEvent");
  }
  const std::string annId = ann.Drive("uid");
  const std::string bobId = bob.Drive("uid");
  for (const std::string& entry : {annId + "/" + bobId, bobId + "/" + annId}) {
    server.Set("friends/friendsList/" + entry, {{"chatKey", "chat"}, {"isStillFriend", true}});
  }
  // Two copies let bob give one away and keep one, which the label confirms further down.
  Press(bob, "AddCopy");
  Press(bob, "AddCopy");
  ann.Drive("sync");
  Press(ann, "AskForCard");
  Press(ann, "CardFriendRow/Ask");
  Press(ann, "Back");
  Press(ann, "FindPartner");
  Press(ann, "InviteRow/Invite");

  // ann has asked for a card and sent an invitation by now, so one sync brings bob both.
  bob.Drive("sync");
  Press(bob, "SendCard");
  Press(bob, "CardFriendRow/Send");
  Press(bob, "Confirm");
  Press(bob, "Back");
  EXPECT_EQ(Read(bob, "Copies/Label"), "1");
  ann.Drive("sync");
  EXPECT_EQ(ann.Drive("db card/cardCollectedList/{}/{}", annId, bobId), "3-12");

  Press(bob, "FindPartner");
  Press(bob, "InviteRow/Accept");
  EXPECT_EQ(bob.Drive("top"), "CardsAndEventPanel");
}

}  // namespace
}  // namespace zembrel::test
