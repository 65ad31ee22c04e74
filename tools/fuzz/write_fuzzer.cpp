// Feeds a player's arbitrary write to the rules and then the service's own additions, on a small world of clans,
// friends and chats, as a round stores it. Anything but an Error is a fault, and so is a write that the rules grant a
// player and that changes the limits or the service's private records by changes of its own.
#include <cstdlib>
#include <memory>

#include "realtime/rules/rules.h"
#include "realtime/store/store.h"

namespace {

using namespace zembrel::realtime;

// ada is the admin of clan A with bob; dan is alone in the closed clan B; eve has no clan, is friends with ada, and
// asks for a card and to join B.
constexpr const char* kWorld = R"({
  "env": {"helpsPerRequest": 3, "clanCapacity": 4, "maxMsgLength": 20},
  "users": {"ada": {"clanId": "A"}, "bob": {"clanId": "A", "gem": 4}, "dan": {"clanId": "B"}, "eve": {"name": "Eve"}},
  "userStats": {"bob": {"gem": 4}},
  "usersLeaderboard": {"bob": {"level": 3, "clanName": "Ace"}},
  "clansLeaderboard": {"A": {"name": "Ace", "score": 7}},
  "clans": {"A": {"name": "Ace", "adminId": "ada", "nom": 2}, "B": {"name": "Bee", "adminId": "dan", "nom": 1,
            "clanType": false}},
  "members": {"A": {"ada": {"createdAt": 1}, "bob": {"createdAt": 2}}, "B": {"dan": {"createdAt": 1}}},
  "messages": {"A": {"help": {"userId": "bob", "lives": 1, "createdAt": 3}, "text": {"userId": "ada", "content": "hi"}},
               "B": {"join": {"userId": "eve", "content": "JOIN_CLAN_REQUEST", "createdAt": 4}}},
  "lives": {"bob": {"cnt": 1}},
  "friends": {"friendsList": {"ada": {"eve": {"chatKey": "AE", "isRequest": false, "isStillFriend": true}},
                              "eve": {"ada": {"chatKey": "AE", "isRequest": false, "isStillFriend": true}}},
              "friendsChat": {"AE": {"m": {"sendId": "eve", "receiveId": "ada", "content": "3-12"}}}},
  "card": {"cardRequestList": {"eve": {"3-12": {"AE": "m"}}}}
})";

constexpr const char* kPlayers[] = {"ada", "bob", "dan", "eve"};
constexpr int64_t kNow = 1'772'442'000'000;

struct World {
  World() {
    Transaction transaction(*store, Store::Access::Write);
    Tree tree(*store, BoardIndexes());
    Draft seed(tree, SIZE_MAX, MakeChanges(Path(), Value::FromJson(kWorld).Children()), kNow);
    AddPrivateRecords(seed, "");
    seed.Store();
    transaction.Commit();
  }
  std::unique_ptr<Store> store = OpenStore(":memory:");
};

// The first byte names the player; the rest is the write's changes as the protocol sends them, a list of
// {"p": path, "v": value} where a change without a value removes the node.
void Try(std::string_view input) {
  static World world;
  if (input.empty()) return;
  const std::string me = kPlayers[static_cast<unsigned char>(input[0]) % std::size(kPlayers)];
  Changes changes = ChangesFrom(Value::FromJson(input.substr(1)));
  Validate(changes);
  // Never committed: each write meets the world as it was seeded.
  const Transaction transaction(*world.store, Store::Access::Write);
  Tree tree(*world.store, BoardIndexes());
  Draft draft(tree, 32 << 20, std::move(changes), kNow);
  CheckWrite(Caller{me}, draft);
  // A removal of what is not there changes nothing, and is granted to whoever may read the node.
  for (const Change& change : draft.Written()) {
    const bool isServices = change.path[0] == "private" || change.path[0] == "env";
    if (isServices && draft.Before(change.path) != change.value) std::abort();
  }
  AddServiceValues(draft, me);
  AddPrivateRecords(draft, me);
  draft.Store();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  try {
    Try({bytes, size});
  } catch (const Error&) {
    // Refused, as most writes are.
  }
  return 0;
}
