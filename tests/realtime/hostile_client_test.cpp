// Players who write their own clients, against zembrel-server over real sockets.
#include <fmt/format.h>

#include <chrono>

#include "harness/probe.h"
#include "harness/server_process.h"
#include "realtime/rules/game_keys.h"
#include "realtime/support.h"

namespace zembrel::realtime {
namespace {

// A player whose every request is a frame of his own making, sent in order on one connection.
class RawPlayer {
 public:
  RawPlayer(WebSockets& sockets, const std::string& url, std::string token = RandomId(kTokenLength))
      : token(std::move(token)), probe(sockets, url) {
    probe.SayHello(this->token);
    uid = probe.AwaitUid();
  }

  // The service's answer, or nothing once it has ended the connection.
  std::optional<Answer> Write(const std::string& json) { return Write(Json(json).Children()); }
  // An update that may remove nodes, which JSON cannot say.
  std::optional<Answer> Write(const Update& update) {
    const int64_t id = ++lastId;
    probe.Send({.op = Request::Op::Write,
                .id = id,
                .args = Value::Of({{"oldest", id}}),
                .changes = MakeChanges(Path(), update)});
    return probe.Next();
  }
  // Throws a refusal.
  Value Get(const std::string& path) {
    probe.Send({.op = Request::Op::Get, .id = ++lastId, .query = {.path = Path(path)}});
    return probe.Expect().value;
  }

  std::string token;
  std::string uid;

 private:
  Probe probe;
  int64_t lastId = 1;
};

bool Allows(RawPlayer& player, const std::string& json) {
  const auto answer = player.Write(json);
  return answer && !answer->error;
}

bool Allows(RawPlayer& player, const Update& update) {
  const auto answer = player.Write(update);
  return answer && !answer->error;
}

// A chat message as the game writes it, at `path` in the friends' chat.
Update FriendMessage(const RawPlayer& from, const RawPlayer& to, const std::string& path) {
  return Update{
      {path,
       Value::Of({{"sendId", from.uid}, {"receiveId", to.uid}, {"content", "hi"}, {"friendMessageType", "Message"}})}};
}

// As the game founds a clan: the founder is its admin and its only member.
bool Founds(RawPlayer& founder, const std::string& clan, const std::string& name, const std::string& desc = "") {
  const Update update{
      {"users/" + founder.uid + "/clanId", clan},
      {"clans/" + clan, Value::Of({{"name", name}, {"desc", desc}, {"adminId", founder.uid}, {"nom", 1}})},
      {"members/" + clan + "/" + founder.uid, Value::Of({{"createdAt", Value::ServerTime()}})}};
  const auto answer = founder.Write(update);
  return answer && !answer->error;
}

class HostileClientTest : public testing::Test {
 protected:
  // As the game makes them friends: one asks, the other confirms in both lists. Their chat is "K".
  void BecomeFriends(RawPlayer& asked, RawPlayer& asker) {
    const std::string entry = "{'chatKey':'K','isRequest':false,'isStillFriend':true}";
    ASSERT_TRUE(Allows(asked, "{'users/" + asked.uid + "/name':'Ann'}"));
    ASSERT_TRUE(
        Allows(asker, fmt::format("{{'friends/friendsList/{}/{}':{{'isRequest':true}}}}", asked.uid, asker.uid)));
    ASSERT_TRUE(Allows(asked, fmt::format("{{'friends/friendsList/{0}/{1}':{2}, 'friends/friendsList/{1}/{0}':{2}}}",
                                          asked.uid, asker.uid, entry)));
  }

  // As the operator does on the running server, which reads it by the next request it answers.
  void OperatorSets(const std::string& path, const std::string& json) {
    const std::string store = dir / "store.db";
    ASSERT_EQ(os::ChildProcess("zembrel-server", {"set", "--store", store, path, json}).Wait(), 0);
  }
  void LowerNameLimit(RawPlayer& reader, int most) {
    OperatorSets("env/maxNameLength", std::to_string(most));
    ASSERT_EQ(reader.Get("env/maxNameLength"), Value(most));
  }

  os::TempFolder dir;
  ServerProcess server{dir / "store.db"};
  WebSockets sockets;
};

// Someone who copied a player's token keeps no connection open with it once the player has signed out, while
// everybody else's connections go on.
TEST_F(HostileClientTest, AnEndedSessionSpeaksForItsAccountNoLonger) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer thief(sockets, server.Url(), ann.token);
  ASSERT_EQ(thief.uid, ann.uid);
  RawPlayer bob(sockets, server.Url());
  // As the game signs out: on a connection of its own, once it has left the old one.
  Probe signingOut(sockets, server.Url());
  signingOut.Send({.op = Request::Op::SignOut, .id = 1, .args = Value::Of({{"token", ann.token}})});
  signingOut.Expect();

  EXPECT_FALSE(thief.Write("{'users/" + ann.uid + "/name':'Thief'}")) << "The token's connection stays open";
  EXPECT_FALSE(ann.Write("{'users/" + ann.uid + "/name':'Ann'}")) << "The token's connection stays open";
  const auto bobsWrite = bob.Write("{'users/" + bob.uid + "/name':'Bob'}");
  ASSERT_TRUE(bobsWrite);
  EXPECT_FALSE(bobsWrite->error);
  Probe again(sockets, server.Url());
  again.SayHello(ann.token);
  const auto refused = again.Next();
  ASSERT_TRUE(refused && refused->error);
  EXPECT_EQ(refused->error->Code(), ErrorCode::PermissionDenied);
  EXPECT_EQ(bob.Get("users/" + ann.uid), Value());
}

// The game raises a week's pool counts at a player's first score of the week, with the entry of the player or of his
// clan, and admits nobody to a pool whose count has reached the pool's size, so a player who raised them again and
// again, or without entering anyone, would keep everyone else out of the week's groups.
TEST_F(HostileClientTest, APlayerRaisesEachOfAWeeksPoolCountsOnce) {
  const std::string week = WeekKey(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  RawPlayer eve(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  RawPlayer cy(sockets, server.Url());
  ASSERT_TRUE(Founds(eve, "E", "Eee"));
  ASSERT_TRUE(Founds(bob, "B", "Bee"));
  ASSERT_TRUE(Founds(cy, "C", "Cee"));
  for (const std::string pool : {"weeklyActiveUserPool", "weeklyActiveTeamPool"}) {
    const bool isUsers = pool == "weeklyActiveUserPool";
    const std::string count = pool + "/" + week + "/count";
    const auto sets = [&](RawPlayer& player, const std::string& clan, int number, bool enters = true) {
      Update update{{count, number}};
      if (enters) update[pool + "/" + week + (isUsers ? "/users/" + player.uid : "/teams/" + clan)] = 1;
      const auto answer = player.Write(update);
      return answer && !answer->error;
    };
    EXPECT_TRUE(sets(eve, "E", 1)) << pool;
    EXPECT_FALSE(sets(eve, "E", 2)) << pool << ": raised twice";
    EXPECT_TRUE(sets(eve, "E", 1)) << pool << ": a stale number raises nothing";
    EXPECT_FALSE(sets(cy, "C", 2, false)) << pool << ": a raise that enters nobody";
    EXPECT_TRUE(sets(bob, "B", 2)) << pool;
    EXPECT_EQ(bob.Get(count), Value(2)) << pool;
  }
}

// The game refuses to ask for lives while the bank holds env/lifeBankCapacity of them, so a friend who filled another's
// bank unasked would keep its owner from asking anyone. A life comes only with the answer to a request.
TEST_F(HostileClientTest, AFriendGivesALifeOnlyAsTheAnswerToARequestForOne) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  BecomeFriends(ann, bob);
  ASSERT_TRUE(Allows(bob, fmt::format("{{'users/{}/name':'Rob'}}", bob.uid)));
  // With the request removed, as the game answers it.
  const auto gives = [&](int count, bool answers) {
    Update life = Json(fmt::format("{{'lives/{0}/cnt':{1}, 'lives/{0}/items/i{1}':{{'name':'Bob'}}}}", ann.uid, count))
                      .Children();
    if (answers) life["friends/friendsChat/K/l"] = nullptr;
    const auto answer = bob.Write(life);
    return answer && !answer->error;
  };
  EXPECT_FALSE(gives(1, false)) << "a life that nobody asked for";
  EXPECT_FALSE(Allows(bob, fmt::format("{{'lives/{}/cnt':1}}", ann.uid))) << "a count raised alone";
  ASSERT_TRUE(Allows(ann, fmt::format("{{'friends/friendsChat/K/l':{{'sendId':'{}','receiveId':'{}','content':'',"
                                      "'friendMessageType':'LifeRequest'}}}}",
                                      ann.uid, bob.uid)));
  EXPECT_TRUE(gives(1, true)) << "the answer to the request";
  EXPECT_FALSE(gives(2, true)) << "the same request answered again";
  const Value bank = ann.Get("lives/" + ann.uid);
  EXPECT_EQ(bank["cnt"], Value(1));
  EXPECT_EQ(bank["items"].Children().size(), 1u);
  // The service names the giver as his record does, not as the row he wrote.
  EXPECT_EQ(bank["items"]["i1"]["name"], Value("Rob"));
  EXPECT_TRUE(bank["items"]["i1"]["createdAt"].IsInt());
}

// The game raises the unread count on a friend's badge by one for each message it sends; a friend who set it at will
// would put any number there.
TEST_F(HostileClientTest, AFriendRaisesTheUnreadCountOfTheirEntryByOneAtATime) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  BecomeFriends(ann, bob);
  const std::string unread = fmt::format("friends/friendsList/{}/{}/newMessageCount", ann.uid, bob.uid);
  const auto sets = [&](RawPlayer& player, int count) {
    return Allows(player, fmt::format("{{'{}':{}}}", unread, count));
  };
  EXPECT_FALSE(sets(bob, 999'999'999));
  EXPECT_TRUE(sets(bob, 1)) << "a message's";
  EXPECT_FALSE(sets(bob, 3));
  EXPECT_TRUE(sets(ann, 0)) << "the friend has read it";
  ASSERT_TRUE(Allows(bob, fmt::format("{{'friends/friendsChat/K/m':{{'sendId':'{}','receiveId':'{}','content':'hi',"
                                      "'friendMessageType':'Message'}}}}",
                                      bob.uid, ann.uid)))
      << "the message that the first raise was for";
  EXPECT_TRUE(sets(bob, 1));
  EXPECT_EQ(ann.Get(unread), Value(1));
}

// The game raises the unread count on a friend's badge just before it sends each message; a friend who raised it
// without a message would make the badge count messages that never came.
TEST_F(HostileClientTest, AFriendRaisesTheUnreadCountOnlyForTheMessagesTheySend) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  BecomeFriends(ann, bob);
  const std::string unread = fmt::format("friends/friendsList/{}/{}/newMessageCount", ann.uid, bob.uid);
  int sent = 0;
  const auto message = [&](RawPlayer& from, RawPlayer& to) {
    return FriendMessage(from, to, fmt::format("friends/friendsChat/K/m{}", ++sent));
  };
  const auto allows = [](RawPlayer& player, const Update& update) { return Allows(player, update); };
  const Update raise{{unread, Value::Increment(1)}};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(allows(bob, raise)) << "as the game raises it before each message, " << i;
    EXPECT_TRUE(allows(bob, message(bob, ann))) << i;
  }
  EXPECT_TRUE(allows(bob, raise)) << "one ahead of its message";
  EXPECT_FALSE(allows(bob, raise)) << "a second raise without a message";
  EXPECT_TRUE(allows(ann, Update{{unread, 0}})) << "ann reads them";
  EXPECT_FALSE(allows(bob, raise)) << "the raise ahead is spent, whether or not she has read";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(allows(ann, message(ann, bob)));
  EXPECT_FALSE(allows(bob, raise)) << "her messages allow him nothing";
  EXPECT_TRUE(allows(bob, message(bob, ann))) << "the message of the raise ahead";
  Update both = message(bob, ann);
  both[unread] = Value::Increment(1);
  EXPECT_TRUE(allows(bob, both)) << "a message and its raise in one write";
  EXPECT_TRUE(allows(bob, raise)) << "one ahead again";
  EXPECT_FALSE(allows(bob, raise));
  EXPECT_EQ(ann.Get(unread), Value(2));
}

// Messages that their sender has removed, or that the owner has read, leave the friend no raises to spend later;
// the raise that runs ahead of its message, and the friend who removes the other's request, cost the sender nothing.
TEST_F(HostileClientTest, AFriendRaisesTheUnreadCountNoMoreForMessagesRemovedOrRead) {
  struct Case {
    const char* name;
    bool removes;  // else the owner reads them
  };
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  BecomeFriends(ann, bob);
  const std::string unread = fmt::format("friends/friendsList/{}/{}/newMessageCount", ann.uid, bob.uid);
  for (const Case& test : {Case{"sent and removed", true}, Case{"sent and read", false}}) {
    SCOPED_TRACE(test.name);
    const auto key = [&](int i) { return fmt::format("friends/friendsChat/K/{}{}", test.removes ? 'r' : 'm', i); };
    const auto message = [&](RawPlayer& from, RawPlayer& to, int i) { return FriendMessage(from, to, key(i)); };
    const auto allows = [](RawPlayer& player, const Update& update) { return Allows(player, update); };
    const Update raise{{unread, Value::Increment(1)}};
    Update many;
    Update removal;
    for (int i = 0; i < 20; ++i) {
      many.merge(message(bob, ann, i));
      removal[key(i)] = Value();
    }
    ASSERT_TRUE(allows(bob, many));
    ASSERT_TRUE(allows(bob, raise)) << "the first message's, as it came";
    ASSERT_TRUE(test.removes ? allows(bob, removal) : allows(ann, Update{{unread, 0}}));
    EXPECT_TRUE(allows(bob, raise)) << "one ahead of a message";
    EXPECT_FALSE(allows(bob, raise)) << "the others' raises are gone";
    // He goes on as the game sends, and her request that he removes, as a giver does, takes nothing from him.
    ASSERT_TRUE(allows(ann, message(ann, bob, 21)));
    ASSERT_TRUE(allows(bob, message(bob, ann, 20))) << "the message of the raise ahead";
    ASSERT_TRUE(allows(bob, message(bob, ann, 22)));
    ASSERT_TRUE(allows(bob, Update{{key(21), Value()}}));
    EXPECT_TRUE(allows(bob, raise));
    EXPECT_TRUE(allows(bob, raise)) << "one ahead again";
    EXPECT_FALSE(allows(bob, raise));
    ASSERT_TRUE(allows(bob, message(bob, ann, 23)));
    ASSERT_TRUE(allows(ann, Update{{unread, 0}}));
    EXPECT_TRUE(allows(bob, raise)) << "a raise ahead of its message passes after a read";
    ASSERT_TRUE(allows(bob, message(bob, ann, 24)));
  }
}

// The game's confirmation writes the asker's unread count as 0, and the asked player may confirm again while the
// friendship lasts: so a confirmation, like a message, leaves the count no further than one more.
TEST_F(HostileClientTest, AConfirmationSetsNoUnreadCountOfItsOwn) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  ASSERT_TRUE(Allows(ann, "{'users/" + ann.uid + "/name':'Ann'}"));
  ASSERT_TRUE(Allows(bob, fmt::format("{{'friends/friendsList/{}/{}':{{'isRequest':true}}}}", ann.uid, bob.uid)));
  const std::string entry = fmt::format("friends/friendsList/{}/{}", bob.uid, ann.uid);
  const auto confirms = [&](int count) {
    return Allows(ann, fmt::format("{{'{}':{{'chatKey':'K','isRequest':false,'isStillFriend':true,"
                                   "'newMessageCount':{}}}}}",
                                   entry, count));
  };
  EXPECT_FALSE(confirms(999'999'999));
  EXPECT_TRUE(confirms(0)) << "as the game confirms";
  EXPECT_FALSE(confirms(424'242)) << "confirming again";
  EXPECT_FALSE(Allows(ann, fmt::format("{{'{}/newMessageCount':424242}}", entry)));
  EXPECT_TRUE(confirms(1)) << "a message's";
  EXPECT_FALSE(confirms(3));
  EXPECT_TRUE(confirms(0)) << "again, when the answer to the first went unheard";
  EXPECT_EQ(bob.Get(entry), Json("{'chatKey':'K','isRequest':false,'isStillFriend':true,'newMessageCount':0}"));
}

// A request brings no message, so it holds no unread count: else the asked player could put a request of their own
// with any count into the asker's list, and then confirm over it, keeping the count as it stood.
TEST_F(HostileClientTest, ARequestHoldsNoUnreadCount) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  ASSERT_TRUE(Allows(ann, "{'users/" + ann.uid + "/name':'Ann'}"));
  ASSERT_TRUE(Allows(bob, "{'users/" + bob.uid + "/name':'Bob'}"));
  ASSERT_TRUE(Allows(bob, fmt::format("{{'friends/friendsList/{}/{}':{{'isRequest':true}}}}", ann.uid, bob.uid)));
  const std::string entry = fmt::format("friends/friendsList/{}/{}", bob.uid, ann.uid);
  EXPECT_FALSE(Allows(ann, fmt::format("{{'{}':{{'isRequest':true,'newMessageCount':999999999}}}}", entry)));
  EXPECT_FALSE(Allows(ann, fmt::format("{{'{0}/isRequest':true,'{0}/newMessageCount':1}}", entry))) << "by fields";
  EXPECT_TRUE(Allows(ann, fmt::format("{{'{}':{{'isRequest':true,'newMessageCount':0}}}}", entry)))
      << "as the game asks";
  EXPECT_TRUE(Allows(ann, fmt::format("{{'{0}/chatKey':'K','{0}/isRequest':false,'{0}/isStillFriend':true}}", entry)))
      << "a confirmation that keeps the count";
  EXPECT_EQ(bob.Get(entry + "/newMessageCount"), Value(0));
}

// The game counts up a help request below env/helpsPerRequest - 1 and takes it from the chat with the last help; two
// members who help at once may both count up, which brings it to helpsPerRequest. Past that no count-up is taken,
// however many players join the clan, help and leave again: else one request would fill the asker's bank. The last
// help is taken at any count, with its one life, and ends the request.
TEST_F(HostileClientTest, AHelpRequestTakesNoHelpPastHelpsPerRequest) {
  constexpr int kHelpsPerRequest = 5;
  RawPlayer ann(sockets, server.Url());
  Update founds =
      Json(fmt::format("{{'users/{0}/clanId':'C', 'clans/C':{{'name':'Cee','adminId':'{0}','nom':1}}}}", ann.uid))
          .Children();
  founds["members/C/" + ann.uid] = Value::Of({{"createdAt", Value::ServerTime()}});
  const auto foundAnswer = ann.Write(founds);
  ASSERT_TRUE(foundAnswer && !foundAnswer->error) << foundAnswer->error->what();
  ASSERT_TRUE(Allows(ann, "{'messages/C/r':{'userId':'" + ann.uid + "','content':''}}"));
  const auto helps = [&](RawPlayer& helper, int lives, bool isLast) {
    Update help{{"lives/" + ann.uid + "/cnt", Value::Increment(1)},
                {"lives/" + ann.uid + "/items/" + helper.uid, Value::Of({{"name", "P"}})}};
    if (isLast) {
      help["messages/C/r"] = nullptr;
    } else {
      help["messages/C/r/lives"] = lives;
      help["messages/C/r/helpers/" + helper.uid] = true;
    }
    const auto answer = helper.Write(help);
    return answer && !answer->error;
  };
  for (int lives = 1; lives <= kHelpsPerRequest + 1; ++lives) {
    RawPlayer helper(sockets, server.Url());
    Update joins{{"users/" + helper.uid + "/clanId", "C"},
                 {"members/C/" + helper.uid, Value::Of({{"createdAt", Value::ServerTime()}})},
                 {"clans/C/nom", Value::Increment(1)}};
    const auto joined = helper.Write(joins);
    ASSERT_TRUE(joined && !joined->error) << joined->error->what();
    if (lives <= kHelpsPerRequest) {
      EXPECT_TRUE(helps(helper, lives, false)) << lives;
    } else {
      EXPECT_FALSE(helps(helper, lives, false)) << "past helpsPerRequest";
      EXPECT_TRUE(helps(helper, lives, true)) << "a last help of a request that has had all its helps";
    }
    const auto left = helper.Write(Update{{"users/" + helper.uid + "/clanId", nullptr},
                                          {"members/C/" + helper.uid, nullptr},
                                          {"clans/C/nom", Value::Increment(-1)}});
    ASSERT_TRUE(left && !left->error) << left->error->what();
  }
  EXPECT_TRUE(ann.Get("messages/C/r").IsNull());
  EXPECT_EQ(ann.Get("lives/" + ann.uid + "/cnt"), Value(kHelpsPerRequest + 1));
}

// The clan form holds a clan's name to env/maxNameLength and its description to env/maxDescLength, as its keyboard
// counts; every player who looks for a clan reads both, so nothing longer stands there.
TEST_F(HostileClientTest, AClansNameAndDescriptionAreNoLongerThanTheFormAllows) {
  const std::string wall(4'000, '\n');
  const struct {
    std::string name;
    std::string desc;
    bool allowed;
  } foundings[] = {
      {"Ace" + wall, "", false},
      {"Bee", wall, false},
      {std::string(17, 'x'), "", false},
      {"Dee", std::string(121, 'x'), false},
      {std::string(16, 'x'), std::string(120, 'x'), true},
      {"\u00e9\u20ac", std::string(118, 'x') + "\u00e9\u20ac", true},
  };
  int clan = 0;
  for (const auto& [name, desc, allowed] : foundings) {
    // Each by a founder of their own, so that no founding stands in the way of the next.
    RawPlayer founder(sockets, server.Url());
    EXPECT_EQ(Founds(founder, fmt::format("c{}", ++clan), name, desc), allowed) << name.size() << ", " << desc.size();
  }

  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  ASSERT_TRUE(Founds(ann, "C", "Cee", ""));
  EXPECT_FALSE(Allows(ann, "{'clans/C/desc':'" + std::string(121, 'x') + "'}"));
  EXPECT_TRUE(Allows(ann, "{'clans/C/desc':'" + std::string(120, 'x') + "', 'clans/C/icon':'i'}"));
  EXPECT_EQ(
      bob.Get("clans/C"),
      Value::Of({{"name", "Cee"}, {"desc", std::string(120, 'x')}, {"adminId", ann.uid}, {"nom", 1}, {"icon", "i"}}));
}

// A player's board rows show every reader the name of the player's clan, as the game copies it there, so a row bears
// that name or none: no wall of lines, no name of a clan that he is not in, which would show him as its member.
TEST_F(HostileClientTest, APlayersRowsBearOnlyTheNameOfHisOwnClan) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  const std::string wall = "Ace" + std::string(4'000, '\n');
  for (const std::string& row :
       {"usersLeaderboard/" + ann.uid, "localUsersLeaderboard/r/" + ann.uid, "countryUsersLeaderboard/c/" + ann.uid}) {
    const auto allows = [&](const std::string& path, const Value& value) {
      const auto answer = ann.Write(Update{{path, value}});
      return answer && !answer->error;
    };
    EXPECT_FALSE(allows(row, Value::Of({{"level", 1}, {"clanName", wall}}))) << row;
    EXPECT_FALSE(allows(row + "/clanName", std::string(17, 'x'))) << row;
    EXPECT_FALSE(allows(row + "/clanName", "\u00e9" + std::string(16, 'x'))) << row;
    EXPECT_FALSE(allows(row, Value::Of({{"level", 1}, {"clanName", "\u00e9\u20ac" + std::string(14, 'x')}})))
        << "a name that fits, of no clan of hers: " << row;
    EXPECT_TRUE(allows(row, Value::Of({{"level", 1}, {"clanName", ""}}))) << row;
    EXPECT_EQ(bob.Get(row + "/clanName"), Value("")) << row;
  }

  // As the game copies the clan's name onto a member's rows, when he founds or joins it and as his scores change,
  // though the operator has since shortened the limit.
  ASSERT_TRUE(Founds(bob, "B", std::string(16, 'b')));
  LowerNameLimit(bob, 10);
  EXPECT_FALSE(Allows(ann, "{'usersLeaderboard/" + ann.uid + "/clanName':'" + std::string(16, 'b') + "'}"));
  EXPECT_TRUE(
      Allows(bob, "{'usersLeaderboard/" + bob.uid + "':{'level':2,'clanName':'" + std::string(16, 'b') + "'}}"));
  EXPECT_TRUE(Allows(bob, "{'usersLeaderboard/" + bob.uid + "/bestScore':5, 'usersLeaderboard/" + bob.uid +
                              "/clanName':'" + std::string(16, 'b') + "'}"));
}

// A friend's list shows the clanName of a player's record while the record names no clan. The game never writes one
// there, so it bears only the name of the writer's own clan.
TEST_F(HostileClientTest, APlayersRecordBearsOnlyTheNameOfHisOwnClan) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  const std::string field = "users/" + ann.uid + "/clanName";
  for (const std::string& name :
       {"Ace" + std::string(4'000, '\n'), std::string(17, 'x'), "\u00e9" + std::string(16, 'x')}) {
    const auto answer = ann.Write(Update{{field, name}, {"users/" + ann.uid + "/name", "Ann"}});
    EXPECT_TRUE(answer && answer->error) << name.size();
  }
  EXPECT_EQ(bob.Get(field), Value());
  const std::string fits = "\u00e9\u20ac" + std::string(14, 'x');
  EXPECT_FALSE(Allows(ann, "{'" + field + "':'" + fits + "'}")) << "a name that fits, of no clan of hers";
  EXPECT_EQ(bob.Get(field), Value());

  ASSERT_TRUE(Founds(bob, "B", std::string(16, 'b')));
  LowerNameLimit(bob, 10);
  EXPECT_TRUE(Allows(bob, "{'users/" + bob.uid + "/clanName':'" + std::string(16, 'b') + "'}")) << "his own clan's";
  EXPECT_FALSE(Allows(ann, "{'" + field + "':'" + std::string(16, 'b') + "'}")) << "a clan she is not in";
  EXPECT_TRUE(Allows(bob, "{'users/" + bob.uid + "/name':'Bob'}"))
      << "his clan's name stays from before the lower limit";
}

// A player's name stands before every reader of his profile, his friends' lists, his board rows and his clan's member
// list. The game writes one that the rename form took, or the display name of his social identity as it makes the
// record, and copies the record's name onto his rows and his member entry: so a name is one line, no longer than
// either allows.
TEST_F(HostileClientTest, APlayersNameIsOneLineNoLongerThanTheGameWritesOne) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  const std::string me = "users/" + ann.uid;
  const std::string defaultName = "Player_" + ann.uid.substr(0, 5);
  // As the first run makes the record, with the name that the account gives.
  ASSERT_TRUE(Allows(ann, Update{{me, Value::Of({{"name", defaultName},
                                                 {"level", 1},
                                                 {"currency", 500},
                                                 {"lives", 5},
                                                 {"region", "de_by_munich"},
                                                 {"createdAt", int64_t{1} << 40},
                                                 {"lastConnectedDevice", "d"}})}}));
  ASSERT_TRUE(Founds(ann, "C", "Cee"));
  const std::string places[] = {me, "usersLeaderboard/" + ann.uid, "localUsersLeaderboard/de_by_munich/" + ann.uid,
                                "countryUsersLeaderboard/de/" + ann.uid, "members/C/" + ann.uid};
  const auto writes = [&](const std::string& place, const Value& name) {
    return Allows(ann, Update{{place + "/name", name}});
  };
  const Value cheats[] = {
      Value("Ann" + std::string(4'000, '\n')),
      Value("Ann" + std::string(12, '\n')),
      Value("Ann\tBob"),
      Value(std::string(129, 'x')),
      Value::Of({{"x", std::string(4'000, 'x')}}),
  };
  for (const std::string& place : places) {
    for (const Value& cheat : cheats)
      EXPECT_FALSE(writes(place, cheat)) << place << ": " << cheat.ToJson().substr(0, 40);
  }
  EXPECT_FALSE(Allows(ann, Update{{"usersLeaderboard/" + ann.uid, Value::Of({{"name", cheats[0]}, {"level", 3}})}}));
  EXPECT_FALSE(Allows(ann, Update{{me + "/name", cheats[0]}, {"usersLeaderboard/" + ann.uid + "/name", cheats[0]}}))
      << "a record and its copy at once";
  EXPECT_EQ(bob.Get(me + "/name"), Value(defaultName));

  // As the game renames: the record and its copies in one write, and again as a restart resends it.
  Update rename;
  for (const std::string& place : places) rename[place + "/name"] = "\u00c9lodie.!?_- 42";
  EXPECT_TRUE(Allows(ann, rename));
  EXPECT_TRUE(Allows(ann, rename)) << "resent";
  // A social identity's display name, as the first run writes it and the rows copy it: longer than the rename form
  // takes, but no longer than a name to sign in with.
  const std::string displayName = "Ann " + std::string(62, 'n');
  for (const std::string& place : places) rename[place + "/name"] = displayName;
  EXPECT_TRUE(Allows(ann, rename));
  for (const std::string& place : places) EXPECT_EQ(bob.Get(place + "/name"), Value(displayName)) << place;

  // A name stored from before stays, and the game copies it onto the rows that a level up makes.
  OperatorSets(me + "/name", Value(cheats[0]).ToJson());
  EXPECT_TRUE(Allows(ann, Update{{"countryUsersLeaderboard/at/" + ann.uid,
                                  Value::Of({{"name", cheats[0]}, {"level", 3}, {"clanName", "Cee"}})},
                                 {me + "/level", 3}}));
  EXPECT_FALSE(Allows(bob, Update{{"usersLeaderboard/" + bob.uid + "/name", cheats[0]}}))
      << "a name that is not the writer's record's";
}

// A profile shows a player's statistics as they stand, and the game writes each as a number, whether whole, as an
// addition or as a raise: a text in its place would stand before every player who opens the profile.
TEST_F(HostileClientTest, APlayersStatisticsAreNumbers) {
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  const std::string stats = "userStats/" + ann.uid;
  const std::string wall = "9" + std::string(4'000, '\n');
  const Update cheats[] = {
      {{stats + "/bestScore", wall}},
      {{stats + "/bestScore/x", wall}},
      {{stats + "/gem", true}},
      {{stats, Value::Of({{"bestScore", 5}, {"level", wall}})}},
      {{stats, wall}},
  };
  for (const Update& cheat : cheats) EXPECT_FALSE(Allows(ann, cheat)) << cheat.begin()->first;
  // As the game copies, counts and raises them, and sends them again whole after linking an account.
  EXPECT_TRUE(Allows(ann, Update{{stats + "/bestScore", 2400}, {stats + "/totalScore", int64_t{1} << 40}}));
  EXPECT_TRUE(Allows(ann, Update{{stats + "/helpsReceived", Value::Increment(2)}, {stats + "/level", 0}}));
  EXPECT_TRUE(Allows(ann, Update{{stats + "/highestCombo", Value::Raise(7)}}));
  const Value whole = bob.Get(stats);
  EXPECT_EQ(whole, Value::Of({{"bestScore", 2400},
                              {"totalScore", int64_t{1} << 40},
                              {"helpsReceived", 2},
                              {"level", 0},
                              {"highestCombo", 7}}));
  EXPECT_TRUE(Allows(ann, Update{{stats, whole}}));
  // A field stored before stays under the game's next write.
  OperatorSets(stats + "/loginDays", R"("12")");
  EXPECT_TRUE(Allows(ann, Update{{stats + "/gem", 3}}));
  Value::Map resent = whole.Children();
  resent["loginDays"] = "12";
  EXPECT_TRUE(Allows(ann, Update{{stats, Value(resent)}}));
}

// The game writes a monthly row's score, by an addition, and its time, and nothing else; every player reads the board,
// so a row holds no other field and no score or time but a whole number.
TEST_F(HostileClientTest, AMonthlyRowHoldsOnlyItsScoreAndTime) {
  using namespace std::chrono;
  const std::string month = MonthKey(year_month_day(floor<days>(system_clock::now())));
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  ASSERT_TRUE(Founds(ann, "C", "Cee"));
  const std::string wall = "Ace" + std::string(4'000, '\n');
  const struct {
    std::string row;
    std::string score;
  } rows[] = {{"monthlyUsersLeaderboard/" + month + "/" + ann.uid, "userMonthlyScore"},
              {"monthlyClansLeaderboard/" + month + "/C", "clansMonthlyScore"}};
  for (const auto& [row, score] : rows) {
    const auto allows = [&](const Update& update) {
      const auto answer = ann.Write(update);
      return answer && !answer->error;
    };
    const Value cheats[] = {
        Value::Of({{score, 1}, {"timestamp", 5}, {"clanName", wall}}),
        Value::Of({{score, 1}, {"level", 999'999'999}}),
        Value::Of({{score, wall}}),
        Value::Of({{score, Value::Of({{"x", wall}})}}),
        Value::Of({{score, 1}, {"timestamp", wall}}),
        Value(wall),
    };
    for (const Value& cheat : cheats)
      EXPECT_FALSE(allows(Update{{row, cheat}})) << row << ": " << cheat.ToJson().substr(0, 60);
    EXPECT_FALSE(allows(Update{{row + "/clanName", wall}})) << row;
    // As the game writes it: the addition and the time, at the row.
    EXPECT_TRUE(allows(Update{{row + "/" + score, Value::Increment(1)}, {row + "/timestamp", int64_t{1} << 40}}))
        << row;
    EXPECT_TRUE(allows(Update{{row, Value::Of({{score, 7}, {"timestamp", 5}})}})) << row;
    EXPECT_EQ(bob.Get(row), Value::Of({{score, 7}, {"timestamp", 5}})) << row;

    // A field stored before stays under the game's next score.
    OperatorSets(row + "/level", "3");
    EXPECT_TRUE(allows(Update{{row + "/" + score, Value::Increment(1)}, {row + "/timestamp", 6}})) << row;
    EXPECT_EQ(bob.Get(row), Value::Of({{score, 8}, {"timestamp", 6}, {"level", 3}})) << row;
  }
}

// The game enters a player, and the player's clan, in a week's pool with the time of entering, and every player who
// draws a weekly group reads the whole pool: an entry holds no more than that number.
TEST_F(HostileClientTest, AnEntryInAWeeksPoolHoldsOnlyTheTimeOfEntering) {
  const std::string week = WeekKey(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  RawPlayer ann(sockets, server.Url());
  RawPlayer bob(sockets, server.Url());
  ASSERT_TRUE(Founds(ann, "C", "Cee"));
  const std::string wall(8'000, 'x');
  for (const auto& [pool, entry] :
       {std::pair<std::string, std::string>{"weeklyActiveUserPool/" + week, "users/" + ann.uid},
        {"weeklyActiveTeamPool/" + week, "teams/C"}}) {
    const auto allows = [&](const Update& update) {
      const auto answer = ann.Write(update);
      return answer && !answer->error;
    };
    const std::string path = pool + "/" + entry;
    EXPECT_FALSE(allows(Update{{path, wall}})) << path;
    EXPECT_FALSE(allows(Update{{path, Value::Of({{"x", wall}})}})) << path;
    EXPECT_FALSE(allows(Update{{path + "/x", 1}})) << path;
    EXPECT_FALSE(allows(Update{{path, 1.5}})) << path;
    // As the game enters it, raising the count.
    EXPECT_TRUE(allows(Update{{pool + "/count", 1}, {path, int64_t{1} << 40}})) << path;
    EXPECT_EQ(bob.Get(path), Value(int64_t{1} << 40)) << path;
    EXPECT_EQ(bob.Get(pool + "/count"), Value(1)) << path;
  }
}

}  // namespace
}  // namespace zembrel::realtime

namespace zembrel::realtime {
namespace {

// A request of small removals could hold some 10,000 changes, each judged on the one thread that every write waits for.
TEST_F(HostileClientTest, AWriteHoldsNoMoreChangesThanTheServiceTakesAtOnce) {
  RawPlayer ann(sockets, server.Url());
  const auto writeOf = [&](size_t count) {
    Update update{{"users/" + ann.uid + "/coins", Value(static_cast<int64_t>(count))}};
    for (size_t i = 1; i < count; ++i) update["friends/friendsList/" + ann.uid + "/f" + std::to_string(i)] = nullptr;
    return update;
  };
  const auto refused = ann.Write(writeOf(kMaxChangesPerWrite + 1));
  ASSERT_TRUE(refused && refused->error);
  EXPECT_EQ(refused->error->Code(), ErrorCode::InvalidArgument);
  EXPECT_THAT(refused->error->what(), testing::HasSubstr("at most 2048 changes, not 2049"));
  EXPECT_EQ(ann.Get("users/" + ann.uid + "/coins"), Value());
  // The connection stays, and the most that one write may hold is taken.
  EXPECT_TRUE(Allows(ann, writeOf(kMaxChangesPerWrite)));
  EXPECT_EQ(ann.Get("users/" + ann.uid + "/coins"), Value(static_cast<int64_t>(kMaxChangesPerWrite)));
}

}  // namespace
}  // namespace zembrel::realtime
