#include "realtime/rules/rules.h"

#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

// ada is the admin of clan A, with bob and cy; cy asks for help and bob has helped. dan is alone in the closed clan B.
// eve has no clan and asks to join B. ada and eve are friends, and so are eve and dan; eve asks both for a card.
// bob asks ada to be friends.
constexpr const char* kWorld = R"({
  'env': {'helpsPerRequest': 3},
  'users': {'ada':{'clanId':'A'}, 'bob':{'clanId':'A'}, 'cy':{'clanId':'A'}, 'dan':{'clanId':'B'}, 'eve':{'name':'Eve'}},
  'userStats/bob/gem': 4,
  'usersLeaderboard/bob': {'level':3, 'clanName':'Ace'},
  'clansLeaderboard/A': {'name':'Ace', 'score':7},
  'clansLeaderboard/B': {'name':'Bee', 'score':1},
  'clans': {'A':{'name':'Ace','adminId':'ada','nom':3}, 'B':{'name':'Bee','adminId':'dan','nom':1,'clanType':false}},
  'members': {'A':{'ada':{'createdAt':1},'bob':{'createdAt':2},'cy':{'createdAt':3}}, 'B':{'dan':{'createdAt':1}}},
  'clanNames': {'ace':{'name':'Ace','id':['A','gone']}},
  'messages/A': {'help':{'userId':'cy','lives':1,'helpers':{'bob':true}}, 'last':{'userId':'cy','lives':2},
                 'text':{'userId':'bob','content':'hi'}, 'gift':{'content':'IAP_REWARD','rewardIds':{'bob':true}}},
  'messages/B/join': {'userId':'eve','content':'JOIN_CLAN_REQUEST'},
  'lives/cy': {'cnt':1, 'items':{'i':{'name':'Bob'}}},
  'weeklyActiveUserPool/w/count': 4,
  'friends/friendsList': {
    'ada':{'eve':{'chatKey':'AE','isRequest':false,'isStillFriend':true}, 'bob':{'isRequest':true,'isStillFriend':false}},
    'eve':{'ada':{'chatKey':'AE','isRequest':false,'isStillFriend':true}, 'dan':{'chatKey':'DE','isStillFriend':true}},
    'dan':{'eve':{'chatKey':'DE','isStillFriend':true}}},
  'friends/friendsChat': {'AE':{'m':{'sendId':'eve','content':'3-12'}},
                          'DE':{'m':{'sendId':'eve','content':'3-12'}, 'n':{'sendId':'eve','content':'hi'}}},
  'card/cardRequestList/eve/3-12': {'AE':'m', 'DE':'m'}})";

// An update in JSON, where "DEL" deletes and "+1" and "-1" increment.
Update UpdateOf(const std::string& json) {
  const Value entries = Json(json);
  Update update = entries.Children();
  for (auto& [path, value] : update) {
    if (value == "DEL") value = nullptr;
    if (value == "+1" || value == "-1") value = Value::Increment(std::stoi(value.AsString()));
  }
  return update;
}

struct Step {
  std::string uid;
  // An update, or a path to read.
  std::string action;
};
struct Story {
  const char* name;
  std::vector<Step> steps;
};

constexpr int64_t kNow = 9;

// How many of the steps are allowed, starting from the world above.
size_t Play(const std::vector<Step>& steps) {
  const auto store = OpenStore(":memory:");
  const Transaction transaction(*store, Store::Access::Write);
  Tree tree(*store, BoardIndexes());
  const auto write = [&](const std::optional<Caller>& caller, const std::string& json) {
    Draft draft(tree, SIZE_MAX, MakeChanges(Path(), UpdateOf(json)), kNow);
    if (caller) CheckWrite(*caller, draft);
    AddPrivateRecords(draft);
    draft.Store();
  };
  write(std::nullopt, kWorld);
  size_t allowed = 0;
  try {
    for (const auto& [uid, action] : steps) {
      action.starts_with('{') ? write(Caller{uid}, action) : CheckRead({uid}, Draft(tree, SIZE_MAX), Path(action));
      ++allowed;
    }
  } catch (const Error& error) {
    EXPECT_EQ(error.Code(), ErrorCode::PermissionDenied) << error.what();
  }
  return allowed;
}

const Step kKickBob{"ada", R"({'users/bob/isKickedOutOfClan':true, 'users/bob/clanId':'DEL', 'members/A/bob':'DEL',
    'usersLeaderboard/bob/clanName':'DEL', 'localUsersLeaderboard/r/bob/clanIcon':'DEL', 'clans/A/nom':'-1',
    'clansLeaderboard/A/nom':'-1', 'countryClansLeaderboard/c/A/score':'-1'})"};
const Step kAcceptEve{"dan", "{'users/eve/JoinClanRequest':'B'}"};
const Step kEveJoinsB{"eve", "{'users/eve/clanId':'B', 'members/B/eve':{'createdAt':9}, 'clans/B/nom':'+1'}"};
const Step kAdaEndsFriendship{"ada", "{'friends/friendsList/ada/eve':'DEL'}"};
const Step kAdaTellsEve{"ada", "{'friends/friendsList/eve/ada/isStillFriend':false}"};
const Step kKickEve{"dan", "{'members/B/eve':'DEL'}"};
const Step kAdaConfirmsToBob{"ada", "{'friends/friendsList/bob/ada':{'chatKey':'K','isStillFriend':true}}"};
const Step kBobEndsFriendship{"bob", "{'friends/friendsList/bob/ada':'DEL'}"};

std::string Text(size_t bytes) { return "'" + std::string(bytes, 'x') + "'"; }

std::vector<Step> EveAsksToJoinA(int times) {
  std::vector<Step> steps;
  for (int i = 0; i < times; ++i) {
    steps.push_back(
        {"eve", "{'messages/A/j" + std::to_string(i) + "':{'userId':'eve','content':'JOIN_CLAN_REQUEST'}}"});
  }
  return steps;
}

// Every week leaves its group and its score behind for good.
std::vector<Step> BobPlaysWeeks(int weeks) {
  Value::Map group;
  for (char member = 'a'; member < 'u'; ++member) group[std::string(28, member)] = "";
  std::vector<Step> steps;
  for (int week = 1; week <= weeks; ++week) {
    const std::string node = "{'weeklyUserLeaderboard/user/bob/data/w" + std::to_string(week);
    steps.push_back({"bob", node + "/userGroup':" + Value(group).ToJson() + "}"});
    steps.push_back({"bob", node + "/weeklyScore':'+1'}"});
  }
  steps.push_back({"bob", "{'weeklyUserLeaderboard/user/bob/data/latestCycle':'w1'}"});
  steps.push_back({"bob", "{'weeklyUserLeaderboard/user/bob/latestCycle':'w1'}"});
  return steps;
}

TEST(RulesTest, HonestPlayIsAllowed) {
  const Story stories[] = {
      {"a score", {{"bob", R"({'users/bob/gem':5, 'usersLeaderboard/bob/gem':5, 'localUsersLeaderboard/r/bob/gem':5,
          'members/A/bob/gem':5, 'clansLeaderboard/A/gem':'+1', 'localClansLeaderboard/r/A/gem':'+1'})"}}},
      {"period scores",
       {{"bob", "{'monthlyUsersLeaderboard/m/bob/x':1, 'monthlyClansLeaderboard/m/A/x':1}"},
        {"bob", "{'weeklyUserLeaderboard/user/bob/data/w/weeklyScore':1}"},
        {"bob", "{'weeklyActiveUserPool/w/count':5, 'weeklyActiveUserPool/w/users/bob':1}"},
        {"cy", "{'weeklyActiveUserPool/w/count':5, 'weeklyActiveTeamPool/w/teams/A':1}"},
        {"cy", "{'backgroundToForegroundADShowTimes/d':1, 'droviq/users/cy/level':2}"}}},
      {"two years of the weekly event", BobPlaysWeeks(104)},
      {"public reads",
       {{"eve", "env"},
        {"eve", "users/bob"},
        {"eve", "members/A"},
        {"eve", "clanNames/ace"},
        {"eve", "countryClansLeaderboard/c"},
        {"eve", "weeklyActiveUserPool/w/users"},
        {"eve", "friends/friendsList/bob"},
        {"eve", "weeklyUserLeaderboard/user/bob/data/w"}}},
      {"filling in statistics", {{"eve", "{'userStats/bob/bestScore':0}"}}},
      {"founding",
       {{"eve", R"({'users/eve/clanId':'C', 'clans/C':{'name':'Ace','adminId':'eve','nom':1},
                                'members/C/eve':{'createdAt':9}, 'clansLeaderboard/C':{'name':'Ace','nom':1}})"},
        {"eve", "{'clanNames/ace':{'name':'Ace','id':['A','gone','C']}}"}}},
      {"editing", {{"ada", "{'clans/A/desc':'new', 'clans/A/clanType':false, 'clansLeaderboard/A/icon':'i'}"}}},
      {"a kick", {kKickBob}},
      {"kicking a member who names another clan", {{"bob", "{'users/bob/clanId':'B'}"}, kKickBob}},
      {"confirming again after a break, and making up after parting",
       {kAdaConfirmsToBob,
        kAdaConfirmsToBob,
        {"ada", "{'friends/friendsList/ada/bob':{'chatKey':'K','isStillFriend':true}}"},
        kBobEndsFriendship,
        {"bob", "{'friends/friendsList/ada/bob':{'isRequest':true}}"},
        kAdaConfirmsToBob}},
      {"an accepted request",
       {kAcceptEve,
        {"dan", "{'messages/B/join':'DEL'}"},
        {"eve", "{'users/eve/JoinClanRequest':'DEL'}"},
        kEveJoinsB,
        {"eve", "messages/B"}}},
      {"a join request", {{"eve", "{'messages/A/j/userId':'eve', 'messages/A/j/content':'JOIN_CLAN_REQUEST'}"}}},
      {"asking again and again", EveAsksToJoinA(10)},
      {"the admin deletes the account", {{"ada", R"({'users/ada':'DEL', 'lives/ada':'DEL', 'members/A/ada':'DEL',
                                                     'clans/A/nom':'-1', 'clans/A/adminId':'bob'})"}}},
      {"the last member changes clan",
       {{"dan", R"({'users/dan/clanId':'A', 'clans/B':'DEL', 'members/B':'DEL', 'messages/B':'DEL',
                    'clansLeaderboard/B':'DEL', 'members/A/dan':{'createdAt':9}, 'clans/A/nom':'+1',
                    'countryClansLeaderboard/c/A/nom':4, 'countryClansLeaderboard/c/A/name':'Ace'})"}}},
      {"unindexing a clan that is gone", {{"eve", "{'clanNames/ace':{'name':'Ace','id':['A']}}"}}},
      {"chatting",
       {{"cy", "{'messages/A/t':{'userId':'cy','content':'yo'}, 'members/A/cy/lastMessageTime':1}"},
        {"bob", "{'messages/A/h':{'userId':'bob'}}"},
        {"cy", "{'messages/A/gift/rewardIds/cy':true}"}}},
      {"helping",
       {{"ada", "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true, 'members/A/ada/helps':'+1'}"},
        {"ada", "{'lives/cy/cnt':'+1', 'lives/cy/items/j/name':'Ada', 'lives/cy/items/j/createdAt':1}"},
        {"ada", "{'messages/A/last':'DEL'}"},
        {"bob", "{'messages/A/last':'DEL'}"},
        {"cy", "{'lives/cy':'DEL'}"}}},
      {"making friends",
       {{"cy", "{'friends/friendsList/dan/cy/isRequest':true, 'friends/friendsList/dan/cy/chatKey':'DEL'}"},
        {"dan", "{'friends/friendsList/cy/dan':{'chatKey':'K','isRequest':false,'isStillFriend':true}}"},
        {"dan", "{'friends/friendsList/dan/cy':{'chatKey':'K','isRequest':false,'isStillFriend':true}}"},
        {"cy", "{'friends/friendsList/dan/cy/newMessageCount':1}"},
        {"cy", "{'friends/friendsChat/K/m/sendId':'cy', 'friends/friendsChat/K/m/receiveId':'dan'}"},
        {"dan", "friends/friendsChat/K"},
        {"dan", "{'friends/friendsList/dan/cy/newMessageCount':0}"},
        {"dan", "{'lives/cy/cnt':'+1', 'lives/cy/items/j/name':'Dan'}"},
        {"dan", "{'friends/friendsChat/K/m':'DEL'}"}}},
      {"giving a card",
       {{"ada", "card/cardRequestList/eve/3-12"},
        {"ada", "{'friends/friendsChat/AE/m':'DEL'}"},
        {"ada", "{'friends/friendsChat/DE/m':'DEL'}"},
        {"ada", "{'card/cardRequestList/eve/3-12':'DEL'}"},
        {"ada", "{'card/cardCollectedList/eve/ada':'3-12'}"},
        {"eve", "card/cardCollectedList/eve"}}},
      {"parting",
       {kAdaEndsFriendship,
        kAdaTellsEve,
        {"eve", "friends/friendsChat/AE"},
        {"eve", "{'friends/friendsList/eve/ada':'DEL'}"},
        {"eve", "{'friends/friendsChat/AE':'DEL'}"}}},
      {"an event invitation",
       {{"ada", "{'eventInvitations/c/eve/ada':''}"},
        {"ada", "eventInvitations/c/eve"},
        {"eve", "{'eventInvitations/c/eve/ada':'DEL'}"}}},
  };
  for (const auto& [name, steps] : stories) EXPECT_EQ(Play(steps), steps.size()) << name;
}

TEST(RulesTest, TheLastStepOfEachCheatIsRefused) {
  const Story stories[] = {
      {"reading while signed out", {{"", "env"}}},
      {"listing all players", {{"eve", "users"}}},
      {"another clan's chat", {{"eve", "messages/A"}}},
      {"the chat after a kick", {kKickBob, {"bob", "messages/A"}}},
      {"another's bank", {{"bob", "lives/cy"}}},
      {"another's suggestions", {{"bob", "userRecommend/cy"}}},
      {"a stranger's card requests", {{"bob", "card/cardRequestList/eve/3-12"}}},
      {"the private records", {{"ada", "private/chats/AE"}}},
      {"limits", {{"ada", "{'env/helpsPerRequest':1}"}}},
      {"a fallback pool", {{"ada", "{'fallbackPool/fallbackUserPool/ada':''}"}}},
      {"an unknown node", {{"ada", "{'junk/ada':1}"}}},
      {"another's record, beside one's own", {{"ada", "{'users/ada/gem':1, 'users/bob/gem':1}"}}},
      {"another's row", {{"ada", "{'usersLeaderboard/bob/level':0}"}}},
      {"a whole board", {{"bob", "{'usersLeaderboard':'DEL'}"}}},
      {"overwriting statistics", {{"eve", "{'userStats/bob/gem':0}"}}},
      {"testing a guess", {{"eve", "{'lives/cy/cnt':1}"}}},
      {"filling a pool", {{"eve", "{'weeklyActiveUserPool/w/count':1000}"}}},
      {"another clan's row", {{"eve", "{'clansLeaderboard/A/score':'-1'}"}}},
      {"editing as a member", {{"bob", "{'clans/A/desc':'mine'}"}}},
      {"seizing a clan", {{"bob", "{'clans/A/adminId':'bob'}"}}},
      {"founding over a clan", {{"bob", "{'clans/A':{'name':'Ace','adminId':'bob','nom':3}}"}}},
      {"handing over to a stranger", {{"ada", "{'clans/A/adminId':'eve'}"}}},
      {"kicking as a member", {{"cy", kKickBob.action}}},
      {"kicking from another clan", {{"dan", "{'users/bob/clanId':'DEL', 'members/B/bob':'DEL'}"}}},
      {"flagging without a kick", {{"ada", "{'users/bob/isKickedOutOfClan':true}"}}},
      {"deleting a clan with members", {{"ada", "{'clans/A':'DEL', 'members/A':'DEL', 'messages/A':'DEL'}"}}},
      {"a stale score after a kick", {kKickBob, {"bob", "{'members/A/bob/gem':5}"}}},
      {"entering a closed clan", {kEveJoinsB}},
      {"inviting oneself", {{"eve", "{'users/eve/JoinClanRequest':'B'}"}}},
      {"inviting oneself in a whole record", {{"eve", "{'users/eve':{'JoinClanRequest':'B'}}"}}},
      {"an admission used twice", {kAcceptEve, kEveJoinsB, kKickEve, kEveJoinsB}},
      {"renewing an admission",
       {kAcceptEve, kEveJoinsB, kKickEve, {"eve", "{'users/eve/JoinClanRequest':'B'}"}, kEveJoinsB}},
      {"joining without using the admission up",
       {kAcceptEve, {"eve", "{'users/eve/clanId':'B', 'members/B/eve/gem':1}"}}},
      {"a flood of join requests", EveAsksToJoinA(11)},
      {"backdating one's membership", {{"cy", "{'members/A/cy/createdAt':0}"}}},
      {"sorting first among the members", {{"cy", "{'members/A/cy':{'gem':1}}"}}},
      {"joining long ago", {{"eve", "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':0}, 'clans/A/nom':'+1'}"}}},
      {"renaming the clan's row", {{"bob", "{'clansLeaderboard/A/name':'Losers'}"}}},
      {"taking the clan off the board", {{"bob", "{'clansLeaderboard/A':'DEL'}"}}},
      {"swelling one's record",
       {{"bob", "{'users/bob/a':" + Text(100'000) + "}"}, {"bob", "{'users/bob/b':" + Text(100'000) + "}"}}},
      {"swelling one's statistics", {{"bob", "{'userStats/bob/gem':" + Text(200'000) + "}"}}},
      {"swelling one's weekly score", {{"bob", "{'weeklyUserLeaderboard/user/bob/data/w':" + Text(200'000) + "}"}}},
      {"junk in the name index", {{"eve", "{'clanNames/ace/junk':1}"}}},
      {"indexing a clan twice", {{"eve", "{'clanNames/ace/id/2':'A'}"}}},
      {"making a clan look full", {{"bob", "{'clans/A/nom':30}"}}},
      {"swelling a board row bit by bit",
       {{"bob", "{'usersLeaderboard/bob/a':" + Text(5000) + "}"},
        {"bob", "{'usersLeaderboard/bob/b':" + Text(5000) + "}"}}},
      {"swelling a member list", {{"bob", "{'members/A/bob/name':" + Text(9000) + "}"}}},
      {"swelling a stranger's friend list",
       {{"bob", "{'friends/friendsList/dan/bob':{'isRequest':true,'a':" + Text(9000) + "}}"}}},
      {"confirming one request again after being dropped",
       {kAdaConfirmsToBob,
        kBobEndsFriendship,
        {"ada", "{'friends/friendsList/ada/bob/isRequest':true}"},
        kAdaConfirmsToBob}},
      {"accepting who never asked", {{"ada", "{'users/eve/JoinClanRequest':'A'}"}}},
      {"unindexing a living clan", {{"eve", "{'clanNames/ace':'DEL'}"}}},
      {"posting as another", {{"bob", "{'messages/A/t':{'userId':'ada','content':'hi'}}"}}},
      {"posting from outside", {{"eve", "{'messages/A/t':{'userId':'eve','content':'hi'}}"}}},
      {"deleting another's message", {{"cy", "{'messages/A/text':'DEL'}"}}},
      {"making a gift", {{"bob", "{'messages/A/t':{'userId':'bob','content':'IAP_REWARD'}}"}}},
      {"claiming twice", {{"bob", "{'messages/A/gift/rewardIds/bob':true}"}}},
      {"helping oneself", {{"cy", "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/cy':true}"}}},
      {"helping twice", {{"bob", "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/bob':true}"}}},
      {"helping a deleted request", {{"ada", "{'messages/A/gone/lives':'+1', 'messages/A/gone/helpers/ada':true}"}}},
      {"ending a request early", {{"ada", "{'messages/A/help':'DEL'}"}}},
      {"taking a clan mate's life", {{"bob", "{'lives/cy/cnt':'-1'}"}}},
      {"a life from a stranger", {{"dan", "{'lives/cy/cnt':'+1'}"}}},
      {"confirming unasked", {{"bob", "{'friends/friendsList/cy/bob':{'chatKey':'K','isStillFriend':true}}"}}},
      {"confirming one's own request",
       {{"bob", "{'friends/friendsList/ada/bob':{'chatKey':'K','isStillFriend':true}}"}}},
      {"forging a request", {{"bob", "{'friends/friendsList/bob/cy/isRequest':true}"}}},
      {"confirming into another's chat",
       {{"ada", "{'friends/friendsList/ada/bob':{'chatKey':'DE','isRequest':false}}"}}},
      {"copying a chat key", {{"bob", "{'friends/friendsList/bob/eve/chatKey':'AE'}"}}},
      {"another's chat", {{"bob", "friends/friendsChat/AE"}}},
      {"writing as the friend", {{"ada", "{'friends/friendsChat/AE/x':{'sendId':'eve','receiveId':'ada'}}"}}},
      {"writing after the end",
       {kAdaEndsFriendship, {"eve", "{'friends/friendsChat/AE/x':{'sendId':'eve','receiveId':'ada'}}"}}},
      {"reviving a friendship",
       {kAdaEndsFriendship, kAdaTellsEve, {"ada", "{'friends/friendsList/eve/ada/isStillFriend':true}"}}},
      {"deleting a text in another chat", {{"ada", "{'friends/friendsChat/DE/n':'DEL'}"}}},
      {"inviting as another", {{"ada", "{'eventInvitations/c/eve/bob':''}"}}},
  };
  for (const auto& [name, steps] : stories) EXPECT_EQ(Play(steps), steps.size() - 1) << name;
}

TEST(RulesTest, AKickedMembersListenerEndsBeforeTheNextMessage) {
  const os::TempFolder dir;
  Player bob({.dataDir = dir / "bob"});
  Service& service = *bob->EmbeddedService();
  service.Commit({{"members/A/" + bob.Uid() + "/level", 1}, {"messages/A/1", "before"}});
  std::vector<std::string> heard;
  const Listener chat =
      bob->Reference("messages/A")
          .OnChildAdded([&](const Snapshot& message) { heard.push_back(message.GetValue().AsString()); },
                        [&](const Error&) { heard.push_back("refused"); });
  bob->Sync();
  service.Set("members/A", nullptr);
  service.Set("messages/A/2", "after");
  bob->Sync();
  EXPECT_THAT(heard, testing::ElementsAre("before", "refused"));
}

}  // namespace
}  // namespace zembrel::realtime
