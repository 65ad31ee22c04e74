#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>

#include "realtime/rules/rules.h"

namespace zembrel::realtime {

// The path of these keys. A key that comes from stored data may be missing or hostile: the path then names no node.
Path PathOf(std::initializer_list<std::string_view> keys);
// The same keys without a path made of them, valid as long as the list.
Keys KeysOf(std::initializer_list<std::string_view> keys);

// A clan message that asks for lives has no text: none at all, as the game writes it, or the empty one that the service
// gives it. The game reads a content that is a record, a number or true or false as no request.
inline bool IsRequestForLives(const Value& message) {
  const Value& content = message["content"];
  return content.IsNull() || (content.IsString() && content.AsString().empty());
}

inline constexpr std::string_view kPrivateRoot = "private";
// Holds the two players' ids as keys.
inline Path ChatRecord(std::string_view chat) { return PathOf({kPrivateRoot, "chats", chat}); }
inline Path AdmissionRecord(std::string_view clan, std::string_view uid) {
  return PathOf({kPrivateRoot, "admitted", clan, uid});
}
// When an admin last took the player out of the clan, until the player is a member of it again.
inline Path KickRecord(std::string_view clan, std::string_view uid) {
  return PathOf({kPrivateRoot, "kicked", clan, uid});
}
// Exists from the confirmation of the asker's friend request until the asker makes another.
inline Path AnswerRecord(std::string_view asker, std::string_view asked) {
  return PathOf({kPrivateRoot, "answered", asker, asked});
}
// Exists from a friend's answer to a card request until that friend has placed the card.
inline Path CardOwedRecord(std::string_view asker, std::string_view giver, std::string_view card) {
  return PathOf({kPrivateRoot, "cardsOwed", asker, giver, card});
}

// Holds, as keys, the players in whose lists the asker's friend request waits for an answer.
inline Path RequestsSentRecord(std::string_view asker) { return PathOf({kPrivateRoot, "requestsSent", asker}); }

// Holds, as keys, the players whom the sender has invited in that cycle and who have kept the invitation.
inline Path InvitationsSentRecord(std::string_view cycle, std::string_view sender) {
  return PathOf({kPrivateRoot, "invitationsSent", cycle, sender});
}

// Holds, as keys, the players who have raised that week's count of the pool.
inline Path PoolRaisesRecord(std::string_view pool, std::string_view week) {
  return PathOf({kPrivateRoot, "poolRaises", pool, week});
}

// When the player last asked a clan for lives, as the service saw it.
inline Path AskedForLivesRecord(std::string_view uid) { return PathOf({kPrivateRoot, "askedForLives", uid}); }

// Holds, for each clan in whose chat the asker's requests to join wait, how many wait there.
inline Path JoinRequestsRecord(std::string_view asker) { return PathOf({kPrivateRoot, "joinRequests", asker}); }

// Holds, for each friend of the owner, how many raises of the unread count on the owner's entry for that friend the
// friend's messages still allow: one for each message sent to the owner, less one for each raise.
inline Path UnreadAllowedRecord(std::string_view owner) { return PathOf({kPrivateRoot, "unreadAllowed", owner}); }

// Holds the places where a player or a clan has a row on that kind of regional board, as keys.
inline Path PlacesRecord(std::string_view board, std::string_view owner) {
  return PathOf({kPrivateRoot, "places", board, owner});
}

struct Access;

// The private records that a write will add, worked out once, when a rule first asks for them.
class PendingRecords {
 public:
  using Limit = bool (*)(const Access&);

  // Both must outlast it. One that `defersLimits` holds back the limits that count by its records until
  // JudgeDeferred.
  PendingRecords(const Draft& draft, std::string_view writer, bool defersLimits = false)
      : draft(draft), writer(writer), isDeferring(defersLimits) {}
  const std::map<Path, Value>& Get() const;

  // Working the records out reads every node that a change replaces or removes whole, so a limit that counts by them
  // waits until each change of the write has been granted: a write refused for its rights reads none of them. Whether
  // the limit, judged at `a`, waits.
  bool Defers(Limit limit, const Access& a) const;
  // Judges the limits that waited, each as it would have been at once. `me` must outlast it.
  void JudgeDeferred(const std::string& me) const;

  // Whether the writer was a member of the clan before the write, as `judge` finds, asked once for each clan however
  // many of the write's rows ask it. Nothing before the write changes while the rules judge it.
  template <class Judge>
  bool WasMemberOf(std::string_view clan, Judge judge) const {
    for (const auto& [known, isMember] : memberships) {
      if (known == clan) return isMember;
    }
    const bool isMember = judge();
    memberships.emplace_back(clan, isMember);
    return isMember;
  }

  // The size of the node that the rule's pattern matched, as the write leaves it: measured once for each node, however
  // many of the write's changes lie in it, since each would otherwise measure the whole node again. Nothing that the
  // write leaves changes while the rules judge it.
  size_t BytesAfter(const Access& a) const;

  // How many requests for lives the writer posts in the write, whether by their own paths or within a whole chat that
  // it writes: counted once, however many of the write's changes ask.
  size_t RequestsForLivesPosted() const;

 private:
  const Draft& draft;
  std::string_view writer;
  mutable std::optional<std::map<Path, Value>> records;
  mutable std::vector<std::pair<std::string, bool>> memberships;
  mutable std::map<Path, size_t> sizes;
  mutable std::optional<size_t> requestsForLives;
  struct Deferred {
    Limit limit;
    const Pattern* pattern;
    Path path;
  };
  mutable bool isDeferring;
  mutable std::vector<Deferred> deferred;
};

// What a rule sees: the signed-in player, the node that its pattern matched, and the whole tree before and after.
struct Access {
  const std::string& me;
  const Draft& tree;
  const Pattern& pattern;
  // The matched node, or one below it.
  const Path& path;
  const PendingRecords& pending;

  const std::string& operator[](std::string_view variable) const { return pattern.Lookup(variable, path); }
  // The keys of the matched node.
  KeyViews Node() const { return KeyViews(path, pattern.Size()); }
  const Value& Old() const { return tree.Before(Node()); }
  const Value& New() const { return tree.After(Node()); }
  const Value& Before(std::initializer_list<std::string_view> keys) const { return tree.Before(KeysOf(keys)); }
  const Value& After(std::initializer_list<std::string_view> keys) const { return tree.After(KeysOf(keys)); }
};

// The keys of the weeks and the months that a period's entries may be written for at `now`: those of the days around
// it, with room for a device that played offline for a month.
std::set<std::string> PeriodKeysAround(int64_t now);
// Likewise the keys of those days.
std::set<std::string> DayKeysAround(int64_t now);

// A private record as it will stand once the write is stored, so that a count judged by it includes every entry
// that the same write adds or takes away.
Value RecordAfterWrite(const Access& a, const Path& record);
// How many children that record will have, counting no further than `most` + 1.
size_t CountAfterWrite(const Access& a, const Path& record, size_t most);

// A right to a node and to everything below it. Rights add up; what no rule grants is refused.
struct Rule {
  using Test = bool (*)(const Access&);

  Pattern nodes;
  Test read;
  Test write;
};

std::span<const Rule> RuleTable();

}  // namespace zembrel::realtime
