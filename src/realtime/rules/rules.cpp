#include "realtime/rules/rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <map>
#include <ranges>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "realtime/rules/game_keys.h"
#include "realtime/rules/rule.h"

namespace zembrel::realtime {
namespace {

[[noreturn]] void Refuse(std::string_view action, const Path& path) {
  throw Error(ErrorCode::PermissionDenied,
              fmt::format("Permission denied: may not {} \"/{}\"", action, path.ToString()));
}

// The rules that may cover a path with this first key, in the table's order, which decides the refusal that a write
// meets first.
std::span<const Rule* const> RulesUnder(std::string_view first) {
  struct Index {
    std::map<std::string, std::vector<const Rule*>, std::less<>> byKey;
    std::vector<const Rule*> anyKey;
  };
  static const Index kIndex = [] {
    Index index;
    const auto isAnyKey = [](const Rule& rule) { return rule.nodes.Size() == 0 || rule.nodes.KeysAt(0).empty(); };
    for (const Rule& rule : RuleTable()) {
      if (isAnyKey(rule)) continue;
      for (const std::string& key : rule.nodes.KeysAt(0)) index.byKey.try_emplace(key);
    }
    for (const Rule& rule : RuleTable()) {
      const bool coversAll = isAnyKey(rule);
      if (coversAll) index.anyKey.push_back(&rule);
      for (auto& [key, rules] : index.byKey) {
        if (coversAll || rule.nodes.MatchesKey(0, key)) rules.push_back(&rule);
      }
    }
    return index;
  }();
  const auto found = kIndex.byKey.find(first);
  return found == kIndex.byKey.end() ? kIndex.anyKey : found->second;
}

bool IsGranted(Rule::Test Rule::* test, const Caller& caller, const Draft& tree, const Path& path,
               const PendingRecords& pending) {
  if (caller.uid.empty() || path.IsRoot() || path[0] == kPrivateRoot) return false;
  return caller.isDeveloper || std::ranges::any_of(RulesUnder(path[0]), [&](const Rule* rule) {
           return rule->nodes.Covers(path) && (rule->*test)({caller.uid, tree, rule->nodes, path, pending});
         });
}

bool IsGranted(Rule::Test Rule::* test, const Caller& caller, const Draft& tree, const Path& path) {
  return IsGranted(test, caller, tree, path, PendingRecords(tree, caller.uid));
}

// A node that no rule grants whole is judged by its children, which reads all of it first. What a player may change
// child by child (his friends and requests, his invitations, the member list of the clan that he dissolves) is far
// smaller than kMostBytesJudgedByChildren; a larger node is refused before more of it is read.
//
// A node that is not granted as a whole passes if each child that differs does.
bool MayChange(const Caller& caller, const Draft& draft, const PendingRecords& pending, const Path& path,
               const Value& value, const JudgingBudget& budget) {
  if (IsGranted(&Rule::write, caller, draft, path, pending)) return true;
  if (caller.uid.empty() || path.Size() < 2 || path[0] == kPrivateRoot) return false;
  // Whether the node is one whose children the write may change is known only once it is read, so a writer who sends
  // such writes again and again, each refused, would otherwise make every one of them cost that read. A read that
  // would take more than is left stops there, and the write is busy: the node may be no larger than the bound.
  size_t* const bytesLeft = budget && !draft.HasRead(path) ? budget() : nullptr;
  const size_t most = bytesLeft ? std::min(*bytesLeft, kMostBytesJudgedByChildren) : kMostBytesJudgedByChildren;
  const auto busy = [] {
    return Error(ErrorCode::Busy, "The server is busy with this address's writes; try again in a moment");
  };
  if (most == 0) throw busy();
  size_t bytesRead = 0;
  const Value* stored = draft.BeforeAtMost(path, most, &bytesRead);
  if (bytesLeft) *bytesLeft -= std::min(*bytesLeft, bytesRead);
  if (!stored && most < kMostBytesJudgedByChildren) throw busy();
  if (!stored) return false;
  const Value& old = *stored;
  // Two players may race to remove a node. Any other write without effect would let a stranger test a guess, and so
  // would removing a node that he cannot see, if its absence were answered otherwise than its presence.
  if (old == value) return value.IsNull() && IsGranted(&Rule::read, caller, draft, path);
  const auto isScalar = [](const Value& node) { return !node.IsNull() && !node.IsMap(); };
  if (isScalar(old) || isScalar(value)) return false;
  const auto passes = [&](const auto& child) {
    const std::string& key = child.first;
    return old[key] == value[key] || MayChange(caller, draft, pending, path / key, value[key], budget);
  };
  return std::ranges::all_of(old.Children(), passes) && std::ranges::all_of(value.Children(), passes);
}

// Visits each node of the pattern to which the change gives a value.
template <class Visit>
void ForEachWritten(const Pattern& pattern, const Path& path, const Value& value, Visit visit) {
  // No node of the pattern lies under another first key.
  if (!path.IsRoot() && !pattern.MatchesKey(0, path[0])) return;
  if (pattern.Matches(path) && !value.IsNull()) visit(path, value);
  if (path.Size() >= pattern.Size()) return;
  for (const auto& [key, child] : value.Children()) ForEachWritten(pattern, path / key, child, visit);
}

// Visits each node of the pattern that the change lies in or gives a value to: what the write itself gives of them,
// without reading a node that it replaces whole.
template <class Visit>
void ForEachNodeGiven(const Pattern& pattern, const Path& path, const Value& value, Visit visit) {
  if (path.Size() > pattern.Size() && pattern.Covers(path)) return visit(path.Head(pattern.Size()));
  ForEachWritten(pattern, path, value, [&](const Path& node, const Value&) { visit(node); });
}

bool IsKnownFriendMessageType(const Value& kind) {
  return kind == Value(kTextType) || kind == Value(kLifeRequestType) || kind == Value(kCardRequestType);
}

// Requests and gifts wait for an answer, so a flood of texts pushes out older texts first. Each chat is read as its
// screen reads it: a clan's message by its content, a friend's by its kind, of which the game shows only the
// requests for a life or a card as such, and any kind it does not know as nothing. A field that only the other chat
// reads makes no request, or a member could post texts that outlast the clan's gifts and requests.
bool AwaitsAnswer(const Value& message, bool isFriendsChat) {
  if (isFriendsChat) {
    const Value& kind = message["friendMessageType"];
    return kind == Value(kLifeRequestType) || kind == Value(kCardRequestType);
  }
  const Value& content = message["content"];
  return IsRequestForLives(message) || content == Value(kJoinRequestText) || content == Value(kGiftText);
}

// Which messages give way first: texts, then strangers' requests to join, which any number of accounts can post, and
// last the members' requests for lives and the clan's gifts.
int Precedence(const Value& message, bool isFriendsChat) {
  if (!AwaitsAnswer(message, isFriendsChat)) return 0;
  return !isFriendsChat && message["content"] == Value(kJoinRequestText) ? 1 : 2;
}

// Picks the `excess` messages that give way: the oldest of the first kind to go, then of the next. `byAge` is oldest
// first.
std::vector<std::string> Victims(const std::vector<std::pair<std::string, const Value*>>& byAge, size_t excess,
                                 bool isFriendsChat) {
  std::vector<std::string> victims;
  for (int precedence = 0; precedence <= 2; ++precedence) {
    for (const auto& [key, message] : byAge) {
      if (victims.size() == excess) return victims;
      if (Precedence(*message, isFriendsChat) == precedence) victims.push_back(key);
    }
  }
  return victims;
}

// The oldest messages give way once a chat holds more than any screen shows, whatever keys they were posted under.
// Usually a post pushes out one text, which the index of the messages' times finds without reading the chat.
void TrimChat(Draft& draft, const Path& chat) {
  constexpr size_t kLookAhead = 32;
  const size_t count = draft.CountAfter(chat, kMaxChatMessages);
  if (count <= kMaxChatMessages) return;
  const size_t excess = count - kMaxChatMessages;
  const Value oldest = draft.ReadStored({.path = chat,
                                         .orderBy = "createdAt",
                                         .startAt = std::numeric_limits<double>::lowest(),
                                         .limit = excess + kLookAhead});
  const Query byTime{.path = chat, .orderBy = "createdAt"};
  std::vector<std::pair<std::string, const Value*>> byAge;
  for (const auto& [key, message] : byTime.Rows(oldest)) byAge.emplace_back(key, &oldest[key]);
  const bool isFriendsChat = chat[0] == "friends";
  std::vector<std::string> victims = Victims(byAge, excess, isFriendsChat);
  // Where the oldest are all requests, the oldest of them give way rather than a text found by reading the whole
  // chat, which a member could otherwise make every post of his cost.
  if (victims.size() < excess) {
    // Messages without a time: look at all of it.
    const Value& messages = draft.After(chat);
    byAge.clear();
    for (const auto& [key, message] : byTime.Rows(messages)) byAge.emplace_back(key, &messages[key]);
    victims = Victims(byAge, messages.Children().size() - std::min(messages.Children().size(), kMaxChatMessages),
                      isFriendsChat);
  }
  for (const std::string& key : victims) draft.Amend(chat / key, nullptr);
}

void AddEntriesIn(const Pattern& pattern, const Path& path, const Value& node, std::set<Path>& entries) {
  if (path.Size() == pattern.Size()) {
    entries.insert(path);
    return;
  }
  for (const auto& [key, child] : node.Children()) {
    if (pattern.MatchesKey(path.Size(), key)) AddEntriesIn(pattern, path / key, child, entries);
  }
}

// The entries of a pattern that a write may touch, each once: those that its changes lie in, seen in the changes' own
// paths, which last as long as the draft is left as it is, and those below a change. None is both, because changes
// do not overlap.
class Entries {
 public:
  explicit Entries(const Pattern& pattern) : pattern(pattern) {}

  // Adds the entries that the change may touch: the one it lies in, or those it writes and those that it replaces or
  // removes at once, however far above them it lies, as the operator may.
  void AddWritten(const Draft& draft, const Path& path, const Value& value) {
    if (!path.IsRoot() && !pattern.MatchesKey(0, path[0])) return;
    if (pattern.Covers(path)) {
      // The changes are in order, so those in one entry follow each other.
      const auto size = static_cast<ptrdiff_t>(pattern.Size());
      if (within.empty() || !std::equal(path.begin(), path.begin() + size, within.back()->begin())) {
        within.push_back(&path);
      }
      return;
    }
    ForEachWritten(pattern, path, value, [&](const Path& entry, const Value&) { below.insert(entry); });
    if (path.Size() >= pattern.Size()) return;
    for (size_t depth = 0; depth < path.Size(); ++depth) {
      if (!pattern.MatchesKey(depth, path[depth])) return;
    }
    AddEntriesIn(pattern, path, draft.Before(path), below);
  }

  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Path* path : within) visit(static_cast<Keys>(KeyViews(*path, pattern.Size())));
    for (const Path& entry : below) visit(static_cast<Keys>(KeyViews(entry)));
  }

 private:
  const Pattern& pattern;
  std::vector<const Path*> within;
  std::set<Path> below;
};

// The asker of a request to join, or "" for any other message.
std::string AskerOf(const Value& message) {
  const bool isRequest = message["content"] == Value(kJoinRequestText) && message["userId"].IsString();
  return isRequest && IsValidKey(message["userId"].AsString()) ? message["userId"].AsString() : std::string();
}

// The clan whose record a change leaves removed, whether it removes the record whole or field by field.
const std::string* ClanDissolvedBy(const Draft& draft, const Path& path) {
  if (path.Size() < 2 || path[0] != "clans") return nullptr;
  const KeyViews clan(path, 2);
  return draft.Existed(clan) && !draft.ExistsAfter(clan) ? &path[1] : nullptr;
}

// The clan whose record a change leaves made, whether it gives the record whole or field by field.
const std::string* ClanFoundedBy(const Draft& draft, const Path& path) {
  if (path.Size() < 2 || path[0] != "clans") return nullptr;
  const KeyViews clan(path, 2);
  return !draft.Existed(clan) && draft.ExistsAfter(clan) ? &path[1] : nullptr;
}

// The clan message that the write adds is the writer's request for lives.
bool PostsRequestForLives(const Draft& draft, Keys message, std::string_view writer) {
  if (writer.empty() || draft.Existed(message)) return false;
  const Value& posted = draft.After(message);
  return IsRequestForLives(posted) && posted["userId"] == Value(std::string(writer));
}

// What the service must remember of a write where no player can read or forge it.
std::map<Path, Value> PrivateRecordsOf(const Draft& draft, std::string_view writer) {
  static const Pattern kChatKey("friends/friendsList/$owner/$friend/chatKey");
  static const Pattern kFriendRequest("friends/friendsList/$asked/$asker/isRequest");
  static const Pattern kFriendEntry("friends/friendsList/$asked/$asker");
  static const Pattern kInvitationEntry("eventInvitations/$cycle/$invited/$sender");
  static const Pattern kClanMessage("messages/$clan/$message");
  static const Pattern kFriendMessage("friends/friendsChat/$chat/$message");
  static const Pattern kInvitation("users/$uid/JoinClanRequest");
  static const Pattern kJoining("members/$clan/$uid/createdAt");
  static const Pattern kMember("members/$clan/$uid");
  static const Pattern kCardRequest("card/cardRequestList/$uid/$card");
  static const Pattern kCardGiven("card/cardCollectedList/$uid/$sender");
  static const Pattern kPoolCount("weeklyActiveUserPool|weeklyActiveTeamPool/$week/count");
  static const Pattern kRegionalRow(
      "localUsersLeaderboard|countryUsersLeaderboard|localClansLeaderboard|countryClansLeaderboard/$place/$owner");

  std::map<Path, Value> records;
  Entries regionalRows(kRegionalRow);
  Entries friendEntries(kFriendEntry);
  Entries invitationEntries(kInvitationEntry);
  Entries clanMessages(kClanMessage);
  Entries members(kMember);
  // Those that the write names by their own path or by their fields: a message that a write above it adds is not
  // counted, which allows its writer fewer raises, never more.
  std::set<Path> friendMessages;
  for (const auto& [path, value] : draft.Written()) {
    // An operator who restores the whole tree brings its records along.
    if (path.IsRoot() || path[0] == kPrivateRoot) return {};
    if (kFriendMessage.Covers(path)) friendMessages.insert(path.Head(kFriendMessage.Size()));
    // A dissolved clan leaves nobody waiting to rejoin it.
    if (const std::string* clan = ClanDissolvedBy(draft, path))
      records[PathOf({kPrivateRoot, "kicked", *clan})] = nullptr;
    friendEntries.AddWritten(draft, path, value);
    invitationEntries.AddWritten(draft, path, value);
    regionalRows.AddWritten(draft, path, value);
    clanMessages.AddWritten(draft, path, value);
    members.AddWritten(draft, path, value);
    ForEachWritten(kChatKey, path, value, [&](const Path& node, const Value& chat) {
      if (draft.Before(node) != chat) records.try_emplace(AnswerRecord(node[2], node[3]), true);
      if (!IsValidKey(chat.AsString()) || draft.Existed(ChatRecord(chat.AsString()))) return;
      records[ChatRecord(chat.AsString())] = Value::Of({{node[2], true}, {node[3], true}});
    });
    ForEachWritten(kFriendRequest, path, value, [&](const Path& node, const Value& isRequest) {
      if (isRequest.AsBool() && !draft.Before(node).AsBool()) records[AnswerRecord(node[3], node[2])] = nullptr;
    });
    ForEachWritten(kInvitation, path, value, [&](const Path& node, const Value& clan) {
      // A player may write an invitation back as it is, which must not renew it. An admin's accept renews it even so:
      // the player's record may still name the clan from an accept that a join has used up and a kick has ended. Only
      // the clan's admin, with the player's request open, accepts: another admin who kicks the player by writing his
      // whole record carries the invitation along unchanged, and that is no accept.
      const std::string& invited = clan.AsString();
      if (!IsValidKey(invited)) return;
      const bool isAccept = !writer.empty() && node[1] != writer &&
                            draft.Before(PathOf({"clans", invited, "adminId"})).AsString() == writer &&
                            draft.Before(JoinRequestsRecord(node[1]) / invited).AsInt() > 0;
      if (draft.Before(node) == clan && !isAccept) return;
      records[AdmissionRecord(invited, node[1])] = true;
    });
    ForEachWritten(kJoining, path, value, [&](const Path& node, const Value&) {
      records.try_emplace(AdmissionRecord(node[1], node[2]));
      records.try_emplace(KickRecord(node[1], node[2]));
    });
    ForEachWritten(kCardGiven, path, value, [&](const Path& node, const Value& card) {
      records.try_emplace(CardOwedRecord(node[2], node[3], card.AsString()));
    });
    // A stale count is kept as it was, so only one that the writer raises is after the write above what it was.
    ForEachWritten(kPoolCount, path, value, [&](const Path& node, const Value&) {
      if (!writer.empty() && draft.After(node).AsDouble() > draft.Before(node).AsDouble()) {
        records[PoolRaisesRecord(node[0], node[1]) / writer] = true;
      }
    });
    // A friend who clears a request owes the card, which the game places in a write of its own.
    if (kCardRequest.Covers(path) && path[2] != writer) {
      const Path request = path.Head(kCardRequest.Size());
      if (!draft.Before(request).IsNull() && draft.After(request).IsNull()) {
        records.try_emplace(CardOwedRecord(request[2], writer, request[3]), true);
      }
    }
  }
  regionalRows.ForEach([&](Keys row) {
    const bool existed = draft.Existed(row);
    const bool exists = draft.ExistsAfter(row);
    if (existed != exists) records[PlacesRecord(row[0], row[2]) / row[1]] = exists ? Value(true) : Value();
  });
  // By the owner of the list and the friend who writes there.
  std::map<std::pair<std::string, std::string>, int64_t> unreadAllowed;
  std::set<std::pair<std::string, std::string>> readBy;
  friendEntries.ForEach([&](Keys entry) {
    const bool waited = draft.Before(KeysOf({entry[0], entry[1], entry[2], entry[3], "isRequest"})).AsBool();
    const bool waits = draft.After(KeysOf({entry[0], entry[1], entry[2], entry[3], "isRequest"})).AsBool();
    if (waited != waits) records[RequestsSentRecord(entry[3]) / entry[2]] = waits ? Value(true) : Value();
    const Value& after = draft.After(KeysOf({entry[0], entry[1], entry[2], entry[3], "newMessageCount"}));
    // The owner who reads the messages leaves no raise to the friend beyond those still to come for messages sent
    // before.
    if (!writer.empty() && entry[2] == writer && entry[3] != writer && after == Value(0)) {
      readBy.emplace(std::string(entry[2]), std::string(entry[3]));
      unreadAllowed.try_emplace({std::string(entry[2]), std::string(entry[3])}, 0);
    }
    if (writer.empty() || entry[3] != writer || entry[2] == writer) return;
    // The rules let a friend raise it by one at most.
    const Value& before = draft.Before(KeysOf({entry[0], entry[1], entry[2], entry[3], "newMessageCount"}));
    if (after.IsInt() && after.AsInt() > 0 && after.AsInt() - 1 == before.AsInt()) {
      --unreadAllowed[{std::string(entry[2]), std::string(writer)}];
    }
  });
  // A message that its own sender removes takes back the raise it allowed. The game removes none of its own while the
  // friendship lasts, and the last friend to leave removes the whole chat, which is not counted here. A message of a
  // kind that the game does not know shows nothing in the chat, so it allows no raise either.
  std::map<std::pair<std::string, std::string>, int64_t> unreadRemoved;
  for (const Path& message : friendMessages) {
    if (writer.empty() || draft.Existed(message) == draft.ExistsAfter(message)) continue;
    const bool removed = draft.Existed(message);
    const Value& sent = removed ? draft.Before(message) : draft.After(message);
    if (!IsKnownFriendMessageType(sent["friendMessageType"])) continue;
    const std::string& receiver = sent["receiveId"].AsString();
    if (sent["sendId"] == Value(std::string(writer)) && IsValidKey(receiver)) {
      ++(removed ? unreadRemoved : unreadAllowed)[{receiver, std::string(writer)}];
    }
  }
  for (const auto& [pair, removed] : unreadRemoved) unreadAllowed.try_emplace(pair, 0);
  for (const auto& [pair, change] : unreadAllowed) {
    const Path record = UnreadAllowedRecord(pair.first) / pair.second;
    const int64_t before = draft.Before(record).AsInt();
    int64_t allowed = before + change;
    // What was allowed is taken back no further than 0, so a raise that runs ahead of its message stays allowed.
    if (const auto removed = unreadRemoved.find(pair); removed != unreadRemoved.end()) {
      allowed = std::max(allowed - removed->second, std::min<int64_t>(allowed, 0));
    }
    if (readBy.contains(pair)) allowed = std::min<int64_t>(allowed, 0);
    if (allowed != before) records[record] = allowed != 0 ? Value(allowed) : Value();
  }
  invitationEntries.ForEach([&](Keys entry) {
    const bool existed = draft.Existed(entry);
    const bool exists = draft.ExistsAfter(entry);
    if (existed != exists)
      records[InvitationsSentRecord(entry[1], entry[3]) / entry[2]] = exists ? Value(true) : Value();
  });
  // A member whom another player takes out of the list was kicked by its admin, as the rules allow no one else.
  members.ForEach([&](Keys entry) {
    if (writer.empty() || entry[2] == writer || !draft.Existed(entry) || draft.ExistsAfter(entry)) return;
    records[KickRecord(entry[1], entry[2])] = draft.Now();
    records[AdmissionRecord(entry[1], entry[2])] = nullptr;
  });
  std::map<std::pair<std::string, std::string>, int64_t> joinRequests;
  clanMessages.ForEach([&](Keys message) {
    if (PostsRequestForLives(draft, message, writer)) records[AskedForLivesRecord(writer)] = draft.Now();
    const std::string asked = AskerOf(draft.Before(message));
    const std::string asks = AskerOf(draft.After(message));
    if (asked == asks) return;
    if (!asked.empty()) --joinRequests[{asked, std::string(message[1])}];
    if (!asks.empty()) ++joinRequests[{asks, std::string(message[1])}];
  });
  for (const auto& [request, change] : joinRequests) {
    const Path record = JoinRequestsRecord(request.first) / request.second;
    const int64_t waiting = draft.Before(record).AsInt() + change;
    if (change != 0) records[record] = waiting > 0 ? Value(waiting) : Value();
  }
  return records;
}

// A clan that its last member dissolves takes along its rows, chat and entries, whatever the write left of them, so
// that founding and dissolving clans again and again leaves nothing behind.
void RemoveTracesOfClan(Draft& draft, const std::string& clan) {
  for (const char* node : {"members", "messages", "clansLeaderboard"}) draft.Amend(PathOf({node, clan}), nullptr);
  for (const char* board : {"localClansLeaderboard", "countryClansLeaderboard"}) {
    for (const auto& [place, row] : draft.Before(PlacesRecord(board, clan)).Children()) {
      draft.Amend(PathOf({board, place, clan}), nullptr);
    }
  }
  for (const std::string& period : PeriodKeysAround(draft.Now())) {
    draft.Amend(PathOf({"monthlyClansLeaderboard", period, clan}), nullptr);
    draft.Amend(PathOf({"weeklyActiveTeamPool", period, "teams", clan}), nullptr);
  }
  const Path entry = PathOf({"clanNames", ClanNameKey(draft.Before(PathOf({"clans", clan, "name"})).AsString())});
  const Value names = draft.After(entry);
  std::vector<Value> others;
  for (const auto& [index, id] : names["id"].Children()) {
    if (id != Value(clan)) others.push_back(id);
  }
  if (others.size() == names["id"].Children().size()) return;
  draft.Amend(entry, others.empty() ? Value() : Value::Of({{"name", names["name"]}, {"id", Value::List(others)}}));
}

// A clan founded enters the index of names in the write that founds it, so that a founder's game killed before its own
// entry went out leaves no clan that nobody finds by its name. The founder's entry, when it comes, finds it there.
void IndexFoundedClan(Draft& draft, const std::string& clan) {
  const Value& name = draft.After(PathOf({"clans", clan, "name"}));
  if (!name.IsString() || name.AsString().size() > kMaxKeyBytes) return;
  const Path entry = PathOf({"clanNames", ClanNameKey(name.AsString())});
  const Value names = draft.After(entry);
  std::vector<Value> ids;
  for (const auto& [index, id] : names["id"].Children()) {
    if (id == Value(clan)) return;
    ids.push_back(id);
  }
  ids.emplace_back(clan);
  const Value& kept = names["name"];
  draft.Amend(entry, Value::Of({{"name", kept.IsString() && !kept.AsString().empty() ? kept : name},
                                {"id", Value::List(ids)}}));
}

// The chats of two friends that the write leaves named by neither one's entry for the other. No game reads them again,
// and without their removal two players could leave a full chat behind at each new friendship.
std::set<std::string> ChatsLeftBehind(const Draft& draft, const Entries& friendEntries) {
  std::set<std::string> chats;
  friendEntries.ForEach([&](Keys entry) {
    const std::string_view one = entry[2];
    const std::string_view other = entry[3];
    const auto chatOf = [&](bool isAfter, std::string_view owner, std::string_view friendId) {
      if (isAfter) return draft.After(KeysOf({"friends", "friendsList", owner, friendId, "chatKey"})).AsString();
      return draft.Before(KeysOf({"friends", "friendsList", owner, friendId, "chatKey"})).AsString();
    };
    const std::string named[] = {chatOf(true, one, other), chatOf(true, other, one)};
    for (const std::string& chat : {chatOf(false, one, other), chatOf(false, other, one)}) {
      if (!IsValidKey(chat) || std::ranges::find(named, chat) != std::end(named)) continue;
      const Value& players = draft.Before(ChatRecord(chat));
      if (players[std::string(one)].AsBool() && players[std::string(other)].AsBool()) chats.insert(chat);
    }
  });
  return chats;
}

// The clan boards whose rows show a clan's member count, each with the depth of its rows.
constexpr std::pair<std::string_view, size_t> kClanBoards[] = {
    {"clansLeaderboard", 2}, {"localClansLeaderboard", 3}, {"countryClansLeaderboard", 3}};

// Notes each clan whose row a change may give a member count, and each regional row that it writes, by its board,
// place and clan. A change below a row reaches the count only at the count itself.
void AddClanRowsWritten(const Path& path, const Value& value, std::set<std::string>& clans, std::set<Path>& rows) {
  for (const auto& [board, depth] : kClanBoards) {
    if (path.IsRoot() || path[0] != board || path.Size() < depth - 1) continue;
    if (path.Size() > depth && path[depth] != "nom") return;
    const auto note = [&](const Path& row) {
      clans.insert(row[depth - 1]);
      if (depth > 2) rows.insert(row);
    };
    if (path.Size() >= depth) return note(path.Head(depth));
    for (const auto& [clan, row] : value.Children()) note(path / clan);
    return;
  }
}

// A clan's rows count its members as the service does, whatever a member or one who joins for a moment writes there:
// else he could put a count past the clan's capacity on them, and no player would find the clan among those with room.
void CountMembersOnRows(Draft& draft, const std::string& clan, int64_t members, const std::set<Path>& rowsWritten) {
  std::set<Path> rows{PathOf({"clansLeaderboard", clan})};
  for (const auto& [board, depth] : kClanBoards) {
    if (depth == 2) continue;
    for (const auto& [place, row] : draft.Before(PlacesRecord(board, clan)).Children()) {
      rows.insert(PathOf({board, place, clan}));
    }
  }
  for (const Path& row : rowsWritten) {
    if (row[row.Size() - 1] == clan) rows.insert(row);
  }
  for (const Path& row : rows) {
    if (draft.ExistsAfter(row) && draft.After(row / "nom") != Value(members)) draft.Amend(row / "nom", members);
  }
}

}  // namespace

// The days around the service's clock, with room for a device that played offline for a month.
template <class Visit>
void ForEachDayAround(int64_t now, Visit visit) {
  using namespace std::chrono;
  constexpr int kDaysAround = 40;
  const sys_days today = floor<days>(sys_time<milliseconds>(milliseconds(now)));
  for (int offset = -kDaysAround; offset <= kDaysAround; ++offset) visit(today + days(offset));
}

std::set<std::string> PeriodKeysAround(int64_t now) {
  std::set<std::string> keys;
  ForEachDayAround(now, [&](std::chrono::sys_days day) {
    keys.insert(WeekKey(day));
    keys.insert(MonthKey(std::chrono::year_month_day(day)));
  });
  return keys;
}

std::set<std::string> DayKeysAround(int64_t now) {
  std::set<std::string> keys;
  ForEachDayAround(now, [&](std::chrono::sys_days day) { keys.insert(DayKey(std::chrono::year_month_day(day))); });
  return keys;
}

const std::map<Path, Value>& PendingRecords::Get() const {
  if (!records) records = PrivateRecordsOf(draft, writer);
  return *records;
}

bool PendingRecords::Defers(Limit limit, const Access& a) const {
  if (!isDeferring) return false;
  deferred.push_back({limit, &a.pattern, a.path});
  return true;
}

void PendingRecords::JudgeDeferred(const std::string& me) const {
  isDeferring = false;
  for (const auto& [limit, pattern, path] : std::exchange(deferred, {})) limit({me, draft, *pattern, path, *this});
}

// A new message lies in what the write itself gives, so only that is looked at: the rules ask this before they have
// granted the write's other changes, and a chat that one of them replaces whole is not read for it.
size_t PendingRecords::RequestsForLivesPosted() const {
  static const Pattern kClanMessage("messages/$clan/$message");
  if (requestsForLives) return *requestsForLives;
  std::set<Path> messages;
  for (const auto& [path, value] : draft.Written()) {
    ForEachNodeGiven(kClanMessage, path, value, [&](const Path& message) { messages.insert(message); });
  }
  const auto isPosted = [&](const Path& message) { return PostsRequestForLives(draft, KeyViews(message), writer); };
  requestsForLives = static_cast<size_t>(std::ranges::count_if(messages, isPosted));
  return *requestsForLives;
}

size_t PendingRecords::BytesAfter(const Access& a) const {
  auto [size, isNew] = sizes.try_emplace(a.path.Head(a.pattern.Size()));
  if (isNew) size->second = BytesOf(a.New());
  return size->second;
}

Value RecordAfterWrite(const Access& a, const Path& record) {
  Value node = a.tree.Before(record);
  const auto& pending = a.pending.Get();
  for (auto entry = pending.lower_bound(record); entry != pending.end() && record.Contains(entry->first); ++entry) {
    node.Set(entry->first.Tail(record.Size()), entry->second);
  }
  return node;
}

size_t CountAfterWrite(const Access& a, const Path& record, size_t most) {
  const auto& pending = a.pending.Get();
  size_t added = 0;
  size_t removed = 0;
  for (auto entry = pending.lower_bound(record); entry != pending.end() && record.Contains(entry->first); ++entry) {
    if (entry->first.Size() != record.Size() + 1) continue;
    const bool existed = a.tree.Existed(entry->first);
    const bool exists = !entry->second.IsNull();
    added += exists && !existed;
    removed += existed && !exists;
  }
  return a.tree.CountAfter(record, most + removed) + added - removed;
}

Path PathOf(std::initializer_list<std::string_view> keys) {
  auto path = Path::OfKeys({keys.begin(), keys.size()});
  return path ? *std::move(path) : Path(kPrivateRoot) / "nothing";
}

Keys KeysOf(std::initializer_list<std::string_view> keys) {
  static constexpr std::array<std::string_view, 2> kNothing = {kPrivateRoot, "nothing"};
  if (keys.size() > kMaxDepth || !std::ranges::all_of(keys, IsValidKey)) return kNothing;
  return {keys.begin(), keys.size()};
}

bool MayRead(const Caller& caller, const Draft& tree, const Path& path) {
  return IsGranted(&Rule::read, caller, tree, path);
}

void CheckRead(const Caller& caller, const Draft& tree, const Path& path) {
  if (!MayRead(caller, tree, path)) Refuse("read", path);
}

void CheckWrite(const Caller& caller, const Draft& draft, const JudgingBudget& budget) {
  const PendingRecords pending(draft, caller.uid, true);
  for (const auto& [path, value] : draft.Written()) {
    if (!MayChange(caller, draft, pending, path, value, budget)) Refuse("change", path);
  }
  pending.JudgeDeferred(caller.uid);
}

void AddPrivateRecords(Draft& draft, std::string_view writer) {
  for (auto& [path, value] : PrivateRecordsOf(draft, writer)) draft.Add({path, std::move(value)});
}

void AddServiceValues(Draft& draft, std::string_view writer) {
  static const Pattern kClanMessage("messages/$clan/$message");
  static const Pattern kFriendMessage("friends/friendsChat/$chat/$message");
  static const Pattern kFriendEntry("friends/friendsList/$asked/$asker");
  static const Pattern kBankedLife("lives/$owner/items/$item");
  static const Pattern kSharedCounters[] = {"weeklyActiveUserPool|weeklyActiveTeamPool/$week/count",
                                            "backgroundToForegroundADShowTimes/$day",
                                            "adventureTotalClickCount|classicTotalClickCount"};
  if (writer.empty()) return;
  std::set<std::string> memberLists;
  std::set<Path> clanRowsWritten;
  std::set<Path> chats;
  std::set<Path> newMessages;
  std::set<Path> newFriendMessages;
  std::set<Path> newLives;
  // A node is new where the write gives it whole, or by its fields.
  const auto addNew = [&](const Pattern& pattern, const Path& path, const Value& value, std::set<Path>& found) {
    const auto add = [&](const Path& node) {
      if (!draft.Existed(node) && draft.ExistsAfter(node)) found.insert(node);
    };
    ForEachNodeGiven(pattern, path, value, add);
  };
  std::map<Path, Value> counters;
  std::set<std::string> dissolved;
  std::set<std::string> founded;
  Entries friendEntries(kFriendEntry);
  for (const auto& [path, value] : draft.Written()) {
    if (path.IsRoot() || path[0] == kPrivateRoot) return;
    friendEntries.AddWritten(draft, path, value);
    if (const std::string* clan = ClanDissolvedBy(draft, path)) dissolved.insert(*clan);
    if (const std::string* clan = ClanFoundedBy(draft, path)) founded.insert(*clan);
    if (path[0] == "members") {
      // A member's own fields leave the count as it is.
      const KeyViews entry(path, 3);
      const bool mayCount = path.Size() <= 2 || draft.Existed(entry) != draft.ExistsAfter(entry);
      if (path.Size() >= 2 && mayCount) memberLists.insert(path[1]);
      if (path.Size() == 1)
        std::ranges::copy(value.Children() | std::views::keys, std::inserter(memberLists, memberLists.end()));
    }
    AddClanRowsWritten(path, value, memberLists, clanRowsWritten);
    addNew(kClanMessage, path, value, newMessages);
    addNew(kFriendMessage, path, value, newFriendMessages);
    addNew(kBankedLife, path, value, newLives);
    for (const Pattern& counter : kSharedCounters) {
      ForEachWritten(counter, path, value, [&](const Path& node, const Value& number) {
        if (number.AsDouble() < draft.Before(node).AsDouble()) counters[node] = draft.Before(node);
      });
    }
  }
  // Before any amendment, while the paths that the entries were seen in stand.
  const std::set<std::string> chatsLeftBehind = ChatsLeftBehind(draft, friendEntries);
  // A chat shows who wrote when as the service saw it, and a player's name as his record gives it.
  for (const Path& message : newMessages) {
    const Value name = draft.After(PathOf({"users", draft.After(message / "userId").AsString(), "name"}));
    draft.Amend(message / "createdAt", draft.Now());
    draft.Amend(message / "name", name.IsString() && name.AsString().size() <= kMaxKeyBytes ? name : Value());
    // A request for lives comes without a text. An empty one puts it in the index of texts, where the chat finds its
    // open requests however many texts follow them.
    if (draft.After(message / "content").IsNull()) draft.Amend(message / "content", "");
  }
  for (const Path& message : newFriendMessages) draft.Amend(message / "createdAt", draft.Now());
  for (const std::set<Path>* messages : {&newMessages, &newFriendMessages}) {
    for (const Path& message : *messages) chats.insert(message.Parent());
  }
  // A life in another's bank names its giver as his record does, and its time as the service saw it. The record is
  // read only for such a life, not for every write.
  std::erase_if(newLives, [&](const Path& life) { return life[1] == writer; });
  const Value giver = newLives.empty() ? Value() : draft.After(PathOf({"users", writer, "name"}));
  for (const Path& life : newLives) {
    Value::Map item{{"createdAt", draft.Now()}};
    if (giver.IsString() && giver.AsString().size() <= kMaxKeyBytes) item.emplace("name", giver);
    draft.Amend(life, Value(std::move(item)));
  }
  // A stale copy of a shared counter never takes it back.
  for (auto& [path, value] : counters) draft.Amend(path, std::move(value));
  for (const Path& chat : chats) TrimChat(draft, chat);
  for (const std::string& clan : dissolved) RemoveTracesOfClan(draft, clan);
  for (const std::string& clan : founded) IndexFoundedClan(draft, clan);
  for (const std::string& chat : chatsLeftBehind) draft.Amend(PathOf({"friends", "friendsChat", chat}), nullptr);
  for (const std::string& clan : memberLists) {
    const Path count = PathOf({"clans", clan, "nom"});
    if (draft.After(count.Parent()).IsNull()) continue;
    const auto members = static_cast<int64_t>(draft.After(PathOf({"members", clan})).Children().size());
    if (draft.After(count) != Value(members)) draft.Amend(count, members);
    CountMembersOnRows(draft, clan, members, clanRowsWritten);
  }
}

std::vector<Pattern> BoardIndexes() {
  return {
      "usersLeaderboard/$row/level|bestScore|adventureLevel",
      "localUsersLeaderboard|countryUsersLeaderboard/$place/$row/level|bestScore|adventureLevel",
      "clansLeaderboard/$row/score|bestScore|adventureLevel|nom|name|region",
      "localClansLeaderboard|countryClansLeaderboard/$place/$row/score|bestScore|adventureLevel",
      "monthlyUsersLeaderboard/$month/$row/userMonthlyScore",
      "monthlyClansLeaderboard/$month/$row/clansMonthlyScore",
      // Chats are read by pages of the newest, and their open requests apart from the texts.
      "messages/$clan/$message/createdAt|content",
      "friends/friendsChat/$chat/$message/createdAt",
  };
}

}  // namespace zembrel::realtime
