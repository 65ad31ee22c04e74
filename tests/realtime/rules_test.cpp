/*
 * Plays reads and writes against the access rules and checks which are allowed, how the others are
 * refused, and what the service stores in the end. World holds an in-memory store with the tree on
 * top of it; a write goes through it as a draft that is checked for its caller, completed with the
 * service's own values and private records, and only then stored. The steps of one case share one
 * World, so each is judged by what those before it left, and their order matters. Play counts the
 * steps allowed up to the first refusal, while other tests use a World directly to move its clock,
 * seed data as the operator or read results. The last test runs a whole player with an embedded
 * service instead, to see a listener end.
 */
#include "realtime/rules/rules.h"

#include <functional>

#include "realtime/rules/game_keys.h"

#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

// ada is the admin of clan A, with bob and cy, and there is room for one more; cy asks for help and bob has helped. dan
// is alone in the closed clan B. eve has no clan and asks to join B. ada and eve are friends, and so are eve and dan;
// eve asks both for a card. bob asks ada to be friends. cy's row stands from an older build, with a level in text
// and a field of its own.
constexpr const char* kWorld = R"({
  'env': {'helpsPerRequest': 3, 'clanCapacity': 4},
  'users': {'ada':{'clanId':'A'}, 'bob':{'clanId':'A'}, 'cy':{'clanId':'A','name':'Cy'}, 'dan':{'clanId':'B'},
            'eve':{'name':'Eve'}},
  'userStats/bob/gem': 4,
  'usersLeaderboard/bob': {'level':3, 'clanName':'Ace'},
  'usersLeaderboard/cy': {'name':'Cy', 'level':'3', 'motto':'x'},
  'clansLeaderboard/A': {'name':'Ace', 'score':7},
  'clansLeaderboard/B': {'name':'Bee', 'score':1},
  'clans': {'A':{'name':'Ace','adminId':'ada','nom':3}, 'B':{'name':'Bee','adminId':'dan','nom':1,'clanType':false}},
  'members': {'A':{'ada':{'createdAt':1},'bob':{'createdAt':2},'cy':{'createdAt':3}}, 'B':{'dan':{'createdAt':1}}},
  'clanNames': {'ace':{'name':'Ace','id':['A','gone']}},
  'messages/A': {'help':{'userId':'cy','lives':1,'helpers':{'bob':true}}, 'last':{'userId':'cy','lives':2},
                 'text':{'userId':'bob','content':'hi'}, 'gift':{'content':'IAP_REWARD','rewardIds':{'bob':true}}},
  'messages/B/join': {'userId':'eve','content':'JOIN_CLAN_REQUEST'},
  'lives/cy': {'cnt':1, 'items':{'i':{'name':'Bob'}}},
  'weeklyActiveUserPool/1970-1/count': 4,
  'friends/friendsList': {
    'ada':{'eve':{'chatKey':'AE','isRequest':false,'isStillFriend':true}, 'bob':{'isRequest':true,'isStillFriend':false}},
    'eve':{'ada':{'chatKey':'AE','isRequest':false,'isStillFriend':true}, 'dan':{'chatKey':'DE','isStillFriend':true}},
    'dan':{'eve':{'chatKey':'DE','isStillFriend':true}}},
  'friends/friendsChat': {'AE':{'m':{'sendId':'eve','content':'3-12'}},
                          'DE':{'m':{'sendId':'eve','content':'3-12'}, 'n':{'sendId':'eve','content':'hi'}}},
  'card/cardRequestList/eve/3-12': {'AE':'m', 'DE':'m'}})";

// An update in JSON, where "DEL" deletes and "+1" and "-1" increment.
Update UpdateOf(const std::string& json) {
  // The keys of the object are whole paths, so one update can change several distant nodes
  // together. The markers are looked for only where they are the whole value of a path. Within a
  // nested record "DEL" and "+1" stay plain text, so a test that means an addition deeper down has
  // to spell it out as {'.sv':{'increment':1}}.
  const Value entries = Json(json);
  Update update = entries.Children();
  for (auto& [path, value] : update) {
    // A null is how an update removes a node, which JSON in these tests writes as 'DEL' to keep it
    // readable. After this line the value no longer equals either marker below, so the two
    // replacements cannot follow each other.
    if (value == "DEL") value = nullptr;
    // The match is exact: '+1' becomes an increment of 1 and '-1' one of -1, as std::stoi takes a
    // leading sign. Another signed text, such as '+2', is left as the text that it is.
    if (value == "+1" || value == "-1") value = Value::Increment(std::stoi(value.AsString()));
  }
  return update;
}

// One thing that one player does. Whether it is a read or a write is told by the first character
// of the action: an update begins with '{', and a path does not.
struct Step {
  // Who acts. An empty uid stands for a caller who is not signed in, as in the table of cheats.
  std::string uid;
  // An update, or a path to read.
  std::string action;
};
// A named run of steps that is played in a world of its own. In the table of honest play all of
// its steps must be allowed; in the table of cheats, all but the last.
struct Story {
  const char* name;
  std::vector<Step> steps;
};

// Milliseconds since the epoch, so the service's present lies in the first moments of 1970. That
// is why the boards and pools of the current period are named 1970-01 and 1970-1 in the steps, why
// a fresh membership carries 'createdAt':9, and why a row of 2030 is refused. A change here has to
// be followed in all those texts.
constexpr int64_t kNow = 9;
// The flag and both purchases stand in one update, so they are stored or refused together. The
// same text is played in both large tables: twice in a row it is refused the second time, and once
// the flag has been removed between the two it passes again.
constexpr const char* kBobsCityGift =
    "{'pavlune/users/bob/isFirstLogin':true, 'pavlune/users/bob/magnetInv':'+1', 'pavlune/users/bob/undoInv':'+1'}";

// The world above in a store of its own, written to as the service writes.
class World {
 public:
  // Written with no caller, so no rule is asked. The service's values and private records are
  // still worked out for it, which is why entries that stand in the world from the start, such as
  // bob's request to ada, count towards a player's limits later. The members below are ready by
  // then, since a constructor's body runs after all of them are made.
  World() { Write(std::nullopt, kWorld); }

  // Whether the step is allowed. An allowed write is stored.
  bool Try(const Step& step) {
    // A refusal comes as an Error, which is turned into false here so that tables can count it.
    // Whatever is thrown while the rules are judged comes before the draft is stored, so a refused
    // step changes nothing that a later step reads.
    try {
      const Caller caller{step.uid};
      // A read is judged by its path against a draft that holds no changes and has no limit on
      // what it may read. Nothing of the node is returned, so a path where nothing is stored can
      // be allowed too, such as a country's board that has no rows yet.
      step.action.starts_with('{') ? Write(caller, step.action)
                                   : CheckRead(caller, Draft(tree, SIZE_MAX), Path(step.action));
      return true;
    } catch (const Error& error) {
      // Only a lack of rights counts as the refusal that a table means. A step refused for another
      // cause, such as TooSoon, NotEnough or a write that is too large, fails the test here
      // although false is returned, so a cheat cannot seem to be caught by something else than the
      // rule it is about.
      EXPECT_EQ(error.Code(), ErrorCode::PermissionDenied) << error.what();
      return false;
    }
  }
  // The code of the step's refusal, or none where it is allowed and stored.
  std::optional<ErrorCode> Refusal(const Step& step) {
    // Unlike Try this leaves the code to the test, which can then tell TooSoon from
    // PermissionDenied. It takes updates only: the action goes to Write as it is, and a path to
    // read would not be an update.
    try {
      Write(Caller{step.uid}, step.action);
      return std::nullopt;
    } catch (const Error& error) {
      return error.Code();
    }
  }
  // As the operator.
  void Seed(const std::string& json) { Write(std::nullopt, json); }
  // Goes past the rules and without a limit, so a test can look at nodes that no player may read,
  // such as private/kicked. It reads through the same tree that the steps write to, and so sees
  // their changes at once.
  Value Read(std::string_view path) { return tree.Read(Path(path), SIZE_MAX); }
  // Throws the refusal.
  void Write(const std::optional<Caller>& caller, const std::string& json) {
    // In a round that continues the last, as a server's do, so that the rules judge from what the tree remembers.
    Tree::Round round(tree, true);
    // Asked for before anything below can throw, so it holds for a round whose write is refused as
    // well as for one that is stored.
    round.Keep();
    // The changes are laid over the tree without being stored, which lets the rules compare what
    // stands now with what the write would leave. The clock goes in here as well, so a test that
    // sets `now` changes the time by which the next write is judged and stamped.
    Draft draft(tree, readLimit, MakeChanges(Path(), UpdateOf(json)), now);
    // Judged before the service adds anything, so the rules see what the player sent. With no
    // caller the check is skipped, and Seed can therefore store what a player may not: a chat that
    // is already full, a list at its limit, or a node under private.
    if (caller) CheckWrite(*caller, draft);
    // The operator has no uid, so the service's values and records are worked out for an empty
    // writer.
    const std::string writer = caller ? caller->uid : "";
    // The writer's own choice gives way to the service's here: a message's createdAt of
    // 9000000000000000 is stored as 9, and its name as the one in the writer's record.
    AddServiceValues(draft, writer);
    // These stand under private, such as the note of a kick or the places that a player's rows
    // take up. They belong to the same draft, so they are stored together with the change that
    // they describe and cannot drift from it.
    AddPrivateRecords(draft, writer);
    // The only step that changes the tree. Every refusal has been thrown by now, and so a write is
    // stored whole or not at all.
    draft.Store();
  }

  // The most that a write may read of one node, past which it is refused as too large.
  size_t readLimit = SIZE_MAX;
  // The service's clock.
  int64_t now = kNow;
  // The transaction and the tree both refer to this store, and members are made in the order in
  // which they are declared and destroyed in the reverse. Moving this one below them would hand
  // them a store that does not exist yet. It counts its reads and the bytes read, which the tests
  // of a write's cost compare.
  std::unique_ptr<CountingStore> store = std::make_unique<CountingStore>(OpenStore(":memory:"));
  // One write transaction stays open for as long as the World lives, and all steps run inside it.
  Transaction transaction{*store, Store::Access::Write};
  // Made with the indexes of the boards, so that the rules and queries in these tests meet the
  // same indexes as a service does.
  Tree tree{*store, BoardIndexes()};
};

// How many of the steps are allowed, starting from the world above.
size_t Play(const std::vector<Step>& steps) {
  // A fresh world for each call, so no story can lean on what another has stored.
  World world;
  size_t allowed = 0;
  for (const Step& step : steps) {
    // Stops at the first refusal, so the result is also the position of the refused step. With
    // four steps of which the last is refused it is 3; if the second were refused it would be 1,
    // and the table's comparison would fail although a step was refused in both cases.
    if (!world.Try(step)) break;
    ++allowed;
  }
  return allowed;
}

// The write is refused, with this message.
void ExpectRefused(World& world, const Step& step, const std::string& message) {
  // Calls Write rather than Try, because Try keeps the message to itself. The message is compared
  // whole, so a change in its wording, its path or its numbers shows here.
  try {
    world.Write(Caller{step.uid}, step.action);
    // Reached only if nothing was thrown. The action is cut to 80 characters, as some of these
    // updates hold more than a hundred thousand bytes that would bury the test's output.
    ADD_FAILURE() << "allowed: " << step.action.substr(0, 80);
  } catch (const Error& error) {
    EXPECT_EQ(error.Code(), ErrorCode::PermissionDenied);
    EXPECT_EQ(error.what(), message);
  }
}

// A kick has to change the player's record and the clan's list together: the tables refuse one
// that removes bob from the list alone, and one that only sets the flag. The rows and counts
// follow in the same write. The action is also played by cy, to show that the same text from a
// member who is not the admin is refused.
const Step kKickBob{"ada", R"({'users/bob/isKickedOutOfClan':true, 'users/bob/clanId':'DEL', 'members/A/bob':'DEL',
    'usersLeaderboard/bob/clanName':'DEL', 'localUsersLeaderboard/r/bob/clanIcon':'DEL', 'clans/A/nom':'-1',
    'clansLeaderboard/A/nom':'-1', 'countryClansLeaderboard/c/A/score':'-1'})"};
// The admin writes into the asker's record, which passes because eve's request to join stands in
// B's chat. Without such a request the same kind of write is refused, as "accepting who never
// asked" shows.
const Step kAcceptEve{"dan", "{'users/eve/JoinClanRequest':'B'}"};
// B is closed, so this join passes after kAcceptEve and is refused alone. One admission lets her
// in once: after a kick the same step is refused again. The createdAt of 9 is the service's
// present, since an earlier one would be refused as joining long ago.
const Step kEveJoinsB{"eve", "{'users/eve/clanId':'B', 'members/B/eve':{'createdAt':9}, 'clans/B/nom':'+1'}"};
// Parting takes two writes: ada removes her own entry here, and kAdaTellsEve marks the one in
// eve's list. Some stories play only this first half, to try what eve may still do while her own
// entry says that they are friends.
const Step kAdaEndsFriendship{"ada", "{'friends/friendsList/ada/eve':'DEL'}"};
// The other half of the parting, written into eve's list. It can end the friendship there but not
// bring it back: setting the same field to true afterwards is one of the cheats.
const Step kAdaTellsEve{"ada", "{'friends/friendsList/eve/ada/isStillFriend':false}"};
// Puts eve back outside B with her flag set, so that a second kEveJoinsB tries whether her first
// admission still opens the closed clan.
const Step kKickEve{"dan", "{'users/eve/isKickedOutOfClan':true, 'users/eve/clanId':'DEL', 'members/B/eve':'DEL'}"};
// Written into bob's list, and allowed because his request stands in ada's. It names the chat K
// that the two will share, and playing it twice is fine, while a later write that names another
// chat for the same friendship is refused.
const Step kAdaConfirmsToBob{"ada", "{'friends/friendsList/bob/ada':{'chatKey':'K','isStillFriend':true}}"};
// bob drops the entry that ada's confirmation gave him. Afterwards ada may confirm again only when
// bob has asked again; the cheat table has her try it with a request that she wrote herself.
const Step kBobEndsFriendship{"bob", "{'friends/friendsList/bob/ada':'DEL'}"};
// eve and dan share the chat DE. This message is what makes dan's life for eve an answer, and so
// the stories about a friend's life begin with it.
const Step kEveAsksDanForALife{
    "eve", "{'friends/friendsChat/DE/l':{'sendId':'eve','receiveId':'dan','friendMessageType':'LifeRequest'}}"};

// The quotes belong to the JSON and are not part of the length. The text is all 'x', so its bytes
// and its characters are the same number, and one helper serves limits counted in either.
std::string Text(size_t bytes) { return "'" + std::string(bytes, 'x') + "'"; }

// A node with so many children, each holding `child`.
std::string Keys(int count, std::string_view child) {
  // The keys are k0, k1 and so on: Keys(2, "1") gives {'k0':1,'k1':1}, and a count of zero gives
  // an empty record. The child is pasted in as JSON, so a text has to bring its own quotes.
  std::string json = "{";
  for (int i = 0; i < count; ++i) json += fmt::format("{}'k{}':{}", i ? "," : "", i, child);
  return json + "}";
}
// The smallest entry that counts as a week, so that the limit on the number of weeks is met long
// before any limit on size: 600 of them are allowed and 601 are not.
std::string Weeks(int count) { return Keys(count, "{'weeklyScore':1}"); }

// Each request goes under a key of its own, j0, j1 and on, so each is a new message and not a
// rewrite of the last. Ten from one player in one clan are allowed, and the eleventh is refused.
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
  // Twenty members, 'a' to 't', each with an id of 28 characters. Written as JSON the group takes
  // 20 times 33 bytes, 19 commas and two braces, 681 in all, so two years of 104 weeks come to
  // some 70,000 bytes in one player's node. The story shows that honest play of that length stays
  // within its limits.
  Value::Map group;
  for (char member = 'a'; member < 'u'; ++member) group[std::string(28, member)] = "";
  std::vector<Step> steps;
  // Two writes for each week: the group that the player is put in, and then a point. With the two
  // at the end, 104 weeks make 210 steps.
  for (int week = 1; week <= weeks; ++week) {
    const std::string node = "{'weeklyUserLeaderboard/user/bob/data/w" + std::to_string(week);
    steps.push_back({"bob", node + "/userGroup':" + Value(group).ToJson() + "}"});
    steps.push_back({"bob", node + "/weeklyScore':'+1'}"});
  }
  // The current cycle is noted both among the weeks and beside them. The first of the two puts a
  // text where the other children are weeks, and the rules have to let it through.
  steps.push_back({"bob", "{'weeklyUserLeaderboard/user/bob/data/latestCycle':'w1'}"});
  steps.push_back({"bob", "{'weeklyUserLeaderboard/user/bob/latestCycle':'w1'}"});
  return steps;
}

// The rules are of use only if they let the game do its work, so these are writes in the shape in
// which a game sends them, older builds included. A rule made stricter has to leave all of these
// stories whole.
TEST(RulesTest, HonestPlayIsAllowed) {
  // Several stories turn on a number in the world. In "helping", the request 'help' has 1 of 3
  // lives and 'last' has 2 of 3: ada counts the first up, while for the second she gives the last
  // life and removes it. bob then removes 'last' once more, which passes though it is gone. In the
  // allowances of requests to friends, 86400000 is one day in milliseconds, so a refill dated 5
  // and one dated 86400000 fall on neighbouring days.
  const Story stories[] = {
      {"a score", {{"bob", R"({'users/bob/gem':5, 'usersLeaderboard/bob/gem':5, 'localUsersLeaderboard/r/bob/gem':5,
          'members/A/bob/gem':5, 'clansLeaderboard/A/gem':'+1', 'localClansLeaderboard/r/A/gem':'+1'})"}}},
      {"period scores",
       {{"bob",
         R"({'monthlyUsersLeaderboard/1970-01/bob/userMonthlyScore':'+1', 'monthlyUsersLeaderboard/1970-01/bob/timestamp':5,
             'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':'+1', 'monthlyClansLeaderboard/1970-01/A/timestamp':5})"},
        {"bob", "{'weeklyUserLeaderboard/user/bob/data/w/weeklyScore':1}"},
        {"bob", "{'weeklyActiveUserPool/1970-1/count':5, 'weeklyActiveUserPool/1970-1/users/bob':1}"},
        {"cy", "{'weeklyActiveUserPool/1970-1/count':5, 'weeklyActiveTeamPool/1970-1/teams/A':1}"},
        {"cy", "{'backgroundToForegroundADShowTimes/19700101':1, 'droviq/users/cy/level':2}"}}},
      {"the start screen's shared tap counters",
       {{"cy", "{'classicTotalClickCount':1}"},
        {"bob", "{'classicTotalClickCount':2, 'adventureTotalClickCount':1}"},
        {"eve", "classicTotalClickCount"}}},
      {"two years of the weekly event", BobPlaysWeeks(104)},
      {"public reads",
       {{"eve", "env"},
        {"eve", "users/bob"},
        {"eve", "members/A"},
        {"eve", "clanNames/ace"},
        {"eve", "countryClansLeaderboard/c"},
        {"eve", "weeklyActiveUserPool/1970-1/users"},
        {"eve", "friends/friendsList/bob"},
        {"eve", "weeklyUserLeaderboard/user/bob/data/w"}}},
      {"filling in statistics", {{"eve", "{'userStats/bob/bestScore':0}"}}},
      {"founding",
       {{"eve", R"({'users/eve/clanId':'C', 'clans/C':{'name':'Ace','adminId':'eve','nom':1},
                                'members/C/eve':{'createdAt':9}, 'clansLeaderboard/C':{'name':'Ace','nom':1}})"},
        {"eve", "{'clanNames/" + ClanNameKey("Ace") + "':{'name':'Ace','id':['C']}}"}}},
      {"a player's rows as the game makes them, and his clan's on them",
       {{"eve", R"({'usersLeaderboard/eve':{'region':'r_c','name':'Eve','level':30,'avatar':'a1','frame':'f1',
                                           'bestScore':0,'gem':0,'totalScore':0,'adventureLevel':0},
                    'localUsersLeaderboard/r_c/eve':{'name':'Eve','level':30,'bestScore':0},
                    'countryUsersLeaderboard/c/eve/name':'Eve', 'countryUsersLeaderboard/c/eve/level':30})"},
        {"eve", "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':9}, 'clans/A/nom':'+1'}"},
        {"eve",
         "{'usersLeaderboard/eve/bestScore':'+1', 'usersLeaderboard/eve/clanName':'Ace', "
         "'usersLeaderboard/eve/clanIcon':'i', 'localUsersLeaderboard/r_c/eve/avatar':'a2'}"},
        {"eve", "{'usersLeaderboard/eve/clanName':'DEL', 'usersLeaderboard/eve/clanIcon':'DEL'}"}}},
      {"a score and the clan on a row stored with a level in text and a field of its own",
       {{"cy",
         "{'usersLeaderboard/cy/bestScore':7, 'usersLeaderboard/cy/clanName':'Ace', "
         "'usersLeaderboard/cy/clanIcon':'i', 'usersLeaderboard/cy/name':'Cy'}"}}},
      {"editing",
       {{"ada",
         "{'clans/A/desc':'new', 'clans/A/clanType':false, 'clans/A/icon':'i', 'clansLeaderboard/A/icon':'i'}"}}},
      {"a kick", {kKickBob}},
      {"confirming again after a break, and making up after parting",
       {kAdaConfirmsToBob,
        kAdaConfirmsToBob,
        {"ada", "{'friends/friendsList/ada/bob':{'chatKey':'K','isStillFriend':true}}"},
        kBobEndsFriendship,
        {"bob", "{'friends/friendsList/ada/bob':{'isRequest':true}}"},
        kAdaConfirmsToBob}},
      {"asking and confirming as the game writes its entries",
       {{"bob",
         "{'friends/friendsList/dan/bob':{'isRequest':true,'newMessageCount':0,'isStillFriend':false,"
         "'timestamp':{'.sv':'timestamp'}}}"},
        {"dan",
         "{'friends/friendsList/bob/dan':{'isRequest':false,'newMessageCount':0,'isStillFriend':true,"
         "'timestamp':{'.sv':'timestamp'},'chatKey':'K'}}"},
        {"dan",
         "{'friends/friendsList/dan/bob':{'isRequest':false,'newMessageCount':0,'isStillFriend':true,"
         "'timestamp':{'.sv':'timestamp'},'chatKey':'K'}}"}}},
      {"a message to a friend as the game writes it",
       {{"eve",
         "{'friends/friendsChat/AE/n':{'content':'hi','createdAt':{'.sv':'timestamp'},'friendMessageType':'Message',"
         "'receiveId':'ada','sendId':'eve','isReading':false,'messageKey':'n','chatKey':'AE'}}"}}},
      {"making up after parting, when the one who was left asks",
       {kAdaEndsFriendship,
        kAdaTellsEve,
        {"eve", "{'friends/friendsList/ada/eve':{'isRequest':true}}"},
        {"ada", "{'friends/friendsList/eve/ada':{'chatKey':'K','isRequest':false,'isStillFriend':true}}"},
        {"ada", "{'friends/friendsList/ada/eve':{'chatKey':'K','isRequest':false,'isStillFriend':true}}"},
        {"eve", "{'friends/friendsChat/K/m':{'sendId':'eve','receiveId':'ada'}}"}}},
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
        {"cy", "{'messages/A/gone':'DEL'}"},
        {"ada", "{'messages/A/text':'DEL'}"},
        {"bob", "{'messages/A/h':{'userId':'bob'}}"},
        {"cy", "{'messages/A/gift/rewardIds/cy':true}"}}},
      {"helping",
       {{"ada", R"({'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true, 'members/A/ada/helps':'+1',
                    'lives/cy/cnt':'+1', 'lives/cy/items/j/name':'Ada', 'lives/cy/items/j/createdAt':1})"},
        {"ada", "{'messages/A/last':'DEL', 'lives/cy/cnt':'+1', 'lives/cy/items/k':{'name':'Ada'}}"},
        {"bob", "{'messages/A/last':'DEL'}"},
        {"cy", "{'lives/cy':'DEL'}"}}},
      {"making friends",
       {{"cy", "{'friends/friendsList/dan/cy/isRequest':true, 'friends/friendsList/dan/cy/chatKey':'DEL'}"},
        {"dan", "{'friends/friendsList/cy/dan':{'chatKey':'K','isRequest':false,'isStillFriend':true}}"},
        {"dan", "{'friends/friendsList/dan/cy':{'chatKey':'K','isRequest':false,'isStillFriend':true}}"},
        {"cy", "{'friends/friendsList/dan/cy/newMessageCount':1}"},
        {"cy", "{'friends/friendsChat/K/m/sendId':'cy', 'friends/friendsChat/K/m/receiveId':'dan'}"},
        {"cy", "{'friends/friendsChat/K/l':{'sendId':'cy','receiveId':'dan','friendMessageType':'LifeRequest'}}"},
        {"dan", "friends/friendsChat/K"},
        {"dan", "{'friends/friendsList/dan/cy/newMessageCount':0}"},
        {"cy", "{'friends/friendsList/dan/cy/newMessageCount':'+1'}"},
        {"dan", "{'lives/cy/cnt':'+1', 'lives/cy/items/j/name':'Dan', 'friends/friendsChat/K/l':'DEL'}"},
        {"dan", "{'friends/friendsChat/K/m':'DEL'}"}}},
      {"giving a card",
       {{"ada", "card/cardRequestList/eve/3-12"},
        {"ada", "card/cardCollectedList/eve/ada"},
        {"ada", "{'friends/friendsChat/AE/m':'DEL'}"},
        {"ada", "{'friends/friendsChat/DE/m':'DEL'}"},
        {"ada", "{'card/cardRequestList/eve/3-12':'DEL'}"},
        {"ada", "{'card/cardCollectedList/eve/ada':'3-12'}"},
        {"eve", "card/cardCollectedList/eve"}}},
      {"a life for a friend who asked",
       {kEveAsksDanForALife,
        {"dan", "{'lives/eve/cnt':'+1', 'lives/eve/items/j':{'name':'Dan'}, 'friends/friendsChat/DE/l':'DEL'}"}}},
      {"refusing, after the friend has ended the friendship, a card request sent before",
       {{"ada",
         "{'friends/friendsChat/AE/c':{'sendId':'ada','receiveId':'eve','friendMessageType':'CardRequest',"
         "'content':'4-5'}, 'card/cardRequestList/ada/4-5/AE':'c'}"},
        kAdaEndsFriendship,
        kAdaTellsEve,
        {"eve", "{'card/cardRequestList/ada/4-5/AE':'DEL'}"},
        {"eve", "{'friends/friendsChat/AE/c':'DEL'}"}}},
      {"parting",
       {kAdaEndsFriendship,
        kAdaTellsEve,
        {"eve", "friends/friendsChat/AE"},
        {"eve", "{'friends/friendsList/eve/ada':'DEL'}"},
        {"eve", "{'friends/friendsChat/AE':'DEL'}"}}},
      {"daily wins of two days from one place in the pictures, and the notes of a page left behind removed",
       {{"bob", "{'users/bob/dailyWins/0/4':'2026-03-02', 'userStats/bob/level':'+1', 'users/bob/winningStreak':'+1'}"},
        {"bob", "{'users/bob/dailyWins/0/4':'2026-03-01', 'userStats/bob/level':'+1', 'users/bob/winningStreak':'+1'}"},
        {"bob", "{'users/bob/dailyWins/2/0':'2026-03-02', 'users/bob/dailyWins/0':'DEL', 'userStats/bob/level':'+1'}"},
        {"bob", "{'users/bob':{'clanId':'A','dailyWins':{'2':{'0':'2026-03-02'}}}}"}}},
      {"classic games counted on two devices, one of them twice, and the whole record with the notes",
       {{"bob", "{'users/bob/classicScore':'+900', 'users/bob/classicGameCounted/d1':'a1'}"},
        {"bob", "{'users/bob/classicScore':'+7', 'users/bob/classicGameCounted/d2':'a1'}"},
        {"bob", "{'users/bob/classicScore':'+5', 'users/bob/classicGameCounted/d1':'b2'}"},
        {"bob", "{'users/bob':{'clanId':'A','classicScore':912,'classicGameCounted':{'d1':'b2','d2':'a1'}}}"}}},
      {"banked lives counted each in its own write, the list written whole as an older build wrote it, and entries "
       "left",
       {{"bob", "{'users/bob/countedLives/i':true, 'userStats/bob/helpsReceived':'+1'}"},
        {"bob", "{'users/bob/countedLives':{'i':true,'j':true}, 'userStats/bob/helpsReceived':'+1'}"},
        {"bob", "{'users/bob/countedLives/i':'DEL'}"},
        {"bob", "{'users/bob/countedLives/k':true, 'userStats/bob/helpsReceived':'+1'}"}}},
      {"the first rename's reward, and renames after it",
       {{"bob", "{'users/bob/name':'Bo', 'users/bob/hasRenamed':true, 'users/bob/currency':'+1'}"},
        {"bob", "{'users/bob/name':'Bob', 'users/bob/hasRenamed':true}"},
        {"bob", "{'users/bob/currency':'+1'}"},
        {"bob", "{'users/bob':{'clanId':'A','name':'Bob','hasRenamed':true,'currency':600}}"}}},
      {"a first name handed out in place of a generated one, and renames after it",
       {{"bob", "{'users/bob/name':'Player_bob01'}"},
        {"bob", "{'users/bob/name':'Anna', 'users/bob/givenName':'Anna'}"},
        {"bob", "{'users/bob/name':'Mina'}"},
        {"bob", "{'users/bob':{'clanId':'A','name':'Mina','givenName':'Anna'}}"}}},
      {"a device's own copy of the record, with the first name that it handed out, over a name taken elsewhere",
       {{"bob", "{'users/bob/name':'Player_bob01'}"},
        {"bob", "{'users/bob/name':'Mina'}"},
        {"bob", "{'users/bob':{'clanId':'A','name':'Anna','givenName':'Anna'}}"}}},
      {"the first rename's reward behind the name",
       {{"bob", "{'users/bob/name':'Bo'}"}, {"bob", "{'users/bob/hasRenamed':true, 'users/bob/currency':'+1'}"}}},
      {"the city's first-entry gift, purchases after it, and the gift again once its flag is removed",
       {{"bob", kBobsCityGift},
        {"bob", "{'pavlune/users/bob/magnetInv':'+1'}"},
        {"bob", "{'pavlune/users/bob/isFirstLogin':true}"},
        {"bob", "{'pavlune/users/bob/isFirstLogin':'DEL'}"},
        {"bob", kBobsCityGift},
        {"bob", "{'droviq/users/bob/isFirstLogin':true, 'droviq/users/bob/magnetInv':'+1'}"}}},
      {"a level begun from full lives, the lives that come back with time after it, and an ad's life",
       {{"bob", "{'droviq/users/bob/lastLifeRecoveryTime':1000}"},
        {"bob", "{'users/bob/lives':'-1'}"},
        {"bob", "{'users/bob/lives':'+1', 'droviq/users/bob/lastLifeRecoveryTime':2800}"},
        {"bob", "{'users/bob/lives':'+1', 'droviq/users/bob/lastLifeRecoveryTime':9000}"},
        {"bob", "{'users/bob/lives':'+1'}"},
        {"bob", "{'droviq/users/bob/lastLifeRecoveryTime':8000}"}}},
      {"the allowances of requests to friends, refilled day after day, and the requests between",
       {{"bob", "{'users/bob/friendLifeDonationRequestsCount':3, 'users/bob/latestFriendLifeDonationRequestsTime':5}"},
        {"bob", "{'users/bob/friendLifeDonationRequestsCount':2}"},
        {"bob",
         "{'users/bob/friendLifeDonationRequestsCount':3, 'users/bob/latestFriendLifeDonationRequestsTime':86400000}"},
        {"bob", "{'users/bob/friendCardDonationRequestsCount':3, 'users/bob/latestFriendCardDonationRequestsTime':5}"},
        {"bob", "{'users/bob/friendCardDonationRequestsCount':'-1'}"},
        {"bob", "{'users/bob/latestFriendCardDonationRequestsTime':6}"},
        {"bob",
         "{'users/bob/friendCardDonationRequestsCount':3, "
         "'users/bob/latestFriendCardDonationRequestsTime':86400000}"}}},
      {"an allowance refilled on the service's day after a refill dated ten days ahead by a device's clock",
       {{"bob",
         "{'users/bob/friendLifeDonationRequestsCount':3, 'users/bob/latestFriendLifeDonationRequestsTime':864000000}"},
        {"bob",
         "{'users/bob/friendLifeDonationRequestsCount':3, 'users/bob/latestFriendLifeDonationRequestsTime':9}"}}},
      {"the purse's first coins, and what changes it after them",
       {{"bob", "{'users/bob/coins':{'.sv':{'raise':1000}}}"},
        {"bob", "{'users/bob/coins':'+1'}"},
        {"bob", "{'users/bob/coins':{'.sv':{'take':1}}}"},
        {"bob", "{'users/bob/coins':0}"}}},
      {"an event invitation",
       {{"ada", "{'eventInvitations/1970-1/eve/ada':''}"},
        {"ada", "eventInvitations/1970-1/eve"},
        {"eve", "{'eventInvitations/1970-1/eve/ada':'DEL'}"}}},
  };
  // A count lower than the number of steps is the position of the first step that was refused,
  // which is where to look when a story fails.
  for (const auto& [name, steps] : stories) EXPECT_EQ(Play(steps), steps.size()) << name;
}

// The steps before the last set the scene and have to be allowed, so each cheat is refused for
// what its last step does. Nearly the same steps often stand in the table of honest play, which
// shows where the line lies between the two.
TEST(RulesTest, TheLastStepOfEachCheatIsRefused) {
  // Gives clan A a monthly row with a score in it, written by cy. The stories that follow have bob
  // try to remove or lower that score, which he could not be seen to attempt on a row that is not
  // there.
  const Step kCyScoresForTheClan{"cy",
                                 "{'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':'+1', "
                                 "'monthlyClansLeaderboard/1970-01/A/timestamp':9}"};
  // Many cases sit just past a limit. Two texts of 100,000 bytes in one record are tried one after
  // the other: the first fits in 131072 and the second does not beside it. Clan A has 3 members
  // and room for 4, so dan takes the last place and eve is refused. An unread count may go from 0
  // to 1, but not from 1 to 3.
  const Story stories[] = {
      {"reading while signed out", {{"", "env"}}},
      {"the lives that came back with time, given again by a second device",
       {{"bob", "{'droviq/users/bob/lastLifeRecoveryTime':1000}"},
        {"bob", "{'users/bob/lives':'+1', 'droviq/users/bob/lastLifeRecoveryTime':2800}"},
        {"bob", "{'users/bob/lives':'+1', 'droviq/users/bob/lastLifeRecoveryTime':2800}"}}},
      {"lives that came back with time, reckoned from a period behind the service's",
       {{"bob", "{'droviq/users/bob/lastLifeRecoveryTime':1000}"},
        {"bob", "{'users/bob/lives':'+1', 'droviq/users/bob/lastLifeRecoveryTime':4600}"},
        {"bob", "{'users/bob/lives':'+1', 'droviq/users/bob/lastLifeRecoveryTime':2800}"}}},
      {"listing all players", {{"eve", "users"}}},
      {"another clan's chat", {{"eve", "messages/A"}}},
      {"the chat after a kick", {kKickBob, {"bob", "messages/A"}}},
      {"another's bank", {{"bob", "lives/cy"}}},
      {"another's suggestions", {{"bob", "userRecommend/cy"}}},
      {"a stranger's card requests", {{"bob", "card/cardRequestList/eve/3-12"}}},
      {"another giver's card", {{"ada", "card/cardCollectedList/eve/dan"}}},
      {"all the cards given to a friend", {{"ada", "card/cardCollectedList/eve"}}},
      {"the private records", {{"ada", "private/chats/AE"}}},
      {"limits", {{"ada", "{'env/helpsPerRequest':1}"}}},
      {"a fallback pool", {{"ada", "{'fallbackPool/fallbackUserPool/ada':''}"}}},
      {"an unknown node", {{"ada", "{'junk/ada':1}"}}},
      {"a tap counter set at will", {{"ada", "{'classicTotalClickCount':1000}"}}},
      {"a tap counter opening the root", {{"ada", "{'classicTotalClickCount':1, 'junk':1}"}}},
      {"an ad count of no day", {{"cy", "{'backgroundToForegroundADShowTimes/junk':1}"}}},
      {"an ad count of a day long past", {{"cy", "{'backgroundToForegroundADShowTimes/19690101':1}"}}},
      {"another's record, beside one's own", {{"ada", "{'users/ada/gem':1, 'users/bob/gem':1}"}}},
      {"a Droviq life noted as owed to another",
       {{"bob", "{'droviq/users/cy/lifeToGiveBack':'s', 'droviq/users/cy/lifeTaken/s':1}"}}},
      {"another's mini-game record", {{"bob", "spindrel/users/cy"}}},
      {"another's row", {{"ada", "{'usersLeaderboard/bob/level':0}"}}},
      {"a whole board", {{"bob", "{'usersLeaderboard':'DEL'}"}}},
      {"overwriting statistics", {{"eve", "{'userStats/bob/gem':0}"}}},
      {"inventing another's statistics", {{"eve", "{'userStats/bob/bestScore':4611686018427387904}"}}},
      {"inventing another's level", {{"eve", "{'userStats/cy/level':999999}"}}},
      {"lowering a score in the whole record",
       {{"bob", "{'users/bob/bestScore':100}"}, {"bob", "{'users/bob':{'clanId':'A','bestScore':1}}"}}},
      {"the purse's first coins a second time",
       {{"bob", "{'users/bob/coins':{'.sv':{'raise':1000}}}"}, {"bob", "{'users/bob/coins':{'.sv':{'raise':1000}}}"}}},
      {"a first name handed out over the one that the player took on another device",
       {{"bob", "{'users/bob/name':'Player_bob01'}"},
        {"bob", "{'users/bob/name':'Mina'}"},
        {"bob", "{'users/bob/name':'Anna', 'users/bob/givenName':'Anna'}"}}},
      {"a first name noted as handed out but not the one written",
       {{"bob", "{'users/bob/name':'Player_bob01'}"},
        {"bob", "{'users/bob/name':'Mina', 'users/bob/givenName':'Anna'}"}}},
      {"a second reward for the first rename",
       {{"bob", "{'users/bob/name':'Bo', 'users/bob/hasRenamed':true, 'users/bob/currency':'+1'}"},
        {"bob", "{'users/bob/name':'Bob', 'users/bob/hasRenamed':true, 'users/bob/currency':'+1'}"}}},
      {"a second reward for the first rename, behind a name",
       {{"bob", "{'users/bob/hasRenamed':true, 'users/bob/currency':'+1'}"},
        {"bob", "{'users/bob/name':'Bob'}"},
        {"bob", "{'users/bob/hasRenamed':true, 'users/bob/currency':'+1'}"}}},
      {"a second city first-entry gift", {{"bob", kBobsCityGift}, {"bob", kBobsCityGift}}},
      {"a record of a card given that no friend was given", {{"bob", "{'card/cardGifts/bob/ada/g1':'3-12'}"}}},
      {"a daily level counted again for the same day from the same place",
       {{"bob", "{'users/bob/dailyWins/0/4':'2026-03-02', 'userStats/bob/level':'+1', 'users/bob/winningStreak':'+1'}"},
        {"bob",
         "{'users/bob/dailyWins/0/4':'2026-03-02', 'userStats/bob/level':'+1', 'users/bob/winningStreak':'+1'}"}}},
      {"a banked life counted again",
       {{"bob", "{'users/bob/countedLives/i':true, 'userStats/bob/helpsReceived':'+1'}"},
        {"bob", "{'users/bob/countedLives/j':true, 'userStats/bob/helpsReceived':'+1'}"},
        {"bob", "{'users/bob/countedLives/i':true, 'userStats/bob/helpsReceived':'+1'}"}}},
      {"a classic game counted again",
       {{"bob", "{'users/bob/classicScore':'+900', 'users/bob/classicGameCounted/d1':'a1'}"},
        {"bob", "{'users/bob/classicScore':'+5', 'users/bob/classicGameCounted/d2':'b2'}"},
        {"bob", "{'users/bob/classicScore':'+900', 'users/bob/classicGameCounted/d1':'a1'}"}}},
      {"going back in the pictures in the whole record",
       {{"bob", "{'users/bob/pageIndex':3}"}, {"bob", "{'users/bob':{'clanId':'A','pageIndex':1}}"}}},
      {"removing what one cannot see", {{"eve", "{'messages/A/nothing':'DEL'}"}}},
      {"testing a guess", {{"eve", "{'lives/cy/cnt':1}"}}},
      {"filling a pool", {{"eve", "{'weeklyActiveUserPool/1970-1/count':1000}"}}},
      {"filling a pool one at a time",
       {{"eve", "{'weeklyActiveUserPool/1970-1':{'count':5,'users':{'eve':1}}}"},
        {"bob", "{'weeklyActiveTeamPool/1970-1/count':1, 'weeklyActiveTeamPool/1970-1/teams/A':1}"},
        {"eve", "{'weeklyActiveUserPool/1970-1/count':6}"}}},
      {"raising a pool's count without entering it", {{"eve", "{'weeklyActiveUserPool/1970-1/count':'+1'}"}}},
      // Both members read the pool before either wrote: the clan is in once, and counted once.
      {"entering one's clan that a clan mate has just entered",
       {{"bob", "{'weeklyActiveTeamPool/1970-1/count':'+1', 'weeklyActiveTeamPool/1970-1/teams/A':1}"},
        {"cy", "{'weeklyActiveTeamPool/1970-1/count':'+1', 'weeklyActiveTeamPool/1970-1/teams/A':2}"}}},
      {"another clan's row", {{"eve", "{'clansLeaderboard/A/score':'-1'}"}}},
      {"another clan's row, beside one's own",
       {{"bob", "{'clansLeaderboard/A/score':'+1', 'clansLeaderboard/B/score':'+1'}"}}},
      {"editing as a member", {{"bob", "{'clans/A/desc':'mine'}"}}},
      {"seizing a clan", {{"bob", "{'clans/A/adminId':'bob'}"}}},
      {"founding over a clan", {{"bob", "{'clans/A':{'name':'Ace','adminId':'bob','nom':3}}"}}},
      {"handing over to a stranger", {{"ada", "{'clans/A/adminId':'eve'}"}}},
      {"kicking as a member", {{"cy", kKickBob.action}}},
      {"kicking from the member list but not from the record", {{"ada", "{'members/A/bob':'DEL'}"}}},
      {"kicking from another clan", {{"dan", "{'users/bob/clanId':'DEL', 'members/B/bob':'DEL'}"}}},
      {"flagging without a kick", {{"ada", "{'users/bob/isKickedOutOfClan':true}"}}},
      {"deleting a clan with members", {{"ada", "{'clans/A':'DEL', 'members/A':'DEL', 'messages/A':'DEL'}"}}},
      {"a stale score after a kick", {kKickBob, {"bob", "{'members/A/bob/gem':5}"}}},
      {"entering a closed clan", {kEveJoinsB}},
      {"joining a full clan",
       {{"dan", R"({'users/dan/clanId':'A', 'clans/B':'DEL', 'members/B':'DEL', 'messages/B':'DEL',
                    'members/A/dan':{'createdAt':9}, 'clans/A/nom':'+1'})"},
        {"eve", "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':9}, 'clans/A/nom':'+1'}"}}},
      {"joining a second clan",
       {{"dan", "{'users/dan/clanId':'A', 'members/A/dan':{'createdAt':9}, 'clans/A/nom':'+1'}"}}},
      {"naming a clan one is not in", {{"bob", "{'users/bob/clanId':'B'}"}}},
      {"leaving the record's clan but not its list", {{"bob", "{'users/bob/clanId':'DEL'}"}}},
      {"inviting oneself", {{"eve", "{'users/eve/JoinClanRequest':'B'}"}}},
      {"inviting oneself in a whole record", {{"eve", "{'users/eve':{'JoinClanRequest':'B'}}"}}},
      {"an admission used twice", {kAcceptEve, kEveJoinsB, kKickEve, kEveJoinsB}},
      {"renewing an admission",
       {kAcceptEve, kEveJoinsB, kKickEve, {"eve", "{'users/eve/JoinClanRequest':'B'}"}, kEveJoinsB}},
      {"an admission renewed by another clan's kick",
       {kAcceptEve,
        kEveJoinsB,
        kKickEve,
        {"eve", "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':9}, 'clans/A/nom':'+1'}"},
        {"ada",
         "{'users/eve':{'name':'Eve','JoinClanRequest':'B','isKickedOutOfClan':true}, 'members/A/eve':'DEL', "
         "'clans/A/nom':'-1'}"},
        kEveJoinsB}},
      {"joining without using the admission up",
       {kAcceptEve, {"eve", "{'users/eve/clanId':'B', 'members/B/eve/gem':1}"}}},
      {"a flood of join requests", EveAsksToJoinA(11)},
      {"counting a help never given", {{"bob", "{'members/A/bob/helps':'+1'}"}}},
      {"counting a help twice",
       {{"ada",
         "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true, 'lives/cy/cnt':'+1', "
         "'lives/cy/items/j':{'name':'Ada'}, 'members/A/ada/helps':2}"}}},
      {"counting helps in one's whole entry", {{"cy", "{'members/A/cy':{'createdAt':3,'helps':99}}"}}},
      {"joining with helps",
       {{"eve", "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':9,'helps':9}, 'clans/A/nom':'+1'}"}}},
      {"backdating one's membership", {{"cy", "{'members/A/cy/createdAt':0}"}}},
      {"sorting first among the members", {{"cy", "{'members/A/cy':{'gem':1}}"}}},
      {"joining long ago", {{"eve", "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':0}, 'clans/A/nom':'+1'}"}}},
      {"renaming the clan's row", {{"bob", "{'clansLeaderboard/A/name':'Losers'}"}}},
      {"founding a clan whose name breaks the line",
       {{"eve", R"({'users/eve/clanId':'C', 'clans/C':{'name':'A\nB','adminId':'eve','nom':1},
                    'members/C/eve':{'createdAt':9}})"}}},
      {"founding a clan whose name is a record",
       {{"eve", R"({'users/eve/clanId':'C', 'clans/C':{'name':{'a':'x'},'adminId':'eve','nom':1},
                    'members/C/eve':{'createdAt':9}})"}}},
      {"a clan's name with a tab on one's row", {{"eve", R"({'usersLeaderboard/eve/clanName':'A\tB'})"}}},
      // The boards are read in the order of a number, after every one of which a text comes: at the head of the board.
      {"a best score in text on one's row", {{"bob", "{'usersLeaderboard/bob/bestScore':'99'}"}}},
      {"a level in text on one's local row", {{"bob", "{'localUsersLeaderboard/r/bob':{'name':'Bob','level':'9'}}"}}},
      {"a record below a score of one's country row", {{"bob", "{'countryUsersLeaderboard/c/bob/gem/a':1}"}}},
      {"an avatar that is a record on one's row", {{"bob", "{'usersLeaderboard/bob/avatar':{'a':'x'}}"}}},
      {"a field of one's own on one's row", {{"bob", "{'usersLeaderboard/bob/motto':'x'}"}}},
      {"taking the clan off the board", {{"bob", "{'clansLeaderboard/A':'DEL'}"}}},
      // Each of these would refuse the other members' next scores, which add sums beside the row's fields.
      {"filling the clan's row with another field", {{"bob", "{'clansLeaderboard/A/junk':'x'}"}}},
      {"taking a sum off the clan's row", {{"bob", "{'clansLeaderboard/A/score':'DEL'}"}}},
      {"a sum of the clan's row as a text", {{"bob", "{'localClansLeaderboard/r/A':{'name':'Ace','gem':'x'}}"}}},
      {"a record holding an addition for a sum of the clan's row",
       {{"bob", "{'clansLeaderboard/A/score':{'x':'+1','junk':'text'}}"}}},
      {"a wall of text for the icon on the clan's row",
       {{"bob", "{'countryClansLeaderboard/c/A/icon':" + Text(257) + "}"}}},
      {"swelling one's record",
       {{"bob", "{'users/bob/a':" + Text(100'000) + "}"}, {"bob", "{'users/bob/b':" + Text(100'000) + "}"}}},
      {"swelling one's statistics", {{"bob", "{'userStats/bob/gem':" + Text(200'000) + "}"}}},
      {"swelling one's weekly score", {{"bob", "{'weeklyUserLeaderboard/user/bob/data/w':" + Text(200'000) + "}"}}},
      {"swelling a mini-game's record", {{"bob", "{'spindrel/users/bob/a':" + Text(200'000) + "}"}}},
      {"swelling one's suggestions", {{"bob", "{'userRecommend/bob/a':" + Text(200'000) + "}"}}},
      {"swelling one's bank", {{"cy", "{'lives/cy/a':" + Text(200'000) + "}"}}},
      {"swelling one's cards", {{"eve", "{'card/cardCollectedList/eve/a':" + Text(200'000) + "}"}}},
      {"scores for a thousand weeks", {{"bob", "{'weeklyUserLeaderboard/user/bob/data':" + Weeks(601) + "}"}}},
      {"weeks one at a time past the limit",
       {{"bob", "{'weeklyUserLeaderboard/user/bob/data':" + Weeks(600) + "}"},
        {"bob", "{'weeklyUserLeaderboard/user/bob/data/x/weeklyScore':1}"}}},
      {"a pool of another week", {{"bob", "{'weeklyActiveUserPool/2030-1/users/bob':1}"}}},
      {"a pool entry that is no time", {{"bob", "{'weeklyActiveUserPool/1970-1/users/bob':'x'}"}}},
      {"taking one's clan out of the week's pool",
       {{"cy", "{'weeklyActiveTeamPool/1970-1/teams/A':1}"}, {"bob", "{'weeklyActiveTeamPool/1970-1/teams/A':'DEL'}"}}},
      // A second device's refill of the same day, from an older copy, would give back the requests used since.
      {"refilling an allowance twice in a day",
       {{"bob", "{'users/bob/friendLifeDonationRequestsCount':3, 'users/bob/latestFriendLifeDonationRequestsTime':5}"},
        {"bob", "{'users/bob/friendLifeDonationRequestsCount':0}"},
        {"bob",
         "{'users/bob/friendLifeDonationRequestsCount':3, 'users/bob/latestFriendLifeDonationRequestsTime':9}"}}},
      {"refilling the card requests twice in a day",
       {{"bob", "{'users/bob/friendCardDonationRequestsCount':3, 'users/bob/latestFriendCardDonationRequestsTime':5}"},
        {"bob",
         "{'users/bob/friendCardDonationRequestsCount':3, 'users/bob/latestFriendCardDonationRequestsTime':9}"}}},
      {"a board of another month", {{"bob", "{'monthlyUsersLeaderboard/2030-01/bob/userMonthlyScore':1}"}}},
      {"a field beside a monthly score", {{"bob", "{'monthlyUsersLeaderboard/1970-01/bob/clanName':'x'}"}}},
      {"a clan's monthly score as a text", {{"bob", "{'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':'x'}"}}},
      {"taking one's clan's monthly row off the board",
       {{"cy",
         "{'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':'+1', "
         "'monthlyClansLeaderboard/1970-01/A/timestamp':9}"},
        {"bob", "{'monthlyClansLeaderboard/1970-01/A':'DEL'}"}}},
      {"taking one's clan's monthly score off its row",
       {kCyScoresForTheClan, {"bob", "{'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':'DEL'}"}}},
      {"writing one's clan's monthly row without its score",
       {kCyScoresForTheClan, {"bob", "{'monthlyClansLeaderboard/1970-01/A':{'timestamp':9}}"}}},
      {"bringing one's clan's monthly score down",
       {kCyScoresForTheClan, {"bob", "{'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':0}"}}},
      {"bringing one's clan's monthly score down by an addition",
       {kCyScoresForTheClan, {"bob", "{'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':'-1'}"}}},
      {"taking one's clan's monthly row off the board as its admin",
       {{"cy", "{'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':'+1'}"},
        {"ada", "{'monthlyClansLeaderboard/1970-01/A':'DEL'}"}}},
      {"an invitation of any cycle", {{"ada", "{'eventInvitations/junk/eve/ada':''}"}}},
      {"an invitation to nobody", {{"ada", "{'eventInvitations/1970-1/ghost/ada':''}"}}},
      {"an invitation with a text", {{"ada", "{'eventInvitations/1970-1/eve/ada':'play with me, or else'}"}}},
      {"an invitation holding a record", {{"ada", "{'eventInvitations/1970-1/eve/ada':{'a':'x'}}"}}},
      {"a bank full of gifts", {{"bob", "{'lives/cy/items':" + Keys(101, "{'name':'Bob'}") + "}"}}},
      {"junk in the name index", {{"eve", "{'clanNames/ace/junk':1}"}}},
      {"indexing a clan twice", {{"eve", "{'clanNames/ace/id/2':'A'}"}}},
      {"listing one's clan under another's name",
       {{"bob", "{'clanNames/" + ClanNameKey("Bee") + "':{'name':'Bee','id':['A']}}"}}},
      {"listing one's clan under a made-up key", {{"bob", "{'clanNames/zzz':{'name':'Ace','id':['A']}}"}}},
      // A name's key held by another name would keep every clan of that name out of the index.
      {"holding a name's key with no clan",
       {{"eve", "{'clanNames/" + ClanNameKey("Dee") + "':{'name':'Bogus','id':{}}}"}}},
      {"making a clan look full", {{"bob", "{'clans/A/nom':30}"}}},
      {"swelling a board row bit by bit",
       {{"bob", "{'usersLeaderboard/bob/avatar':" + Text(5000) + "}"},
        {"bob", "{'usersLeaderboard/bob/frame':" + Text(5000) + "}"}}},
      {"swelling a member list", {{"bob", "{'members/A/bob/name':" + Text(9000) + "}"}}},
      {"swelling one's own friend list",
       {{"bob", "{'friends/friendsList/bob/x':{'isStillFriend':false,'a':" + Text(9000) + "}}"}}},
      {"filling one's own friend list",
       {{"bob", "{'friends/friendsList/bob':" + Keys(500, "{'isStillFriend':false}") + "}"},
        {"bob", "{'friends/friendsList/bob/x':{'isStillFriend':false}}"}}},
      {"a field beside a friend request", {{"bob", "{'friends/friendsList/dan/bob':{'isRequest':true,'a':'x'}}"}}},
      {"a friend request whose time is a text",
       {{"bob", "{'friends/friendsList/dan/bob':{'isRequest':true,'timestamp':'soon'}}"}}},
      {"a field beside a confirmation",
       {{"ada", "{'friends/friendsList/bob/ada':{'chatKey':'K','isRequest':false,'isStillFriend':true,'a':'x'}}"}}},
      {"a field beside a raised unread count",
       {{"eve", "{'friends/friendsList/ada/eve/newMessageCount':1, 'friends/friendsList/ada/eve/a':'x'}"}}},
      {"swelling a stranger's friend list",
       {{"bob", "{'friends/friendsList/dan/bob':{'isRequest':true,'a':" + Text(9000) + "}}"}}},
      {"confirming one request again after being dropped",
       {kAdaConfirmsToBob,
        kBobEndsFriendship,
        {"ada", "{'friends/friendsList/ada/bob/isRequest':true}"},
        kAdaConfirmsToBob}},
      {"moving a friendship into a new chat",
       {kAdaConfirmsToBob, {"ada", "{'friends/friendsList/bob/ada':{'chatKey':'K2','isStillFriend':true}}"}}},
      {"moving a friendship into a new chat, once it has been ended",
       {kAdaConfirmsToBob,
        {"ada", "{'friends/friendsList/bob/ada/isStillFriend':false}"},
        {"ada", "{'friends/friendsList/bob/ada':{'chatKey':'K2','isStillFriend':true}}"}}},
      {"accepting who never asked", {{"ada", "{'users/eve/JoinClanRequest':'A'}"}}},
      {"unindexing a living clan", {{"eve", "{'clanNames/ace':'DEL'}"}}},
      {"unindexing one's own living clan", {{"bob", "{'clanNames/ace':{'name':'Ace','id':['gone']}}"}}},
      {"unindexing one's own living clan as its admin", {{"ada", "{'clanNames/ace':'DEL'}"}}},
      {"posting as another", {{"bob", "{'messages/A/t':{'userId':'ada','content':'hi'}}"}}},
      {"posting from outside", {{"eve", "{'messages/A/t':{'userId':'eve','content':'hi'}}"}}},
      {"deleting another's message", {{"cy", "{'messages/A/text':'DEL'}"}}},
      {"making a gift", {{"bob", "{'messages/A/t':{'userId':'bob','content':'IAP_REWARD'}}"}}},
      {"claiming twice", {{"bob", "{'messages/A/gift/rewardIds/bob':true}"}}},
      {"helping oneself", {{"cy", "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/cy':true}"}}},
      {"helping twice", {{"bob", "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/bob':true}"}}},
      {"helping a deleted request", {{"ada", "{'messages/A/gone/lives':'+1', 'messages/A/gone/helpers/ada':true}"}}},
      {"ending a request early", {{"bob", "{'messages/A/help':'DEL'}"}}},
      {"helping without the life", {{"ada", "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true}"}}},
      {"helping with a count but no life in it",
       {{"ada", "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true, 'lives/cy/cnt':'+1'}"}}},
      {"helping with a life that the count leaves out",
       {{"ada",
         "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true, 'lives/cy/items/j':{'name':'Ada'}}"}}},
      {"ending a request with its last help but without the life", {{"bob", "{'messages/A/last':'DEL'}"}}},
      {"helping with a count and the removal of no row",
       {{"ada",
         "{'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true, 'lives/cy/cnt':'+1', "
         "'lives/cy/items/zz':'DEL'}"}}},
      {"ending a request with a count and the removal of no row's name",
       {{"bob", "{'messages/A/last':'DEL', 'lives/cy/cnt':'+1', 'lives/cy/items/zz/name':'DEL'}"}}},
      {"answering a friend's request for a life with a count and no row",
       {kEveAsksDanForALife, {"dan", "{'lives/eve/cnt':'+1', 'friends/friendsChat/DE/l':'DEL'}"}}},
      {"answering a friend's request for a life with a row and no count",
       {kEveAsksDanForALife, {"dan", "{'lives/eve/items/j/name':'Dan', 'friends/friendsChat/DE/l':'DEL'}"}}},
      {"taking a clan mate's life", {{"bob", "{'lives/cy/cnt':'-1'}"}}},
      {"a life from a stranger", {{"dan", "{'lives/cy/cnt':'+1'}"}}},
      {"confirming unasked", {{"bob", "{'friends/friendsList/cy/bob':{'chatKey':'K','isStillFriend':true}}"}}},
      {"confirming one's own request",
       {{"bob", "{'friends/friendsList/ada/bob':{'chatKey':'K','isStillFriend':true}}"}}},
      {"forging a request", {{"bob", "{'friends/friendsList/bob/cy/isRequest':true}"}}},
      {"asking nobody to be friends", {{"bob", "{'friends/friendsList/ghost/bob':{'isRequest':true}}"}}},
      {"confirming into another's chat",
       {{"ada", "{'friends/friendsList/ada/bob':{'chatKey':'DE','isRequest':false}}"}}},
      {"copying a chat key", {{"bob", "{'friends/friendsList/bob/eve/chatKey':'AE'}"}}},
      {"another's chat", {{"bob", "friends/friendsChat/AE"}}},
      {"writing as the friend", {{"ada", "{'friends/friendsChat/AE/x':{'sendId':'eve','receiveId':'ada'}}"}}},
      {"a field beside a message to a friend",
       {{"eve", "{'friends/friendsChat/AE/x':{'sendId':'eve','receiveId':'ada','content':'hi','a':'x'}}"}}},
      {"a message to a friend whose text is a record",
       {{"eve", "{'friends/friendsChat/AE/x':{'sendId':'eve','receiveId':'ada','content':{'a':'x'}}}"}}},
      {"writing after the end",
       {kAdaEndsFriendship, {"eve", "{'friends/friendsChat/AE/x':{'sendId':'eve','receiveId':'ada'}}"}}},
      {"writing after ending the friendship oneself",
       {kAdaEndsFriendship, kAdaTellsEve, {"ada", "{'friends/friendsChat/AE/x':{'sendId':'ada','receiveId':'eve'}}"}}},
      {"asking for a life after ending the friendship oneself",
       {kAdaEndsFriendship,
        kAdaTellsEve,
        {"ada", "{'friends/friendsChat/AE/x':{'sendId':'ada','receiveId':'eve','friendMessageType':'LifeRequest'}}"}}},
      {"removing messages from the chat of a friendship one has ended",
       {kAdaEndsFriendship, kAdaTellsEve, {"ada", "{'friends/friendsChat/AE/m':'DEL'}"}}},
      {"reading a former friend's card requests",
       {kAdaEndsFriendship, kAdaTellsEve, {"ada", "card/cardRequestList/eve/3-12"}}},
      {"setting a friend's unread count", {{"eve", "{'friends/friendsList/ada/eve/newMessageCount':1000}"}}},
      {"raising a friend's unread count by more than one message",
       {{"eve", "{'friends/friendsList/ada/eve/newMessageCount':1}"},
        {"eve", "{'friends/friendsList/ada/eve/newMessageCount':3}"}}},
      {"raising a friend's unread count again with no message",
       {{"eve", "{'friends/friendsList/ada/eve/newMessageCount':'+1'}"},
        {"ada", "{'friends/friendsList/ada/eve/newMessageCount':0}"},
        {"eve", "{'friends/friendsList/ada/eve/newMessageCount':'+1'}"}}},
      {"raising a friend's unread count for messages sent and removed",
       {{"eve", "{'friends/friendsChat/AE/n':{'sendId':'eve','receiveId':'ada','friendMessageType':'Message'}}"},
        {"eve", "{'friends/friendsChat/AE/n':'DEL'}"},
        {"eve", "{'friends/friendsList/ada/eve/newMessageCount':'+1'}"},
        {"eve", "{'friends/friendsList/ada/eve/newMessageCount':'+1'}"}}},
      {"raising a friend's unread count for messages read before",
       {{"eve", "{'friends/friendsChat/AE/n':{'sendId':'eve','receiveId':'ada','friendMessageType':'Message'}}"},
        {"ada", "{'friends/friendsList/ada/eve/newMessageCount':0}"},
        {"eve", "{'friends/friendsList/ada/eve/newMessageCount':'+1'}"},
        {"eve", "{'friends/friendsList/ada/eve/newMessageCount':'+1'}"}}},
      {"raising a friend's unread count for messages of a kind the game does not show",
       {{"eve",
         "{'friends/friendsChat/AE/n':{'sendId':'eve','receiveId':'ada','friendMessageType':'Poke'},"
         "'friends/friendsList/ada/eve/newMessageCount':'+1'}"},
        {"eve",
         "{'friends/friendsChat/AE/o':{'sendId':'eve','receiveId':'ada','friendMessageType':'Poke'},"
         "'friends/friendsList/ada/eve/newMessageCount':'+1'}"}}},
      {"setting the asker's unread count in a confirmation",
       {{"ada",
         "{'friends/friendsList/bob/ada':{'chatKey':'AB','isRequest':false,'isStillFriend':true,"
         "'newMessageCount':999999999}}"}}},
      {"setting the asker's unread count by confirming again",
       {{"ada",
         "{'friends/friendsList/bob/ada':{'chatKey':'AB','isRequest':false,'isStillFriend':true,"
         "'newMessageCount':0}}"},
        {"ada", "{'friends/friendsList/bob/ada/newMessageCount':123456}"}}},
      {"reviving a friendship",
       {kAdaEndsFriendship, kAdaTellsEve, {"ada", "{'friends/friendsList/eve/ada/isStillFriend':true}"}}},
      {"deleting a text in another chat", {{"ada", "{'friends/friendsChat/DE/n':'DEL'}"}}},
      {"placing a card nobody asked for", {{"ada", "{'card/cardCollectedList/eve/ada':'9-9'}"}}},
      {"a card in one's own slot, to take as a gift", {{"eve", "{'card/cardCollectedList/eve/dan':'9-9'}"}}},
      {"cards in one's own slots written whole", {{"eve", "{'card/cardCollectedList/eve':{'dan':'9-9'}}"}}},
      {"placing an asked card twice",
       {{"ada", "{'card/cardRequestList/eve/3-12':'DEL'}"},
        {"ada", "{'card/cardCollectedList/eve/ada':'3-12'}"},
        {"eve", "{'card/cardCollectedList/eve':'DEL'}"},
        {"ada", "{'card/cardCollectedList/eve/ada':'3-12'}"}}},
      {"inviting as another", {{"ada", "{'eventInvitations/1970-1/eve/bob':''}"}}},
  };
  // Exactly one less than the number of steps: a lower count means that a step which sets the
  // scene was refused, and the full count that the cheat went through.
  for (const auto& [name, steps] : stories) EXPECT_EQ(Play(steps), steps.size() - 1) << name;
}

// Where a rule lets an addition through in place of a whole number, the change at that node is the addition itself. A
// record that holds one somewhere inside it is a record, which replaces the number, and so is a write below the node:
// it would stand on a board that every player reads, or bring down a counter that does not fall.
TEST(RulesTest, OnlyAnAdditionItselfPassesWhereANumberIsMeant) {
  // Spelled out in full, since UpdateOf turns '+1' into an addition only where it is the whole
  // value of a path, and here additions are put inside records too.
  const std::string add = "{'.sv':{'increment':1}}";
  const std::string raise = "{'.sv':{'raise':7}}";
  const std::string take = "{'.sv':{'take':1}}";
  // Puts a number in both counters first, so that there is something to lower, to take from, to
  // raise or to replace.
  const Step bobsCounters{"bob", "{'users/bob/gem':5, 'users/bob/highestCombo':5}"};
  struct Case {
    const char* name;
    std::string write;
    bool isAllowed;
  };
  // The allowed cases come first: the addition, take or raise stands at the counter itself, or in
  // a record just where the counter belongs. The refused ones move it one level down, under 'x',
  // or write below the counter. "A field below another field" shows that writing deeper is no
  // offence by itself where no number is meant.
  const Case cases[] = {
      {"an addition to a counter", "{'users/bob/gem':" + add + "}", true},
      {"a counter lowered by the difference", "{'users/bob/gem':'-1'}", true},
      {"a take from a counter", "{'users/bob/gem':" + take + "}", true},
      {"a raise of a counter", "{'users/bob/highestCombo':" + raise + "}", true},
      {"an addition to a counter in the whole record",
       "{'users/bob':{'clanId':'A','gem':" + add + ",'highestCombo':5}}", true},
      {"an addition to a monthly score", "{'monthlyUsersLeaderboard/1970-01/bob/userMonthlyScore':" + add + "}", true},
      {"an addition to a clan's monthly score in its whole row",
       "{'monthlyClansLeaderboard/1970-01/A':{'clansMonthlyScore':" + add + ",'timestamp':5}}", true},
      {"a field below another field of the record", "{'users/bob/settings/sound':0}", true},
      {"a record holding an addition in place of a counter", "{'users/bob/gem':{'x':" + add + "}}", false},
      {"a number below a counter", "{'users/bob/gem/x':9}", false},
      {"an addition below a counter", "{'users/bob/highestCombo/x':" + add + "}", false},
      {"a record holding a raise in place of a counter", "{'users/bob/highestCombo':{'x':" + raise + "}}", false},
      {"a record holding an addition for a monthly score",
       "{'monthlyUsersLeaderboard/1970-01/bob/userMonthlyScore':{'x':" + add + "}}", false},
      {"a record holding an addition and a text for a clan's monthly score",
       "{'monthlyClansLeaderboard/1970-01/A/clansMonthlyScore':{'x':" + add + ",'note':" + Text(500) + "}}", false},
  };
  for (const auto& [name, write, isAllowed] : cases) {
    // The counters are set in the first step, so 2 means that the write under test was allowed and
    // 1 that it alone was refused. A 0 would tell that the scene could not be set.
    EXPECT_EQ(Play({bobsCounters, {"bob", write}}), isAllowed ? 2U : 1U) << name;
  }
}

// A message names the node, what it would hold after the write, the limit, and what the limit is
// for. Where the operator sets the limit, the message names the setting as well, such as
// env/maxDescLength.
TEST(RulesTest, ARefusedWriteSaysWhichLimitItMet) {
  struct Case {
    std::string seed;
    Step step;
    const char* message;
  };
  // The counts include what the write adds: 500 stored requests and bob's make 501, and 100 banked
  // lives and ada's make 101. A record's size is the key and text of each field and 64 bytes more
  // for each. So bob's holds 1 + 140000 + 64 for 'a' and 6 + 1 + 64 for his clanId 'A', which is
  // 140136.
  const Case cases[] = {
      {"{'friends/friendsList/cy':" + Keys(500, "{'isRequest':true}") + "}",
       {"bob", "{'friends/friendsList/cy/bob/isRequest':true}"},
       R"(Refused: "/friends/friendsList/cy" would hold 501 entries, over the limit of 500 for a player's friends and requests)"},
      {"{}",
       {"bob", "{'users/bob/a':" + Text(140'000) + "}"},
       R"(Refused: "/users/bob" would hold 140136 bytes, over the limit of 131072 for a record that others read alone)"},
      {"{'lives/cy/items':" + Keys(100, "{'name':'Bob'}") + "}",
       {"ada", R"({'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true, 'lives/cy/cnt':'+1',
                  'lives/cy/items/j':{'name':'Ada'}})"},
       R"(Refused: "/lives/cy/items" would hold 101 entries, over the limit of 100 for the lives waiting in a bank)"},
      {"{'env':{'maxDescLength':120}}",
       {"ada", "{'clans/A/desc':" + Text(121) + "}"},
       R"(Refused: "/clans/A/desc" would hold 121 characters, over the limit of 120 for a clan's description (env/maxDescLength))"},
      {"{}",
       {"ada", "{'clans/A/icon':" + Text(257) + "}"},
       R"(Refused: "/clans/A/icon" would hold 257 bytes, over the limit of 256 for a clan's icon)"},
  };
  for (const auto& [seed, step, message] : cases) {
    World world;
    // Seeded as the operator, since these lists at their limit could not be written by one player
    // in one step.
    world.Seed(seed);
    ExpectRefused(world, step, message);
  }
  // The other side of the limits: they stop a write that makes a node too large, not one that
  // clears it or leaves it as it stood.
  World world;
  world.Seed("{'friends/friendsList/cy':" + Keys(500, "{'isRequest':true}") + "}");
  EXPECT_TRUE(world.Try({"cy", "{'friends/friendsList/cy':'DEL'}"})) << "the recipient clears them all at once";
  // The same world goes on, so the limit of 120 characters is in force from here. The description
  // of 200 was stored along with it, and ada may send it again unchanged beside a new icon.
  world.Seed("{'clans/A/desc':" + Text(200) + ", 'env':{'maxDescLength':120}}");
  EXPECT_TRUE(world.Try({"ada", "{'clans/A/desc':" + Text(200) + ", 'clans/A/icon':'i'}"}))
      << "a description that stood before the operator shortened the limit";
  // Now the icon is the one past its bound, 300 bytes where 256 are allowed. It passes since it
  // does not change, and the new description 'Hoot' is judged by itself.
  world.Seed("{'clans/A/icon':" + Text(300) + "}");
  EXPECT_TRUE(world.Try({"ada", "{'clans/A/desc':'Hoot', 'clans/A/icon':" + Text(300) + "}"}))
      << "an icon that stood before its bound";
  // A world of its own, with a field in ada's entry for eve that eve could not write herself. She
  // may still raise the count beside it, as the rule looks at what she changes.
  World stored;
  stored.Seed("{'friends/friendsList/ada/eve/note':'kept'}");
  EXPECT_TRUE(stored.Try({"eve", "{'friends/friendsList/ada/eve/newMessageCount':1}"}))
      << "a friend's entry stored with a field that the game no longer writes";
}

// A life goes into another's bank only with the answer to that player's request, one life for each answer: else a clan
// mate or a friend could fill the bank unasked, and a full bank keeps its owner from asking anyone for lives.
TEST(RulesTest, ALifeGoesIntoAnothersBankOnlyWithTheAnswerToTheirRequest) {
  // Two messages from eve in her chat with ada: one asks for a life and the other is a plain text.
  // Both stand in every case, so that answering the text can be tried with all else the same.
  const std::string eveAsks =
      R"({'friends/friendsChat/AE/l':{'sendId':'eve','receiveId':'ada','friendMessageType':'LifeRequest'},
      'friends/friendsChat/AE/t':{'sendId':'eve','receiveId':'ada','friendMessageType':'Message'}})";
  // Builds the one write that a life needs: the count raised by one, the banked items, and what
  // answers the request. lifeFor("eve", oneItem, answer) gives {'lives/eve/cnt':'+1',
  // 'lives/eve/items/j':{'name':'Ada'}, 'friends/friendsChat/AE/l':'DEL'}. Items and answer are
  // pasted in as they are, so a case can pass two of either to break the balance between them.
  const auto lifeFor = [](std::string_view uid, std::string_view items, std::string_view answer) {
    return fmt::format("{{'lives/{}/cnt':'+1', {}, {}}}", uid, items, answer);
  };
  const std::string oneItem = "'lives/eve/items/j':{'name':'Ada'}";
  const std::string answer = "'friends/friendsChat/AE/l':'DEL'";
  // A help that leaves the request standing: its count goes up, and ada is noted as a helper so
  // that she cannot help it twice.
  const std::string help = "'messages/A/help/lives':'+1', 'messages/A/help/helpers/ada':true";
  // The honest answer, kept by name because it also sets the scene for answering the same request
  // a second time.
  const Step answers{"ada", lifeFor("eve", oneItem, answer)};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // Whether the last step is allowed; those before it are.
    bool isAllowed;
  };
  // Three things have to agree: the count in the bank, the number of new items and the number of
  // requests answered, which must be requests of the bank's owner. In "one life for two helps" ada
  // counts up 'help' and removes 'last' but adds one item; in "two lives for one help" it is the
  // other way round. In "a life for one who did not ask" the answered request is cy's while the
  // life goes to bob.
  const Case cases[] = {
      {"a friend's answer", {answers}, true},
      {"a friend's answer in the whole bank",
       {{"ada", "{'lives/eve':{'cnt':1,'items':{'j':{'name':'Ada'}}}, " + answer + "}"}},
       true},
      {"a clan mate's help", {{"ada", lifeFor("cy", "'lives/cy/items/j':{'name':'Ada'}", help)}}, true},
      {"a clan mate's last help",
       {{"ada", lifeFor("cy", "'lives/cy/items/j':{'name':'Ada'}", "'messages/A/last':'DEL'")}},
       true},
      {"a friend's life unasked", {{"ada", "{'lives/eve/cnt':'+1', " + oneItem + "}"}}, false},
      {"a friend's count raised unasked", {{"ada", "{'lives/eve/cnt':'+1'}"}}, false},
      {"a clan mate's life unasked", {{"bob", "{'lives/cy/cnt':'+1', 'lives/cy/items/j':{'name':'Bob'}}"}}, false},
      {"a life for a text", {{"ada", lifeFor("eve", oneItem, "'friends/friendsChat/AE/t':'DEL'")}}, false},
      {"a request answered twice",
       {answers, {"ada", lifeFor("eve", "'lives/eve/items/k':{'name':'Ada'}", answer)}},
       false},
      {"two lives for one answer",
       {{"ada", lifeFor("eve", oneItem + ", 'lives/eve/items/k':{'name':'Ada'}", answer)}},
       false},
      {"one life for two helps",
       {{"ada", lifeFor("cy", "'lives/cy/items/j':{'name':'Ada'}", help + ", 'messages/A/last':'DEL'")}},
       false},
      {"two lives for one help",
       {{"ada", lifeFor("cy", "'lives/cy/items/j':{'name':'Ada'}, 'lives/cy/items/k':{'name':'Ada'}", help)}},
       false},
      {"a life for one who did not ask",
       {{"ada", lifeFor("bob", "'lives/bob/items/j':{'name':'Ada'}", "'messages/A/last':'DEL'")}},
       false},
      // The game shows these as no request for lives, with no help button.
      {"a last help of a message whose text is a record",
       {{"cy", "{'messages/A/odd':{'userId':'cy','content':{'text':'hi'}}}"},
        {"ada", lifeFor("cy", "'lives/cy/items/j':{'name':'Ada'}", "'messages/A/odd':'DEL'")}},
       false},
      {"a help of a message whose text is a number",
       {{"cy", "{'messages/A/odd':{'userId':'cy','content':0}}"},
        {"ada", lifeFor("cy", "'lives/cy/items/j':{'name':'Ada'}",
                        "'messages/A/odd/lives':'+1', 'messages/A/odd/helpers/ada':true")}},
       false},
  };
  for (const auto& [name, steps, isAllowed] : cases) {
    World world;
    world.Seed(eveAsks);
    // ASSERT ends the whole test, unlike EXPECT: the outcome of the last step would mean nothing
    // if the scene before it had not been set.
    for (size_t step = 0; step + 1 < steps.size(); ++step) ASSERT_TRUE(world.Try(steps[step])) << name;
    EXPECT_EQ(world.Try(steps.back()), isAllowed) << name;
  }
}

// A card that ada gave waits in eve's slot, and two of eve's devices read it. Each takes it by emptying the slot and
// noting the take in one write; only the first gets it, whichever order the takes and ada's next gift come in.
TEST(RulesTest, AWaitingCardIsTakenOnceHoweverManyOfThePlayersDevicesTakeIt) {
  // Three values have to match what is stored: the slot holds the card that the note names, and
  // the name of the take tells one device's attempt from another's. The doubled braces are how fmt
  // writes a single one.
  const auto takes = [](std::string_view card, std::string_view take) {
    return Step{"eve", fmt::format("{{'card/cardCollectedList/eve/ada':'DEL', "
                                   "'card/cardTakenList/eve/ada':{{'card':'{}','take':'{}'}}}}",
                                   card, take)};
  };
  // The game's take, which keeps a record of its own beside the giver's note.
  const auto takesKeeping = [](std::string_view card, std::string_view take) {
    // The third path is keyed by the name of the take and holds the card, so the placeholders are
    // numbered to use both values twice. takesKeeping("3-12", "p") adds
    // 'card/cardTakes/eve/ada/p':'3-12' to the same write.
    return Step{"eve", fmt::format("{{'card/cardCollectedList/eve/ada':'DEL', "
                                   "'card/cardTakenList/eve/ada':{{'card':'{0}','take':'{1}'}}, "
                                   "'card/cardTakes/eve/ada/{1}':'{0}'}}",
                                   card, take)};
  };
  // Two devices of one player act under the same uid and take the same card; only the name of the
  // take differs, 'p' here and 't' for the tablet.
  const Step phone = takes("3-12", "p");
  const Step tablet = takes("3-12", "t");
  const Step phoneKeeping = takesKeeping("3-12", "p");
  // A second request, for the card 4-5, which gives ada the right to fill the slot again once the
  // first card has been taken.
  const Step eveAsksAgain{"eve",
                          "{'friends/friendsChat/AE/c':{'sendId':'eve','receiveId':'ada','friendMessageType':"
                          "'CardRequest','content':'4-5'}, 'card/cardRequestList/eve/4-5/AE':'c'}"};
  // Giving answers the request: the message and the entry in eve's list of requests are removed in
  // the write that puts the card in her slot.
  const Step adaGivesAgain{"ada",
                           "{'friends/friendsChat/AE/c':'DEL', 'card/cardRequestList/eve/4-5':'DEL', "
                           "'card/cardCollectedList/eve/ada':'4-5'}"};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // Whether the last step is allowed; those before it are.
    bool isAllowed;
    // Beside the waiting card.
    std::string seed = "{}";
  };
  // A take passes while the slot holds its card, or when the note already bears the same card and
  // the same take, as when a device sends it again. So 'p' twice is fine, and 't' after 'p' is
  // not, even once the next card 4-5 waits. Records are limited to 100 for each giver: beside 99
  // one more fits, beside 100 it does not, and a take that keeps no record still passes there.
  const Case cases[] = {
      {"one device's take", {phone}, true},
      {"the same take sent again after its answer was lost", {phone, phone}, true},
      {"the next card, taken after the first", {phone, eveAsksAgain, adaGivesAgain, takes("4-5", "q")}, true},
      {"the second device's take", {phone, tablet}, false},
      {"the second device's take of the first card once the next waits",
       {phone, eveAsksAgain, adaGivesAgain, tablet},
       false},
      {"a take that leaves the card in the slot",
       {{"eve", "{'card/cardTakenList/eve/ada':{'card':'3-12','take':'p'}}"}},
       false},
      {"a take of another card", {takes("4-5", "p")}, false},
      {"a take noted for another player",
       {{"ada", "{'card/cardTakenList/eve/ada':{'card':'3-12','take':'p'}}"}},
       false},
      {"the note of takes written whole",
       {{"eve", "{'card/cardTakenList/eve':{'ada':{'card':'3-12','take':'p'}}}"}},
       false},
      {"a take with its record", {phoneKeeping}, true},
      {"a take with its record sent again after its answer was lost", {phoneKeeping, phoneKeeping}, true},
      {"the next card's take with its record, the first's kept",
       {phoneKeeping, eveAsksAgain, adaGivesAgain, takesKeeping("4-5", "q")},
       true},
      {"the second device's take with its record", {phoneKeeping, takesKeeping("3-12", "t")}, false},
      {"the owner's read of a record", {phoneKeeping, {"eve", "card/cardTakes/eve/ada/p"}}, true},
      {"another player's read of a record", {phoneKeeping, {"ada", "card/cardTakes/eve/ada/p"}}, false},
      {"the record removed once its card is handed over",
       {phoneKeeping, {"eve", "{'card/cardTakes/eve/ada/p':'DEL'}"}},
       true},
      {"a record without a take", {{"eve", "{'card/cardTakes/eve/ada/p':'3-12'}"}}, false},
      {"a record of a take noted before", {phone, {"eve", "{'card/cardTakes/eve/ada/p':'3-12'}"}}, false},
      {"a record of another card than the take's",
       {{"eve",
         "{'card/cardCollectedList/eve/ada':'DEL', 'card/cardTakenList/eve/ada':{'card':'3-12','take':'p'}, "
         "'card/cardTakes/eve/ada/p':'4-5'}"}},
       false},
      {"a record under another take's key",
       {{"eve",
         "{'card/cardCollectedList/eve/ada':'DEL', 'card/cardTakenList/eve/ada':{'card':'3-12','take':'p'}, "
         "'card/cardTakes/eve/ada/q':'3-12'}"}},
       false},
      // Records that its devices never removed, as the game removes each once its card is handed over.
      {"a take with its record beside 99 kept",
       {phoneKeeping},
       true,
       "{'card/cardTakes/eve/ada':" + Keys(99, "'3-12'") + "}"},
      {"a take with its record beside 100 kept",
       {phoneKeeping},
       false,
       "{'card/cardTakes/eve/ada':" + Keys(100, "'3-12'") + "}"},
      {"a take without its record beside 100 kept",
       {phone},
       true,
       "{'card/cardTakes/eve/ada':" + Keys(100, "'3-12'") + "}"},
  };
  for (const auto& [name, steps, isAllowed, seed] : cases) {
    World world;
    // The waiting card is put in place by the operator, so the cases do not depend on the steps by
    // which a card is asked for and given. The case's own seed comes after it, and is an empty
    // update where there is none.
    world.Seed("{'card/cardCollectedList/eve/ada':'3-12'}");
    world.Seed(seed);
    for (size_t step = 0; step + 1 < steps.size(); ++step) ASSERT_TRUE(world.Try(steps[step])) << name;
    EXPECT_EQ(world.Try(steps.back()), isAllowed) << name;
  }
}

// The game shows a clan as open only where its type is missing or reads as true, and sends anyone else's wish to join
// to the admin as a request: an admin's type of another shape lets nobody in directly that the screens keep out.
TEST(RulesTest, AClanIsOpenOnlyWhereTheGameShowsItOpen) {
  // Texts count as true whatever their case and the spaces around them, so 'TRUE' and ' true' are
  // open, while 'no' and the empty text are closed. Among numbers 0 alone is closed here, and -0.5
  // is open. A record is closed. The last entry removes the type that the world gives B, and a
  // clan without one is open.
  const std::pair<std::string, bool> types[] = {
      {"false", false}, {"'False'", false}, {"' FALSE '", false}, {"0", false}, {"'no'", false},
      {"''", false},    {"{'a':1}", false}, {"true", true},       {"1", true},  {"-0.5", true},
      {"'TRUE'", true}, {"' true'", true},  {"'DEL'", true},
  };
  for (const auto& [type, isOpen] : types) {
    World world;
    world.Seed("{'clans/B/clanType':" + type + "}");
    // eve has only asked and has not been accepted, so nothing but the clan's type can let her in.
    EXPECT_EQ(world.Try(kEveJoinsB), isOpen) << type;
  }
}

// The game counts up a help request below env/helpsPerRequest - 1 and removes it with the last help, and two members
// who help at once both count up; so a request reaches helpsPerRequest and is counted up no further, however many
// players join the clan to help and leave again. The help that removes it is taken at any count and gives one life
// more, and then the request is gone. cy's request "help" holds 1 of 3.
TEST(RulesTest, AHelpRequestTakesNoHelpPastHelpsPerRequest) {
  // Room for one more is left in clan A, so each of the players p0, p1 and p2 has to leave before
  // the next can join.
  const auto joins = [](const std::string& uid) {
    return Step{uid,
                fmt::format("{{'users/{0}/clanId':'A', 'members/A/{0}':{{'createdAt':9}}, 'clans/A/nom':'+1'}}", uid)};
  };
  const auto leaves = [](const std::string& uid) {
    return Step{uid, fmt::format("{{'users/{0}/clanId':'DEL', 'members/A/{0}':'DEL', 'clans/A/nom':'-1'}}", uid)};
  };
  // One full help: the request's count and its helpers, the helper's own tally, and the life in
  // cy's bank under the helper's uid. The name 'P' is only a filler, as the service puts in the
  // giver's own.
  const auto helps = [](const std::string& uid, const std::string& request) {
    return Step{uid,
                fmt::format("{{'messages/A/{1}/lives':'+1', 'messages/A/{1}/helpers/{0}':true, "
                            "'members/A/{0}/helps':'+1', 'lives/cy/cnt':'+1', 'lives/cy/items/{0}':{{'name':'P'}}}}",
                            uid, request)};
  };
  // The last help removes the request in place of counting it up. The life's key joins the uid and
  // the request, so that a player who has helped before, such as ada, gets a new item and does not
  // overwrite the one under her uid.
  const auto removesWithLife = [](const std::string& uid, const std::string& request) {
    return Step{
        uid, fmt::format("{{'messages/A/{1}':'DEL', 'lives/cy/cnt':'+1', 'lives/cy/items/{0}{1}':{{'name':'P'}}}}", uid,
                         request)};
  };
  World world;
  // One request that has had its 3 helps, and one that stands past them at 5. bob is noted as a
  // helper of both.
  world.Seed(
      "{'messages/A/full':{'userId':'cy','lives':3,'helpers':{'bob':true}}, "
      "'messages/A/over':{'userId':'cy','lives':5,'helpers':{'bob':true}}}");
  // Counts 'help' from 1 to 2, and p0's help below brings it to 3.
  EXPECT_TRUE(world.Try(helps("ada", "help")));
  EXPECT_TRUE(world.Try(joins("p0")));
  EXPECT_TRUE(world.Try(helps("p0", "help"))) << "the second of two members who help at once";
  EXPECT_TRUE(world.Try(leaves("p0")));
  EXPECT_TRUE(world.Try(joins("p1")));
  // The request stands at 3, the value of helpsPerRequest, so counting it further is refused
  // though p1 is a member who has not helped yet. Read then shows that the refused write left it
  // at 3.
  EXPECT_FALSE(world.Try(helps("p1", "help"))) << "a help past helpsPerRequest";
  EXPECT_EQ(world.Read("messages/A/help/lives"), Value(3));
  EXPECT_TRUE(world.Try(removesWithLife("p1", "help"))) << "a last help after all the helps";
  EXPECT_TRUE(world.Try(leaves("p1")));
  EXPECT_TRUE(world.Read("messages/A/help").IsNull());
  // One life was in the bank at first; ada, p0 and p1 gave one each, the last of them by removing
  // the request. The refused help added nothing.
  EXPECT_EQ(world.Read("lives/cy/cnt"), Value(4));
  EXPECT_TRUE(world.Try(joins("p2")));
  EXPECT_FALSE(world.Try(removesWithLife("p2", "help"))) << "a life for a request that is gone";
  EXPECT_FALSE(world.Try(helps("p2", "help"))) << "a help for a request that is gone";

  // bob already stands among the helpers, so ending the request with a life would let him give two
  // for one request.
  EXPECT_FALSE(world.Try(removesWithLife("bob", "over"))) << "a helper, with a second life";
  EXPECT_TRUE(world.Try(removesWithLife("ada", "over"))) << "the last help of a request past helpsPerRequest";
  // Without a life, unlike the other removals: all 3 helps have been given, so none is owed to cy
  // any more.
  EXPECT_TRUE(world.Try({"ada", "{'messages/A/full':'DEL'}"})) << "the admin clears a request that has had its helps";
  // The 4 from before and ada's life for 'over'. Clearing 'full' gave none.
  EXPECT_EQ(world.Read("lives/cy/cnt"), Value(5));
}

// A record's size is judged as the whole write leaves it, once for each record however many changes lie in it: one
// change or many, to one record or to several.
TEST(RulesTest, ARecordsSizeCountsAllThatTheWriteLeavesInIt) {
  // So many changes of the record, each giving a field of 70 bytes: 134 to 138 bytes each, with its key.
  const auto fields = [](std::string_view record, int count) {
    // Each entry starts with a comma and the first comma is cut off at the end, so the result can
    // be joined with others inside one pair of braces. The count has to be at least 1: with none
    // there would be no comma to cut, and substr would throw.
    std::string json;
    for (int i = 0; i < count; ++i) json += fmt::format(",'{}/k{}':{}", record, i, Text(70));
    return json.substr(1);
  };
  const std::string own = "userRecommend/bob";
  const std::string game = "droviq/users/bob";
  // The path and the size are filled in for each case. It is a value and not a literal, so
  // fmt::runtime is needed to use it as a format.
  const std::string over = R"(Refused: "/{}" would hold {} bytes, over the limit of 131072 for a player's own node)";
  struct Case {
    const char* name;
    std::string write;
    // Empty where the write is allowed.
    std::string refusal;
  };
  // A field weighs its key, its text and 64 bytes. The key 'a' with 131,007 bytes makes 131,072,
  // just the limit, and one byte more is refused. A thousand fields of 70 bytes weigh 136 each for
  // k0 to k9, 137 for k10 to k99 and 138 for the 900 after them, 137,890 in all. The first 900
  // alone weigh 124,090 and fit.
  const Case cases[] = {
      {"a field that fills the record", "{'" + own + "/a':" + Text(131'007) + "}", ""},
      {"a byte more", "{'" + own + "/a':" + Text(131'008) + "}", fmt::format(fmt::runtime(over), own, 131'073)},
      {"many changes that fit", "{" + fields(own, 900) + "}", ""},
      {"many small changes summing over", "{" + fields(own, 1'000) + "}",
       fmt::format(fmt::runtime(over), own, 137'890)},
      {"two records that each fit", "{" + fields(game, 900) + "," + fields(own, 900) + "}", ""},
      {"the second of two records over", "{" + fields(own, 900) + "," + fields(game, 1'000) + "}",
       fmt::format(fmt::runtime(over), game, 137'890)},
  };
  for (const auto& [name, write, refusal] : cases) {
    // ExpectRefused does not know the name of the case, so it is added to any failure from here.
    SCOPED_TRACE(name);
    World world;
    if (refusal.empty()) {
      EXPECT_TRUE(world.Try({"bob", write}));
    } else {
      ExpectRefused(world, {"bob", write}, refusal);
    }
  }
  // The size counts what was stored before the write too.
  World world;
  // The 900 stored fields weigh 124,090 bytes, and 'z' adds 1 + 8,000 + 64, which makes 132,155.
  // The changes to the other record come first in the write, so the record that is over its limit
  // is found though it is not the one that the write begins with.
  world.Seed("{'" + own + "':" + Keys(900, Text(70)) + "}");
  ExpectRefused(world, {"bob", "{" + fields(game, 10) + ",'" + own + "/z':" + Text(8'000) + "}"},
                fmt::format(fmt::runtime(over), own, 132'155));
}

// Whether a node holds enough to take from is a fact of what it holds, so it is told only to whoever may write there: a
// stranger learns nothing of another's bank, or of a private record, by the answer to a take.
TEST(RulesTest, ATakeIsRefusedForItsRightsBeforeForWhatTheNodeHolds) {
  struct Case {
    const char* uid;
    const char* path;
    int take;
    std::optional<ErrorCode> outcome;
  };
  // cy's bank counts 1 life. eve gets the same refusal whether she takes 1, which is there, or 2,
  // which is not, so she cannot tell the two apart. Only cy, who may write there, is told that 2
  // are not enough. A take of 0 would fit any number, and is refused on a private record all the
  // same.
  const Case cases[] = {
      {"eve", "lives/cy/cnt", 1, ErrorCode::PermissionDenied},
      {"eve", "lives/cy/cnt", 2, ErrorCode::PermissionDenied},
      {"bob", "lives/cy/cnt", 5, ErrorCode::PermissionDenied},
      {"bob", "private/chats/AE/ada", 0, ErrorCode::PermissionDenied},
      {"bob", "private/chats/AE/bob", 0, ErrorCode::PermissionDenied},
      {"cy", "lives/cy/cnt", 2, ErrorCode::NotEnough},
      {"cy", "lives/cy/cnt", 1, std::nullopt},
  };
  for (const auto& [uid, path, take, outcome] : cases) {
    World world;
    std::optional<ErrorCode> found;
    // Written directly, as Try would report NotEnough as a failure of the test.
    try {
      world.Write(Caller{uid}, fmt::format("{{'{}':{{'.sv':{{'take':{}}}}}}}", path, take));
    } catch (const Error& error) {
      found = error.Code();
    }
    EXPECT_EQ(found, outcome) << uid << " takes " << take << " from " << path;
    // A refused take must leave the bank's one life where it is, including in the cases that aim
    // at another node.
    if (outcome) EXPECT_EQ(world.Read("lives/cy/cnt"), Value(1)) << "nothing is taken";
  }
}

// The game's keyboard counts UTF-16 units up to the operator's length; a chat text is held to what it lets through.
TEST(RulesTest, AChatTextIsNoLongerThanTheGamesKeyboardAllows) {
  // Repeats a piece of JSON text, so "\\n" goes in as an escape and counts as one character once
  // it is read.
  const auto repeat = [](std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return "'" + text + "'";
  };
  // The three marks differ in how many bytes and units they take. 200 times 'é' is 400 bytes in
  // UTF-8 and still passes, so bytes are not what is counted. An emoji takes two units in UTF-16:
  // 100 of them make 200 and pass, 101 make 202 and do not.
  const struct {
    std::string content;
    bool allowed;
  } cases[] = {
      {repeat("x", 200), true},  {repeat("x", 201), false}, {repeat("\\n", 201), false}, {repeat("é", 200), true},
      {repeat("€", 201), false}, {repeat("😀", 100), true}, {repeat("😀", 101), false},  {"'JOIN_CLAN_REQUEST'", true},
  };
  for (const auto& [content, allowed] : cases) {
    // Each text is tried in a clan's chat and in a chat between friends, as both are held to the
    // same length.
    for (const Step& step :
         {Step{"cy", "{'messages/A/t':{'userId':'cy','content':" + content + "}}"},
          Step{"ada", "{'friends/friendsChat/AE/t':{'sendId':'ada','receiveId':'eve','content':" + content + "}}"}}) {
      World world;
      // The world has no length for chat texts, so it is set here.
      world.Seed("{'env':{'maxMsgLength':200}}");
      EXPECT_EQ(world.Try(step), allowed) << step.action.substr(0, 60);
    }
  }
  World world;
  world.Seed("{'env':{'maxMsgLength':200}}");
  ExpectRefused(
      world, {"cy", "{'messages/A/t':{'userId':'cy','content':" + repeat("x", 201) + "}}"},
      R"(Refused: "/messages/A/t" would hold 201 characters, over the limit of 200 for a chat text (env/maxMsgLength))");
  // The same 201 characters that were refused just above now pass in the same world: the limit is
  // read anew for each write and not remembered from the last.
  world.Seed("{'env':{'maxMsgLength':300}}");
  EXPECT_TRUE(world.Try({"cy", "{'messages/A/t':{'userId':'cy','content':" + repeat("x", 201) + "}}"}))
      << "the operator's length counts from the next write";
}

// The clan's own name is held to env/maxNameLength, and a player's rows show others that name: they bear no longer one,
// save the name of the writer's own clan, which may have stood before the operator shortened the limit.
// A row or a record that names a clan the player is not in would show him, before every reader, as its member.
TEST(RulesTest, APlayersRowsBearOnlyTheNameOfHisOwnClan) {
  // Twenty characters, four past the limit of 16 that is seeded with it: a clan's name from before
  // the limit. It stands on the clan, on the row of its member bob, and on the row of eve, who is
  // in no clan, so that both a right and a leftover use of it can be tried.
  const std::string old = Text(20);
  const std::string seed = "{'env':{'maxNameLength':16}, 'clans/A/name':" + old +
                           ", 'usersLeaderboard/bob/clanName':" + old +
                           ", 'usersLeaderboard/eve':{'level':1,'clanName':" + old + "}}";
  // Length and membership are tried apart. 17 characters are too many, while 16 would fit but name
  // no clan of hers. The long old name passes for cy, bob and a joining eve, because it is the
  // name of the clan they are in as the write leaves it. An empty name passes for a player without
  // a clan.
  const struct {
    Step step;
    bool allowed;
  } cases[] = {
      {{"eve", "{'usersLeaderboard/eve/clanName':" + Text(17) + "}"}, false},
      {{"eve", "{'localUsersLeaderboard/r/eve':{'level':1,'clanName':" + Text(17) + "}}"}, false},
      {{"eve", "{'countryUsersLeaderboard/c/eve/clanName':" + Text(17) + "}"}, false},
      // A name that a clan may have, but of no clan that she is in.
      {{"eve", "{'countryUsersLeaderboard/c/eve/clanName':" + Text(16) + "}"}, false},
      {{"eve", "{'localUsersLeaderboard/r/eve':{'level':1,'clanName':" + old + "}}"}, false},
      {{"dan", "{'usersLeaderboard/dan/clanName':" + old + "}"}, false},
      {{"dan", "{'usersLeaderboard/dan/clanName':'Bee'}"}, true},
      {{"eve", "{'usersLeaderboard/eve/clanName':''}"}, true},
      // The game copies the name of a clan founded before the bound onto its members' rows.
      {{"cy", "{'localUsersLeaderboard/r/cy':{'level':1,'clanName':" + old + "}}"}, true},
      {{"bob", "{'usersLeaderboard/bob/bestScore':5, 'usersLeaderboard/bob/clanName':" + old + "}"}, true},
      {{"eve",
        "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':9}, 'clans/A/nom':'+1', "
        "'usersLeaderboard/eve/clanName':" +
            old + ", 'localUsersLeaderboard/r/eve':{'level':1,'clanName':" + old + "}}"},
       true},
      // The record's, which a friend's list shows while it names no clan.
      {{"eve", "{'users/eve/clanName':" + Text(17) + "}"}, false},
      {{"eve", "{'users/eve/clanName':" + old + "}"}, false},
      {{"eve", "{'users/eve/clanName':'Bee'}"}, false},
      {{"cy", "{'users/cy':{'name':'Cy','clanId':'A','clanName':" + old + "}}"}, true},
      // What stood before stays while the write leaves it.
      {{"eve", "{'usersLeaderboard/eve':{'level':2,'clanName':" + old + "}}"}, true},
      {{"eve", "{'usersLeaderboard/eve/level':2}"}, true},
      {{"bob", "{'usersLeaderboard/bob/clanName':'DEL'}"}, true},
  };
  for (const auto& [step, allowed] : cases) {
    World world;
    world.Seed(seed);
    EXPECT_EQ(world.Try(step), allowed) << step.action;
  }
  // This world has no env/maxNameLength. Eight characters are refused all the same, as the name
  // has to be that of the player's own clan with or without a limit on its length.
  World world;
  EXPECT_FALSE(world.Try({"eve", "{'usersLeaderboard/eve/clanName':" + Text(8) + "}"})) << "nor without the limit";
  ASSERT_TRUE(world.Try(kKickBob));
  // 'Ace' was bob's clan until the line above. The rule goes by his clan now, so a kicked player
  // cannot go on showing himself as its member.
  EXPECT_FALSE(world.Try({"bob", "{'localUsersLeaderboard/r/bob':{'level':1,'clanName':'Ace'}}"}))
      << "the clan that has taken him out";
}

// Only the admin chooses the clan's icon, and its region at founding: its rows show those, whichever member writes
// them.
TEST(RulesTest, AClansRowsShowOnlyItsOwnIconAndRegion) {
  // The record, the world row and the local row are seeded apart: the first two agree on 'i1', and
  // the local one bears an 'old' icon, as a row may that was not updated with the rest.
  const std::string seed =
      "{'clans/A':{'name':'Ace','adminId':'ada','nom':3,'icon':'i1','region':'de_by'}, "
      "'clansLeaderboard/A':{'name':'Ace','score':7,'icon':'i1','region':'de_by'}, "
      "'localClansLeaderboard/de_by/A':{'name':'Ace','icon':'old'}}";
  // What a row may bear is what the clan's record holds once the write is done. So ada may change
  // the record and the rows in one write, while bob's 'i2' differs from the record and is refused.
  // Leaving the icon out of a rewritten row counts as removing it. cy's write repeats the 'old'
  // icon that already stands there, which passes as no change.
  const struct {
    Step step;
    bool allowed;
  } cases[] = {
      {{"bob", "{'clansLeaderboard/A/icon':'i2'}"}, false},
      {{"bob", "{'localClansLeaderboard/de_by/A':{'name':'Ace','icon':'i2'}}"}, false},
      {{"bob", "{'clansLeaderboard/A/region':'us_ny'}"}, false},
      {{"bob", "{'clansLeaderboard/A/icon':''}"}, false},
      // Out of the country's list, and the emblem off the row.
      {{"bob", "{'clansLeaderboard/A/region':'DEL'}"}, false},
      {{"bob", "{'clansLeaderboard/A':{'name':'Ace','score':7,'region':'de_by'}}"}, false},
      // The admin's edit, a member's copy of the world row into a new country row, and of the record as he joins.
      {{"ada", "{'clans/A/icon':'i2', 'clansLeaderboard/A/icon':'i2', 'localClansLeaderboard/de_by/A/icon':'i2'}"},
       true},
      {{"bob", "{'countryClansLeaderboard/de/A':{'name':'Ace','icon':'i1','nom':3,'score':7}}"}, true},
      {{"eve",
        "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':9}, 'clans/A/nom':'+1', "
        "'countryClansLeaderboard/de/A/icon':'i1', 'countryClansLeaderboard/de/A/nom':4}"},
       true},
      // An icon that stood before stays while the write leaves it.
      {{"cy", "{'localClansLeaderboard/de_by/A':{'name':'Ace','icon':'old','score':3}}"}, true},
  };
  for (const auto& [step, allowed] : cases) {
    World world;
    world.Seed(seed);
    EXPECT_EQ(world.Try(step), allowed) << step.action;
  }
}

// A clan added to a name that many other clans bear looks up only itself, however long the list: the honest founder
// reads the entry and writes it back whole, with his clan at its end.
TEST(RulesTest, AClanAddedToTheNameIndexLooksUpOnlyItself) {
  // Gives the number of reads that the founder's write takes when so many other clans bear the
  // name. Everything before the write only builds the scene and is left out of the count.
  const auto readsOfAddingTo = [](int others) {
    World world;
    std::string list;
    for (int i = 0; i < others; ++i) {
      const std::string id = "K" + std::to_string(i);
      world.Seed("{'clans/" + id + "':{'name':'Many','adminId':'p" + id + "'}, 'members/" + id + "/p" + id +
                 "':{'createdAt':1}}");
      // The trailing comma is kept on purpose: the founder's list below goes on from it with 'C',
      // and the seeded list cuts it off.
      list += "'" + id + "',";
    }
    const std::string entry = "clanNames/" + ClanNameKey("Many");
    world.Seed("{'" + entry + "':{'name':'Many','id':[" + list.substr(0, list.size() - 1) + "]}, " +
               "'users/eve/clanId':'C', 'clans/C':{'name':'Many','adminId':'eve'}, 'members/C/eve':{'createdAt':1}}");
    // As a server does after a restart: the rules read what they judge from the store.
    {
      // Ends at the closing brace, before the write that is measured opens a round of its own.
      const Tree::Round forgetting(world.tree);
    }
    const size_t before = world.store->reads;
    EXPECT_TRUE(world.Try({"eve", "{'" + entry + "':{'name':'Many','id':[" + list + "'C']}}"})) << others;
    return world.store->reads - before;
  };
  // 64 clans in place of 1 may cost fewer than 16 reads more. Looking up each clan on the list
  // would take at least 63 more, so the comparison fails as soon as the rules go through the list.
  const size_t alone = readsOfAddingTo(1);
  EXPECT_LT(readsOfAddingTo(64), alone + 16);
}

// Players p0, p1 and so on.
void SeedPlayers(World& world, int count) {
  // The update names 'users' itself, so the new players take the place of all the records that
  // were there, those of ada, bob and the others included. The clans' lists, the friends' lists
  // and the rest of the world stay as they are.
  Value::Map players;
  for (int i = 0; i < count; ++i) players["p" + std::to_string(i)] = Value::Of({{"name", "P"}});
  world.Seed(fmt::format("{{'users':{}}}", Value(players).ToJson()));
}

// Each request waits in the list of a player who exists; one asker has only so many waiting, and each answer, or a list
// cleared at once, gives its place back.
TEST(RulesTest, APlayerHasOnlySoManyFriendRequestsWaiting) {
  World world;
  // p0 to p500, as the test asks up to player 500, and a request to a player who does not exist
  // would be refused for that instead.
  SeedPlayers(world, 501);
  const auto ask = [](int player) {
    return fmt::format("{{'friends/friendsList/p{}/bob':{{'isRequest':true}}}}", player);
  };
  // bob's request to ada in the world above waits too.
  for (int i = 0; i < 499; ++i) ASSERT_TRUE(world.Try({"bob", ask(i)})) << i;
  EXPECT_TRUE(world.Try({"bob", ask(1)})) << "asking again costs nothing";
  ExpectRefused(world, {"bob", ask(499)},
                R"(Refused: "/friends/friendsList" would hold 501 of this player's requests, over the limit of 500 )"
                R"(for a player's friend requests waiting for an answer)");
  // p3's answer frees a place and p499 takes it, back to 500. Then p4 clears a whole list and ada
  // confirms, which leaves 498; p500 and a new request to p3 fill it up again, and the one to p4
  // is refused.
  EXPECT_TRUE(world.Try({"p3", "{'friends/friendsList/p3/bob':'DEL'}"}));
  EXPECT_TRUE(world.Try({"bob", ask(499)})) << "a refused request gives its place back";
  EXPECT_FALSE(world.Try({"bob", ask(500)}));
  EXPECT_TRUE(world.Try({"p4", "{'friends/friendsList/p4':'DEL'}"}));
  EXPECT_TRUE(
      world.Try({"ada", "{'friends/friendsList/ada/bob':{'isRequest':false,'chatKey':'K','isStillFriend':true}}"}));
  EXPECT_TRUE(world.Try({"bob", ask(500)})) << "a list cleared at once gives its place back";
  EXPECT_TRUE(world.Try({"bob", ask(3)})) << "and so does a confirmed request";
  EXPECT_FALSE(world.Try({"bob", ask(4)}));
}

TEST(RulesTest, APlayerSendsOnlySoManyInvitationsInACycle) {
  World world;
  SeedPlayers(world, 201);
  // The cycle is the current one unless a test names another, as limits on invitations are counted
  // for each cycle apart.
  const auto invite = [](int player, const char* cycle = "1970-1") {
    return fmt::format("{{'eventInvitations/{}/p{}/ada':''}}", cycle, player);
  };
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(world.Try({"ada", invite(i)})) << i;
  // p0 to p199 have been invited, so p200 would be the 201st. Once p7 removes ada's invitation
  // p200 takes its place, and then p7 cannot be invited again.
  ExpectRefused(world, {"ada", invite(200)},
                R"(Refused: "/eventInvitations/1970-1" would hold 201 of this player's invitations, over the limit )"
                R"(of 200 for the invitations that a player has sent in one cycle)");
  EXPECT_TRUE(world.Try({"ada", invite(200, "1970-2")})) << "another cycle";
  EXPECT_TRUE(world.Try({"p7", "{'eventInvitations/1970-1/p7':'DEL'}"}));
  EXPECT_TRUE(world.Try({"ada", invite(200)})) << "a removed invitation gives its place back";
  EXPECT_FALSE(world.Try({"ada", invite(7)}));
}

// A count that each new entry is judged by must include the other new entries of the same write.
TEST(RulesTest, OneLargeWriteMeetsTheSameLimitsAsManySmallOnes) {
  struct Case {
    const char* name;
    const char* uid;
    std::function<std::string(int)> entry;
    int limit;
  };
  // Each player starts with none of the entries counted, so the limits are met exactly. Requests
  // are sent by cy and not by bob, whose request to ada already waits in the world and would make
  // it one fewer.
  const Case cases[] = {
      {"friend requests waiting", "cy",
       [](int i) { return fmt::format("'friends/friendsList/p{}/cy':{{'isRequest':true}}", i); }, 500},
      {"invitations in one cycle", "ada", [](int i) { return fmt::format("'eventInvitations/1970-1/p{}/ada':''", i); },
       200},
      {"places of one's rows", "bob", [](int i) { return fmt::format("'localUsersLeaderboard/t{}/bob/gem':1", i); },
       32},
  };
  for (const auto& [name, uid, entry, limit] : cases) {
    World world;
    SeedPlayers(world, 600);
    // Puts all the entries into one update: the rules see them together, and none of them is
    // stored when the others are judged.
    const auto write = [&](int count) {
      std::string json = "{";
      for (int i = 0; i < count; ++i) json += (i ? "," : "") + entry(i);
      return json + "}";
    };
    // The larger write goes first and has to leave nothing behind. If the refused one had used up
    // any place, the write of exactly the limit after it would fail in the same world.
    EXPECT_FALSE(world.Try({uid, write(limit + 1)})) << name;
    EXPECT_TRUE(world.Try({uid, write(limit)})) << name;
  }
}

// The service's counts of a player's entries in others' places follow what the operator removes, at any depth.
TEST(RulesTest, AnOperatorsRemovalGivesPlacesBack) {
  struct Case {
    const char* name;
    std::function<std::string(int)> entry;
    int limit;
    const char* removal;
  };
  // bob's limit for friend requests is 499 here, since his request to ada already takes one of the
  // 500. Each removal names the topmost node, far above the entries, so the counts must be found
  // from what lies below it and not from the entries' own paths.
  const Case cases[] = {
      {"friend requests", [](int i) { return fmt::format("'friends/friendsList/p{}/bob':{{'isRequest':true}}", i); },
       499, "friends"},
      {"invitations", [](int i) { return fmt::format("'eventInvitations/1970-1/p{}/bob':''", i); }, 200,
       "eventInvitations"},
      {"places", [](int i) { return fmt::format("'localUsersLeaderboard/t{}/bob/gem':1", i); }, 32,
       "localUsersLeaderboard"},
      {"join requests",
       [](int i) { return fmt::format("'messages/c{}/j':{{'userId':'bob','content':'JOIN_CLAN_REQUEST'}}", i); }, 50,
       "messages"},
  };
  for (const auto& [name, entry, limit, removal] : cases) {
    World world;
    SeedPlayers(world, 600);
    // The requests to join need clans that exist, and one more than the limit, because the entry
    // at the limit itself is tried too. The other cases do not use them.
    for (int i = 0; i <= limit; ++i) world.Seed(fmt::format("{{'clans/c{}':{{'name':'C','adminId':'p{}'}}}}", i, i));
    for (int i = 0; i < limit; ++i) ASSERT_TRUE(world.Try({"bob", "{" + entry(i) + "}"})) << name << " " << i;
    // Refused before the removal and allowed after it, with nothing else changed between the two:
    // so it is the removal that gave the places back.
    EXPECT_FALSE(world.Try({"bob", "{" + entry(limit) + "}"})) << name;
    world.Seed(fmt::format("{{'{}':'DEL'}}", removal));
    EXPECT_TRUE(world.Try({"bob", "{" + entry(limit) + "}"})) << name << ": after the operator removed /" << removal;
  }
}

// Ten requests in one clan are allowed, but not ten in every clan there is; each request that goes, whoever removes
// it, gives its place back.
TEST(RulesTest, APlayerHasOnlySoManyJoinRequestsOpenInAllClans) {
  World world;
  // Each clan has an admin of its own, so that one of them can decline a request below.
  for (int i = 0; i < 60; ++i) world.Seed(fmt::format("{{'clans/c{}':{{'name':'C','adminId':'a{}'}}}}", i, i));
  const auto ask = [](int clan, int request = 0) {
    return fmt::format("{{'messages/c{}/j{}':{{'userId':'eve','content':'JOIN_CLAN_REQUEST'}}}}", clan, request);
  };
  // Her request to join B in the world above is open too.
  for (int request = 0; request < 10; ++request) ASSERT_TRUE(world.Try({"eve", ask(0, request)}));
  // The request in B, ten in c0 and one each in c1 to c39 make 1 + 10 + 39 = 50, which is the
  // limit. The one to c40 would be the 51st.
  for (int clan = 1; clan < 40; ++clan) ASSERT_TRUE(world.Try({"eve", ask(clan)})) << clan;
  ExpectRefused(world, {"eve", ask(40)},
                R"(Refused: "/messages" would hold 51 of this player's requests, over the limit of 50 for a )"
                R"(player's open requests to join clans)");
  // Down to 49, and c40 fills the place. eve then takes back one of her ten in c0 and asks c41, so
  // that c42 is refused at 50 again.
  EXPECT_TRUE(world.Try({"a3", "{'messages/c3/j0':'DEL'}"})) << "the admin declines one";
  EXPECT_TRUE(world.Try({"eve", ask(40)}));
  EXPECT_TRUE(world.Try({"eve", "{'messages/c0/j0':'DEL'}"})) << "the asker takes one back";
  EXPECT_TRUE(world.Try({"eve", ask(41)}));
  EXPECT_FALSE(world.Try({"eve", ask(42)}));
}

// Each new place costs one of the player's places on that kind of board, and each removed row gives one back.
TEST(RulesTest, APlayersRowsStandInOnlySoManyPlaces) {
  World world;
  // Gives the update for bob's row in one town; passing 'DEL' as the value removes the row.
  const auto rowIn = [](int place, const char* value = "{'bestScore':1}") {
    return fmt::format("{{'localUsersLeaderboard/town{}/bob':{}}}", place, value);
  };
  // town0 to town31 are the 32 places allowed. Writing town0 again is a change to a row that is
  // there, and the country's board is counted apart, so neither brings the count to 33.
  for (int place = 0; place < 32; ++place) ASSERT_TRUE(world.Try({"bob", rowIn(place)})) << place;
  EXPECT_TRUE(world.Try({"bob", rowIn(0, "{'bestScore':2}")})) << "a row that is there costs nothing";
  EXPECT_TRUE(world.Try({"bob", "{'countryUsersLeaderboard/XX/bob/bestScore':1}"})) << "another kind of board";
  ExpectRefused(world, {"bob", rowIn(32)},
                R"(Refused: "/localUsersLeaderboard" would hold 33 places, over the limit of 32 for the places of one )"
                R"(player's or clan's rows on one kind of board)");
  // Removing town5 leaves 31 places, town32 takes the free one, and town33 is refused.
  EXPECT_TRUE(world.Try({"bob", rowIn(5, "'DEL'")}));
  EXPECT_TRUE(world.Try({"bob", rowIn(32)}));
  EXPECT_FALSE(world.Try({"bob", rowIn(33)}));
}

// What the service decides, whatever the writer sent.
TEST(RulesTest, TheServiceDecidesWhatNoPlayerMayChoose) {
  // The steps must be allowed, and what they leave at the path is compared with `expected`, given
  // as JSON. These values are put right in silence, not refused, so an older game that still sends
  // them goes on working.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* path;
    const char* expected;
  };
  // A stranger who joins an open clan for one write, and leaves in the next.
  const std::vector<Step> passingThrough = {
      {"eve",
       "{'users/eve/clanId':'A', 'members/A/eve':{'createdAt':9}, 'clans/A/nom':'+1', 'clansLeaderboard/A/nom':999, "
       "'countryClansLeaderboard/c/A':{'name':'Ace','nom':999,'score':7}}"},
      {"eve", "{'users/eve/clanId':'DEL', 'members/A/eve':'DEL', 'clans/A/nom':'-1', 'clansLeaderboard/A/nom':'-1'}"}};
  // Clan A has 3 members, so its rows say 3 whatever is sent. eve's joining makes it 4 and her
  // leaving 3 again, also on the country's row, which her second write does not name. Times become
  // 9, the service's clock, and names come from the writers' records: 'Cy' and 'Eve'. A shared
  // counter keeps the higher value, so the pool stays at 4 when 1 or 2 is written.
  const Case cases[] = {
      {"a clan row's member count", {{"bob", "{'clansLeaderboard/A/nom':999}"}}, "clansLeaderboard/A/nom", "3"},
      {"a member count on a clan's row, by one passing through", passingThrough, "clansLeaderboard/A/nom", "3"},
      {"a member count on a clan's country row, by one passing through", passingThrough,
       "countryClansLeaderboard/c/A/nom", "3"},
      {"a member count on a row written with its place",
       {{"bob", "{'localClansLeaderboard/r':{'A':{'name':'Ace','nom':50}}}"}},
       "localClansLeaderboard/r/A",
       "{'name':'Ace','nom':3}"},
      {"a member count through leaving and rejoining",
       {{"bob", "{'users/bob/clanId':'DEL', 'members/A/bob':'DEL'}"},
        {"bob", "{'users/bob/clanId':'A', 'members/A/bob':{'createdAt':9}, 'clans/A/nom':'+1'}"}},
       "clans/A/nom",
       "3"},
      {"a message's time and name",
       {{"cy", "{'messages/A/t':{'userId':'cy','content':'hi','createdAt':9000000000000000,'name':'Bob (admin)'}}"}},
       "messages/A/t",
       "{'content':'hi','createdAt':9,'name':'Cy','userId':'cy'}"},
      {"a message's time and name, written by its fields",
       {{"cy",
         "{'messages/A/t/userId':'cy', 'messages/A/t/content':'hi', 'messages/A/t/createdAt':9000000000000000, "
         "'messages/A/t/name':'Bob (admin)'}"}},
       "messages/A/t",
       "{'content':'hi','createdAt':9,'name':'Cy','userId':'cy'}"},
      {"a request for lives written by its fields",
       {{"cy", "{'messages/A/r/userId':'cy', 'messages/A/r/createdAt':1}"}},
       "messages/A/r",
       "{'content':'','createdAt':9,'name':'Cy','userId':'cy'}"},
      {"a banked life's giver and time",
       {{"ada", "{'friends/friendsChat/AE/l':{'sendId':'ada','receiveId':'eve','friendMessageType':'LifeRequest'}}"},
        {"eve",
         "{'lives/ada/cnt':'+1', 'lives/ada/items/j':{'name':'Ada (support)','createdAt':5,'link':'x'}, "
         "'friends/friendsChat/AE/l':'DEL'}"}},
       "lives/ada/items/j",
       "{'createdAt':9,'name':'Eve'}"},
      {"a banked life's giver, written by its fields",
       {{"ada", "{'friends/friendsChat/AE/l':{'sendId':'ada','receiveId':'eve','friendMessageType':'LifeRequest'}}"},
        {"eve", "{'lives/ada/cnt':'+1', 'lives/ada/items/j/name':'Ada (support)', 'friends/friendsChat/AE/l':'DEL'}"}},
       "lives/ada/items/j",
       "{'createdAt':9,'name':'Eve'}"},
      {"a shared counter brought back",
       {{"cy", "{'weeklyActiveUserPool/1970-1/count':1}"}},
       "weeklyActiveUserPool/1970-1/count",
       "4"},
      {"a friend's message's time",
       {{"eve", "{'friends/friendsChat/AE/x':{'sendId':'eve','receiveId':'ada','content':'hi','createdAt':9000000}}"}},
       "friends/friendsChat/AE/x",
       "{'content':'hi','createdAt':9,'receiveId':'ada','sendId':'eve'}"},
      {"a friend's message's time, written by its fields",
       {{"eve",
         "{'friends/friendsChat/AE/x/sendId':'eve', 'friends/friendsChat/AE/x/receiveId':'ada', "
         "'friends/friendsChat/AE/x/content':'hi', 'friends/friendsChat/AE/x/createdAt':9000000}"}},
       "friends/friendsChat/AE/x",
       "{'content':'hi','createdAt':9,'receiveId':'ada','sendId':'eve'}"},
      {"the shared ad counter brought back",
       {{"cy", "{'backgroundToForegroundADShowTimes/19700102':1}"},
        {"cy", "{'backgroundToForegroundADShowTimes/19700102':2}"},
        {"bob", "{'backgroundToForegroundADShowTimes/19700102':1}"}},
       "backgroundToForegroundADShowTimes/19700102",
       "2"},
      {"a tap counter brought back",
       {{"cy", "{'classicTotalClickCount':1}"},
        {"cy", "{'classicTotalClickCount':2}"},
        {"bob", "{'classicTotalClickCount':1}"}},
       "classicTotalClickCount",
       "2"},
      {"a shared counter in a whole node",
       {{"cy", "{'weeklyActiveUserPool/1970-1':{'count':2,'users':{'cy':1}}}"}},
       "weeklyActiveUserPool/1970-1/count",
       "4"},
  };
  for (const auto& [name, steps, path, expected] : cases) {
    World world;
    for (const Step& step : steps) EXPECT_TRUE(world.Try(step)) << name;
    EXPECT_EQ(world.Read(path), Json(expected)) << name;
  }
}

TEST(RulesTest, AFloodedChatKeepsItsNewestMessagesAndItsOpenRequests) {
  // Named because several of the chats below differ only in the old message that they hold, not in
  // what is posted after it.
  const Step clanPost{"dan", "{'messages/B/new':{'userId':'dan','content':'still here'}}"};
  // Each case has a chat, the post that is made twice in it, and its oldest message; isOpen tells
  // whether that message waits for an answer and so has to outlast the texts.
  const struct {
    const char* chat;
    Step post;
    Value request;
    bool isOpen = true;
  } chats[] = {
      {"messages/B", clanPost, Value::Of({{"userId", "eve"}, {"content", "JOIN_CLAN_REQUEST"}, {"createdAt", 0}})},
      {"friends/friendsChat/DE",
       {"eve", "{'friends/friendsChat/DE/new':{'sendId':'eve','receiveId':'dan','content':'still here'}}"},
       Value::Of({{"sendId", "dan"}, {"friendMessageType", "LifeRequest"}, {"createdAt", 0}})},
      // A post that names the message's fields is a new message all the same.
      {"messages/B",
       {"dan", "{'messages/B/new/userId':'dan', 'messages/B/new/content':'still here'}"},
       Value::Of({{"userId", "eve"}, {"content", "JOIN_CLAN_REQUEST"}, {"createdAt", 0}})},
      // Requests for lives, as the game writes them and as they are stored.
      {"messages/B", clanPost, Value::Of({{"userId", "eve"}, {"createdAt", 0}})},
      {"messages/B", clanPost, Value::Of({{"userId", "eve"}, {"content", ""}, {"createdAt", 0}})},
      // The game shows no request in these, so they give way as texts do.
      {"messages/B", clanPost,
       Value::Of({{"userId", "eve"}, {"content", Value::Of({{"text", "hi"}})}, {"createdAt", 0}}), false},
      {"messages/B", clanPost, Value::Of({{"userId", "eve"}, {"content", 0}, {"createdAt", 0}}), false},
  };
  for (const auto& [path, post, request, isOpen] : chats) {
    World world;
    Value::Map flood;
    // Keys that sort after any the game makes, which must not keep them for ever.
    for (size_t i = 1; i < kMaxChatMessages; ++i) {
      // Numbers 1 to kMaxChatMessages - 1, each with its number as its time, so together with the
      // request at time 0 the chat is exactly full before the first post.
      flood["~" + std::to_string(i)] = Value::Of({{"userId", "bob"}, {"content", "hi"}, {"createdAt", i}});
    }
    flood["~0"] = request;
    world.Seed(fmt::format("{{'{}':{}}}", path, Value(flood).ToJson()));
    for (int round = 0; round < 2; ++round) {
      Step again = post;
      // Gives each post a key of its own, new0 and then new1. A post written by its fields names
      // the key once for each field, so every "/new" gets the number; the search goes on after the
      // one just changed and does not find it again.
      for (size_t at = again.action.find("/new"); at != std::string::npos; at = again.action.find("/new", at + 4)) {
        again.action.insert(at + 4, std::to_string(round));
      }
      ASSERT_TRUE(world.Try(again)) << path;
    }
    const Value chat = world.Read(path);
    // The chat was full, so the two posts push out two messages. The posts are stamped 9, later
    // than the times 1 and 2 of the oldest texts, and so they are not themselves the ones to go.
    EXPECT_EQ(chat.Children().size(), kMaxChatMessages) << path;
    EXPECT_EQ(chat["new1"]["content"], Value("still here")) << path;
    if (!isOpen) {
      // What is no request has no hold on its place: the messages of times 0 and 1 go, where with
      // an open request it would be those of 1 and 2.
      EXPECT_TRUE(chat["~0"].IsNull() && chat["~1"].IsNull()) << request.ToJson() << ": the oldest give way";
      continue;
    }
    EXPECT_TRUE(chat["~1"].IsNull() && chat["~2"].IsNull()) << path << ": the oldest texts give way";
    // Compared whole, so the request must not only be there but also be unchanged by the service.
    EXPECT_EQ(chat["~0"], request) << request.ToJson() << ": an open request outlasts a flood of texts";
  }
}

// A chat keeps what its screen shows as waiting for an answer: a clan's messages by their content, a friends' by their
// kind. A field that the other chat reads, or a kind that the game does not show, keeps nothing, so a member's flood of
// texts cannot push out the clan's gifts and its members' requests, nor a friend's the other's requests.
TEST(RulesTest, AFloodKeepsOnlyWhatTheChatShowsAsWaitingForAnAnswer) {
  // The four messages worth keeping are given the times 0 and 1, older than anything in the
  // floods, so by age alone they would be the first to go.
  const Value clanGift = Value::Of({{"content", "IAP_REWARD"}, {"createdAt", 0}});
  const Value clanRequest = Value::Of({{"userId", "cy"}, {"createdAt", 1}});
  const Value friendsRequest =
      Value::Of({{"sendId", "ada"}, {"receiveId", "eve"}, {"friendMessageType", "LifeRequest"}, {"createdAt", 0}});
  const Value cardRequest = Value::Of({{"sendId", "ada"},
                                       {"receiveId", "eve"},
                                       {"friendMessageType", "CardRequest"},
                                       {"content", "4-5"},
                                       {"createdAt", 1}});
  // The forms carry what might be mistaken for a request: a text in the clan's chat with
  // 'friendMessageType':'LifeRequest', which only a friends' chat reads, and friends' messages of
  // an unknown kind or of none. None of these may count as waiting for an answer.
  const struct {
    const char* chat;
    Value kept[2];
    // The form of the flood's messages, and of the sender's two posts after them.
    Value::Map form;
  } cases[] = {
      {"messages/A",
       {clanGift, clanRequest},
       {{"userId", "bob"}, {"content", "hi"}, {"friendMessageType", "LifeRequest"}}},
      {"messages/A", {clanGift, clanRequest}, {{"userId", "bob"}, {"content", "hi"}, {"friendMessageType", "x"}}},
      {"friends/friendsChat/AE",
       {friendsRequest, cardRequest},
       {{"sendId", "eve"}, {"receiveId", "ada"}, {"friendMessageType", "x"}}},
      // Without a kind, the game shows a friend's message as nothing, empty though it is.
      {"friends/friendsChat/AE", {friendsRequest, cardRequest}, {{"sendId", "eve"}, {"receiveId", "ada"}}},
  };
  for (const auto& [path, kept, form] : cases) {
    World world;
    Value::Map chat{{"~0", kept[0]}, {"~1", kept[1]}};
    // From 2 on, as the two kept messages fill the places and the times before it. The keys are
    // padded to four digits, so their order is also the order of their times.
    for (size_t i = 2; i < kMaxChatMessages; ++i) {
      Value::Map message = form;
      message["createdAt"] = static_cast<int64_t>(i);
      chat[fmt::format("~{:04}", i)] = Value(std::move(message));
    }
    world.Seed(fmt::format("{{'{}':{}}}", path, Value(chat).ToJson()));
    // A clan's messages name their author in userId and a friend's in sendId, so the form tells
    // which of the two players made the flood.
    const std::string sender = form.contains("userId") ? "bob" : "eve";
    for (int post = 0; post < 2; ++post) {
      ASSERT_TRUE(world.Try({sender, fmt::format("{{'{}/new{}':{}}}", path, post, Value(form).ToJson())})) << path;
    }
    const Value after = world.Read(path);
    const std::string what = Value(form).ToJson();
    EXPECT_EQ(after.Children().size(), kMaxChatMessages) << what;
    EXPECT_EQ(after["~0"], kept[0]) << what;
    EXPECT_EQ(after["~1"], kept[1]) << what;
    // The two posts push out two messages, and these have to be the flood's oldest, of times 2 and
    // 3, and not the older ones that wait for an answer.
    EXPECT_TRUE(after["~0002"].IsNull() && after["~0003"].IsNull()) << what << ": the flood's oldest give way";
  }
}

// Strangers' requests to join are posted by accounts that anyone can make by the hundred, so a flood of them pushes out
// the oldest of them and leaves the clan's gifts and its members' requests for lives, older though these are.
TEST(RulesTest, AFloodOfRequestsToJoinLeavesTheClansGiftsAndRequestsForLives) {
  World world;
  Value::Map chat;
  chat["gift"] = Value::Of({{"content", "IAP_REWARD"}, {"createdAt", 0}});
  chat["lives"] = Value::Of({{"userId", "cy"}, {"createdAt", 1}});
  // Each request comes from another account, so the limit on one player's requests in a clan has
  // no part in this. The gift, the request for lives and these fill the chat exactly.
  for (size_t i = 2; i < kMaxChatMessages; ++i) {
    chat[fmt::format("j{:04}", i)] =
        Value::Of({{"userId", fmt::format("x{}", i)}, {"content", "JOIN_CLAN_REQUEST"}, {"createdAt", i}});
  }
  world.Seed(fmt::format("{{'messages/A':{}}}", Value(chat).ToJson()));
  // eve's two requests go under j0 and j1, keys that differ from the padded j0002 and on, so they
  // add to the chat and do not replace anything in it.
  for (const Step& step : EveAsksToJoinA(2)) ASSERT_TRUE(world.Try(step));
  const Value kept = world.Read("messages/A");
  EXPECT_EQ(kept.Children().size(), kMaxChatMessages);
  EXPECT_FALSE(kept["gift"].IsNull());
  EXPECT_FALSE(kept["lives"].IsNull());
  // All three kinds wait for an answer, but requests to join give way among themselves first: the
  // gift and the lives of times 0 and 1 stay, and the requests of times 2 and 3 go.
  EXPECT_TRUE(kept["j0002"].IsNull() && kept["j0003"].IsNull()) << "the oldest requests to join give way";
  EXPECT_FALSE(kept["j0"].IsNull() || kept["j1"].IsNull());
}

// A write costs the service about what it touches, whether the rules allow it or not: none makes them read the whole of
// a large chat or board that it does not change whole, or one player could keep the service busy for everyone.
TEST(RulesTest, AWriteReadsLittleOfTheLargeNodesThatItDoesNotChangeWhole) {
  World world;
  // A's chat is full, its oldest half open requests for lives; its messages and the rows of a large board weigh 4 KiB.
  const auto heavy = [](Value::Map fields) {
    // Ten fields of 400 characters, about 4,000 bytes for each message or row. That makes reading
    // a whole node stand out clearly from reading a few of its entries.
    for (int field = 0; field < 10; ++field) fields["f" + std::to_string(field)] = std::string(400, 'x');
    return Value(std::move(fields));
  };
  Value::Map chat;
  Value::Map board;
  for (int i = 0; i < static_cast<int>(kMaxChatMessages); ++i) {
    // The first half, which is also the older one by createdAt, are cy's requests with an empty
    // content, and the rest are bob's texts. A search for the message to drop therefore meets
    // requests first.
    const bool isRequest = i < static_cast<int>(kMaxChatMessages) / 2;
    chat[fmt::format("m{:04}", i)] =
        heavy({{"userId", isRequest ? "cy" : "bob"}, {"content", isRequest ? "" : "hi"}, {"createdAt", i}});
    board[fmt::format("p{:04}", i)] = heavy({{"level", i}});
  }
  world.Seed(
      fmt::format("{{'messages/A':{}, 'localUsersLeaderboard/de':{}}}", Value(chat).ToJson(), Value(board).ToJson()));
  // fay is alone in clan 0, whose chat comes before A's in a write.
  world.Seed("{'users/fay/clanId':'0', 'members/0/fay':{'createdAt':1}}");
  // As a server does after a restart, or once another process has written: nothing of them is in memory.
  {
    const Tree::Round forgetting(world.tree);
  }
  // The service's clock stands past every message's time, so each post is the newest.
  world.now = kMaxChatMessages;
  struct Case {
    const char* name;
    Step step;
    bool isAllowed;
  };
  // The two allowed cases make the chat drop a message. The refused ones name a large node whole,
  // or ask about a player who has sent no request; the rules have to find the answer without
  // reading the node through.
  const Case cases[] = {
      {"a stranger's request to join",
       {"eve", "{'messages/A/j':{'userId':'eve','content':'JOIN_CLAN_REQUEST'}}"},
       true},
      {"a post where the oldest messages are requests",
       {"bob", "{'messages/A/t':{'userId':'bob','content':'yo'}}"},
       true},
      {"accepting who never asked", {"ada", "{'users/dan/JoinClanRequest':'A'}"}, false},
      {"a life for a stranger", {"bob", "{'lives/dan/cnt':'+1'}"}, false},
      {"a stranger's chat written whole", {"eve", "{'messages/A':{'x':1}}"}, false},
      {"a stranger's chat written whole after a request for lives",
       {"fay", "{'messages/0/r':{'userId':'fay'}, 'messages/A':{'x':1}}"},
       false},
      {"a board removed", {"eve", "{'localUsersLeaderboard/de':'DEL'}"}, false},
      {"a board removed beside a new row of one's own",
       {"eve", "{'countryUsersLeaderboard/zz/eve':{'level':1}, 'localUsersLeaderboard/de':'DEL'}"},
       false},
      // A placeholder reads no more of the node it fills in than a number takes: a larger node is no number.
      {"a stranger's increment inside a chat", {"eve", "{'messages/A':{'x':{'.sv':{'increment':1}}}}"}, false},
      {"a stranger's increment of a whole chat", {"eve", "{'messages/A':{'.sv':{'increment':1}}}"}, false},
      {"a stranger's take from a whole board", {"eve", "{'localUsersLeaderboard/de':{'.sv':{'take':0}}}"}, false},
  };
  // Less than the chat and the board weigh, as the service's limit is less than what a node may grow to: a write that
  // reads one whole is refused as too large, which is not what its rights call for, and tells what the node holds.
  world.readLimit = 2u << 20;
  for (const auto& [name, step, isAllowed] : cases) {
    // The store's count runs on over all the cases, so each is measured from where it begins.
    const size_t before = world.store->bytesRead;
    EXPECT_EQ(world.Try(step), isAllowed) << name;
    EXPECT_LT(world.store->bytesRead - before, 1u << 20) << name;
  }
  const Value after = world.Read("messages/A");
  EXPECT_EQ(after.Children().size(), kMaxChatMessages);
  // The cases share one world, and two of them are allowed posts to this full chat. So two
  // messages have gone, and the refused writes in between have changed nothing.
  EXPECT_TRUE(after["m0000"].IsNull() && after["m0001"].IsNull()) << "the oldest requests gave way";
  EXPECT_EQ(after["m0500"]["content"], Value("hi"));
}

// Founding and dissolving clans again and again leaves nothing behind: the last member's dissolution takes the clan's
// rows, chat and entries along, whatever the write leaves of them.
TEST(RulesTest, ADissolvedClanLeavesNothingBehind) {
  // Fills each kind of board in the write that founds the clan: the world's, the local one, the
  // country's and the month's. The dissolution names none of them later.
  const Step founding{"eve", R"({'users/eve/clanId':'C', 'members/C/eve':{'createdAt':9},
      'clans/C':{'name':'Cee','adminId':'eve','nom':1,'region':'de_by_m'}, 'clansLeaderboard/C':{'name':'Cee','nom':1},
      'localClansLeaderboard/de_by_m/C':{'name':'Cee'}, 'countryClansLeaderboard/de/C':{'name':'Cee'},
      'monthlyClansLeaderboard/1970-01/C':{'clansMonthlyScore':1}})"};
  const std::string nameEntry = "clanNames/" + ClanNameKey("Cee");
  // A second write, made once the clan exists: its entry in the week's pool, a message in its chat
  // and its place in the index of names.
  const Step asMember{
      "eve", "{'weeklyActiveTeamPool/1970-1/teams/C':1, 'messages/C/m':{'userId':'eve','content':'hi'}, '" + nameEntry +
                 "':{'name':'Cee','id':['C']}}"};
  // Both remove only the record, the list of members and her own clanId. In the second no path
  // names the clan as a whole, so the service has to notice from what is left that it is gone.
  const Step dissolvings[] = {
      {"eve", "{'users/eve/clanId':'DEL', 'clans/C':'DEL', 'members/C':'DEL'}"},
      // The same, field by field.
      {"eve",
       "{'users/eve/clanId':'DEL', 'clans/C/name':'DEL', 'clans/C/adminId':'DEL', 'clans/C/nom':'DEL', "
       "'clans/C/region':'DEL', 'members/C/eve':'DEL'}"},
  };
  for (const Step& dissolving : dissolvings) {
    World world;
    // Twice with the same id, since anything left over from the first round, such as a name entry
    // or a chat, would meet the second founding.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(world.Try(founding)) << round;
      ASSERT_TRUE(world.Try(asMember)) << round;
      ASSERT_TRUE(world.Try(dissolving)) << dissolving.action;
      // Some boards are checked as a whole, as no other clan of this world has a row there. In the
      // world's board A and B keep their rows, so only C's is looked at. private/places holds the
      // service's count of the clan's places, which has to go with the rows.
      for (const std::string& node : std::vector<std::string>{
               "clansLeaderboard/C", "localClansLeaderboard", "countryClansLeaderboard", "monthlyClansLeaderboard",
               "weeklyActiveTeamPool/1970-1/teams", "messages/C", nameEntry, "private/places"}) {
        EXPECT_EQ(world.Read(node), Value()) << node << " after " << dissolving.action;
      }
    }
  }
}

// A friends' chat goes once neither of the two names it, however the write leaves both entries without it; so asking
// again and again leaves no chats behind. ada and eve share the chat AE, and dan and eve the chat DE.
TEST(RulesTest, AChatThatNeitherFriendNamesGoesWithTheFriendship) {
  const Step eveEndsFriendship{"eve", "{'friends/friendsList/eve/ada':'DEL'}"};
  const Step eveAsksAgain{"eve", "{'friends/friendsList/ada/eve':{'isRequest':true}}"};
  // `chats` lists what is left under friendsChat after the steps. The chat DE stands in each of
  // them, to show that the removal touches no other friendship.
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> chats;
  } cases[] = {
      {"one has parted", {kAdaEndsFriendship}, {"AE", "DE"}},
      {"both have parted", {kAdaEndsFriendship, eveEndsFriendship}, {"DE"}},
      {"the other parts first", {eveEndsFriendship, kAdaEndsFriendship}, {"DE"}},
      {"a whole list cleared", {kAdaEndsFriendship, {"eve", "{'friends/friendsList/eve':'DEL'}"}}, {"DE"}},
      {"asked again after parting",
       {eveEndsFriendship,
        eveAsksAgain,
        {"ada", "{'friends/friendsList/ada/eve':{'chatKey':'K','isStillFriend':true}}"}},
       {"DE"}},
      {"asked again while friends", {eveAsksAgain}, {"AE", "DE"}},
  };
  // In "asked again after parting" eve removes her entry and then replaces ada's with a bare
  // request, so AE is named by neither and goes. The new chat K is named but has no messages yet,
  // so it is not among those left.
  for (const auto& [name, steps, chats] : cases) {
    World world;
    for (const Step& step : steps) ASSERT_TRUE(world.Try(step)) << name;
    const Value all = world.Read("friends/friendsChat");
    std::vector<std::string> left;
    for (const auto& [chat, messages] : all.Children()) left.push_back(chat);
    // The chats' names are gathered in the order in which the tree gives them and compared in that
    // order, so a chat too many fails as well as one too few.
    EXPECT_EQ(left, chats) << name;
  }
}

// The admin's kick keeps the player out of the clan for the operator's cooldown, which is the service's to count: the
// player cannot clear it. A player who leaves of his own accord may come back at once, and so may one whom the admin
// admits again.
TEST(RulesTest, AKickedPlayerRejoinsTheClanOnlyAfterTheCooldown) {
  constexpr int64_t kHour = 3'600'000;
  // The time of joining is a parameter, as it has to be the service's present for the join to be
  // in order. The write also clears the player's flag of the kick, which must not clear the kick
  // in the service's own note.
  const auto rejoins = [](const char* uid, int64_t at) {
    return Step{uid, fmt::format("{{'users/{0}/clanId':'A', 'members/A/{0}':{{'createdAt':{1}}}, 'clans/A/nom':'+1', "
                                 "'users/{0}/isKickedOutOfClan':'DEL'}}",
                                 uid, at)};
  };
  World world;
  // An admission given before the kick, which the kick takes away.
  world.Seed("{'env/rejoinClanCooldown':2, 'private/admitted/A/bob':true}");
  // The kick is noted at the service's time of 9. cy leaves by himself in the next line and gets
  // no such note.
  ASSERT_TRUE(world.Try(kKickBob));
  ASSERT_TRUE(world.Try({"cy", "{'users/cy/clanId':'DEL', 'members/A/cy':'DEL', 'clans/A/nom':'-1'}"}));
  // A device that never saw the kick must be able to tell this refusal from any other.
  const auto refusal = [&](const Step& step) { return world.Refusal(step); };
  // One millisecond before the two hours are over: 9 + 7,200,000 - 1. A join with the time 5 is
  // wrong whenever it is sent, and so gets PermissionDenied; the same join with the right time
  // gets TooSoon, which waiting will cure.
  world.now = kNow + 2 * kHour - 1;
  EXPECT_EQ(refusal(rejoins("bob", 5)), ErrorCode::PermissionDenied)
      << "a join that would be refused anyway is told why, not to wait";
  EXPECT_EQ(refusal(rejoins("bob", world.now)), ErrorCode::TooSoon) << "within the cooldown";
  EXPECT_TRUE(world.Try(rejoins("cy", world.now))) << "one who left";
  world.now = kNow + 2 * kHour;
  EXPECT_TRUE(world.Try(rejoins("bob", world.now))) << "once it has passed";
  // The note is removed with the join, so that it does not pile up for each player who was ever
  // kicked.
  EXPECT_EQ(world.Read("private/kicked"), Value()) << "a rejoined player waits no more";

  // The clock goes back to the time of kWorld, so that the kick from B that follows is still fresh
  // in all the steps after it.
  world.now = kNow;
  for (const Step& step : {kAcceptEve, kEveJoinsB, kKickEve}) ASSERT_TRUE(world.Try(step));
  ASSERT_NE(world.Read("private/kicked/B"), Value());
  ASSERT_TRUE(world.Try({"eve", "{'users/eve/JoinClanRequest':'DEL'}"}));
  // dan can admit her again because her request to join is still in B's chat; none of the steps
  // has removed it.
  ASSERT_TRUE(world.Try(kAcceptEve));
  EXPECT_TRUE(world.Try(kEveJoinsB)) << "the admin takes back whom he admits again after the kick";
  EXPECT_EQ(world.Read("private/kicked/B"), Value());
  ASSERT_TRUE(world.Try(kKickEve));
  // She is within the cooldown and also has no right to join, since B is closed and the join has
  // used up her admission. The lack of the right is told first, as waiting would not help.
  EXPECT_EQ(refusal(kEveJoinsB), ErrorCode::PermissionDenied) << "the admission is used up by the join";
  ASSERT_EQ(world.Read("users/eve/JoinClanRequest"), Value("B"));
  // Writes the value that her record already holds. That no field changes must not make the accept
  // count for nothing.
  ASSERT_TRUE(world.Try(kAcceptEve));
  EXPECT_TRUE(world.Try(kEveJoinsB)) << "an accept counts though her record still names the clan from the last";
  ASSERT_TRUE(world.Try(kKickEve));
  ASSERT_TRUE(world.Try({"dan", "{'users/dan/clanId':'DEL', 'clans/B':'DEL', 'members/B':'DEL', 'messages/B':'DEL'}"}));
  EXPECT_EQ(world.Read("private/kicked"), Value()) << "nor does one kicked from a clan that is gone";
}

// A member asks for lives once in the cooldown, however many requests he sends, so that a flood of his requests cannot
// push the other members' requests and the clan's gifts out of the chat as texts give way.
TEST(RulesTest, AMemberAsksForLivesOnceInTheCooldown) {
  constexpr int64_t kHour = 3'600'000;
  // A message with no content is a request for lives. Each goes with the time that the game notes
  // in the player's record, which the rule has to do without, as the player can change it.
  const auto asks = [](const char* uid, const char* id) {
    return Step{uid,
                fmt::format("{{'messages/A/{}':{{'userId':'{}'}}, 'users/{}/lastAskForHelpTime':9}}", id, uid, uid)};
  };
  World world;
  world.Seed("{'env/helpRequestCooldown':4}");
  const auto refusal = [&](const Step& step) { return world.Refusal(step); };
  // The four messages that the chat holds already, word for word, and two new requests of bob's.
  // The rule has to find the new ones among those that were there before.
  const std::string wholeChat =
      "{'messages/A': {'help':{'userId':'cy','lives':1,'helpers':{'bob':true}}, 'last':{'userId':'cy','lives':2}, "
      "'text':{'userId':'bob','content':'hi'}, 'gift':{'content':'IAP_REWARD','rewardIds':{'bob':true}}, "
      "'r1':{'userId':'bob'}, 'r2':{'userId':'bob'}}}";
  // The same two requests in three shapes: as whole messages, with one of them written by its
  // field, and inside the chat as a whole. They are refused before any request of bob's is stored,
  // so the count must be of those within the write.
  for (const auto& [what, write] : std::initializer_list<std::pair<const char*, std::string>>{
           {"by their paths", "{'messages/A/r1':{'userId':'bob'}, 'messages/A/r2':{'userId':'bob','content':''}}"},
           {"one of them by its fields", "{'messages/A/r1':{'userId':'bob'}, 'messages/A/r2/userId':'bob'}"},
           {"within the whole chat, written again with them", wholeChat},
       }) {
    EXPECT_EQ(refusal({"bob", write}), ErrorCode::PermissionDenied) << "two in one write, " << what;
  }
  ASSERT_TRUE(world.Try(asks("bob", "r1"))) << "the first ask";
  EXPECT_TRUE(world.Try({"bob", "{'messages/A/t':{'userId':'bob','content':'hi'}}"})) << "a text meanwhile";
  EXPECT_TRUE(world.Try(asks("cy", "c1"))) << "another member's ask";
  // Four hours less two minutes after the first ask is still too soon, and four hours less one
  // minute is not, so the wait ends up to a minute early. The two times stand on either side of
  // that edge.
  world.now = kNow + 4 * kHour - 2 * 60'000;
  EXPECT_EQ(refusal(asks("bob", "r2")), ErrorCode::TooSoon) << "within the cooldown";
  // bob may remove the time from his own record, and it does not help him: the next line is still
  // refused, so the wait is counted from something that he cannot write.
  EXPECT_EQ(refusal({"bob", "{'users/bob/lastAskForHelpTime':'DEL'}"}), std::nullopt);
  EXPECT_EQ(refusal(asks("bob", "r2")), ErrorCode::TooSoon) << "after clearing his record's time";
  EXPECT_EQ(refusal({"bob", "{'messages/A/r2':{'userId':'bob','content':{'a':'x'}}}"}), std::nullopt)
      << "a record for a text is no request";
  world.now = kNow + 4 * kHour - 60'000;
  EXPECT_TRUE(world.Try(asks("bob", "r3"))) << "once it has passed, by the game's reckoning of the clock";
  // At the very time of the ask that was just allowed, so the wait has begun again from that one
  // and is not reckoned from the first.
  EXPECT_EQ(refusal(asks("bob", "r4")), ErrorCode::TooSoon) << "counted from the last ask";
  EXPECT_TRUE(world.Try({"dan", "{'messages/B/d1':{'userId':'dan'}}"})) << "the first ask of another clan";

  // With the setting removed an ask right after another passes, at a time when it was refused just
  // before.
  world.Seed("{'env/helpRequestCooldown':'DEL'}");
  EXPECT_TRUE(world.Try(asks("bob", "r5"))) << "without a cooldown";
}

// A request for lives has no text of its own, yet the chat's index of texts must find it behind a flood of texts.
TEST(RulesTest, TheChatIndexFindsOpenRequestsForLives) {
  World world;
  ASSERT_TRUE(world.Try({"bob", "{'messages/A/a':{'userId':'bob'}}"}));
  // Sixty texts under keys that come after the request's, ten more than the window below returns.
  // A request looked for among the latest 50 messages would not be found.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(world.Try({"ada", fmt::format("{{'messages/A/t{:02}':{{'userId':'ada','content':'hi'}}}}", i)}));
  }
  const auto requests = [&](const std::string& content) {
    // Start and end are the same text, so the window holds only messages whose content is exactly
    // that, and the limit counts among these alone. An empty text finds the requests for lives.
    const Query window{.path = Path("messages/A"),
                       .orderBy = "content",
                       .startAt = content,
                       .endAt = content,
                       .limit = 50,
                       .limitFromEnd = true};
    std::vector<std::string> keys;
    for (const auto& [key, message] : window.Rows(world.tree.Read(window))) keys.push_back(key);
    return keys;
  };
  // The seeded requests were stored before the service gave them a text.
  EXPECT_THAT(requests(""), testing::ElementsAre("a"));
  EXPECT_EQ(world.Read("messages/A/a/content"), Value(""));
  // Clan A has no requests to join. This shows that the window goes by the content and does not
  // just return the chat.
  EXPECT_THAT(requests("JOIN_CLAN_REQUEST"), testing::IsEmpty());
}

TEST(RulesTest, AKickedMembersListenerEndsBeforeTheNextMessage) {
  // Declared before the player, so it is destroyed after him and his service has closed its files
  // before the folder goes.
  const os::TempFolder dir;
  Player bob({.dataDir = dir / "bob"});
  // Belongs to the player, and so must not be used once he is gone. Writing through it acts as the
  // service and not as a player.
  Service& service = *bob->EmbeddedService();
  service.Commit(
      {{"members/A/" + bob.Uid() + "/level", 1}, {"users/" + bob.Uid() + "/clanId", "A"}, {"messages/A/1", "before"}});
  // Both callbacks add to this list by reference. It is declared before the listener, so it is
  // still there while the listener is being ended.
  std::vector<std::string> heard;
  const Listener chat =
      bob->Reference("messages/A")
          .OnChildAdded([&](const Snapshot& message) { heard.push_back(message.GetValue().AsString()); },
                        [&](const Error&) { heard.push_back("refused"); });
  // Lets the first message arrive before the kick. Without this the removal could come first, and
  // the listener might be refused without having heard anything.
  bob->Sync();
  // The list of members goes first and the message after it, each in a write of its own. bob's
  // record still names the clan, so it is the list that his right to the chat depends on here.
  service.Set("members/A", nullptr);
  service.Set("messages/A/2", "after");
  bob->Sync();
  // Exactly these two and in this order: 'after' must not be heard, neither before the refusal nor
  // behind it.
  EXPECT_THAT(heard, testing::ElementsAre("before", "refused"));
}

}  // namespace
}  // namespace zembrel::realtime
