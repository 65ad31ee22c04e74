#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "social/backend/commit.h"
#include "social/backend/readers.h"

// Counters and values of single nodes. An increment of a whole number is an addition that the service makes to what
// the node holds, so two devices that add at the same moment both count. One of a fraction or a text reads the node and
// writes the result back: on one device those take turns for each node, so none is lost, but two devices that add at
// the same moment can lose one.
namespace zembrel::social {

// What can be added to a node. A missing node counts as 0 or "", and a text is appended.
class Addend {
 public:
  Addend(int amount) : kind(Kind::Int), amount(amount) {}
  Addend(std::int64_t amount) : kind(Kind::Long), amount(amount) {}
  Addend(float amount) : kind(Kind::Float), amount(amount) {}
  Addend(std::string text) : kind(Kind::Text), amount(std::move(text)) {}
  Addend(const char* text) : Addend(std::string(text)) {}
  Addend(bool) = delete;
  Addend(double) = delete;

  // Integers stop at the limits of their type.
  Value AddTo(const Value& stored) const;
  // The amount, when it is a whole number: what the service adds itself.
  std::optional<std::int64_t> Whole() const;
  std::string ToString() const { return ToStringValue(amount); }

 private:
  enum class Kind { Int, Long, Float, Text };

  Kind kind;
  Value amount;
};

// The sum, without writing it.
Task<Value> GetIncResultAsync(DbRef dbRef, Addend addend);

// A `ServiceError` of these two carries "dbRef" and "addend".
Task<> IncAsync(DbRef dbRef, Addend addend);
Task<> IncWithLvAsync(DbRef dbRef, Addend addend);

// "WithLv": for a linked account, the same update writes the player's level back.
Task<> SetValueWithLvAsync(DbRef dbRef, Value value);

// An addition that the service makes to what it holds, so that none is lost between devices, with the level beside it.
// Ends when the service has answered.
Task<> AddWithLvAsync(DbRef dbRef, std::int64_t amount);
// The same, with a ceiling that the service keeps: two devices that add at once never take the node past `most`. What
// goes with the addition (`alongside`, each a node and its value) is in the same update, so that the service stores
// all of it or none.
Task<> AddUpToWithLvAsync(DbRef dbRef, std::int64_t amount, std::int64_t most,
                          std::vector<std::pair<DbRef, Value>> alongside = {});
// Moves the moment a node holds (milliseconds) on by `amount`, starting from `from` when what it holds is earlier or
// missing, as a period that has already ended starts again now. Both steps are made by the service, a raise to `from`
// and then an addition, sent one after the other in the node's turn, so two devices that extend at once both count.
// With the level beside them.
Task<> ExtendWithLvAsync(DbRef dbRef, std::int64_t from, std::int64_t amount);
// A spend that this device decides at once on its own copy of the node, which holds every write still queued, so that
// it needs no link: the copy that it keeps current, or offline the one it holds. Online, a node that it does not keep
// current is read from the service first, since its copy may be behind what another device did since; where the service
// has not answered within a few seconds (a stalled link), a copy that the device holds decides all the same. When the
// copy holds `amount`, the goods and then a take of `amount` are sent in one step, each with the level, and the answer
// is true as soon as both are in the queue; else nothing is sent. The take is an update of its own: should the service
// find less there when it arrives (another device spent it first), it stores nothing of the take, the node keeps what
// the service holds, never below zero, and the goods (each a node and its value) stay. Spends of one node take turns,
// so two quick taps never spend twice what is there. A spend whose node cannot be read (offline, where the device does
// not hold it) sends nothing and answers false. A take sent tells the service's answer through `answered`: true once it
// is stored, false where the service refused it, an error where it failed otherwise. A `stamp` (a node of the player's
// own) is set to 1 in the take's own update, so that it stands only where the take was stored: GiveBackWithLvAsync
// names it. `wanted`, where given, is asked once the copy is known to hold `amount`, just before anything is sent:
// where it answers false (what the spend pays for has gone meanwhile), nothing is sent and the answer is false.
Task<bool> SpendWithLvAsync(DbRef dbRef, int amount, std::vector<std::pair<DbRef, Value>> goods = {},
                            CompletionSource<bool> answered = CompletionSource<bool>(),
                            std::optional<DbRef> stamp = std::nullopt, std::function<bool()> wanted = {});
// The same for a use that the game has made already, such as a booster's, with no goods: it is decided at once on any
// copy that this device holds of the node, also one that has not been kept current, where that copy holds `amount`, so
// that a slow link holds none of it back. The service still takes only what it holds. Where the copy holds less, the
// node is read as for a spend, so that what another device added meanwhile pays.
Task<bool> SpendUsedWithLvAsync(DbRef dbRef, int amount);
// Gives back `amount` at `dbRef`, up to `most`, for the take stamped `stamp`, with the level beside it, in one update
// that also takes the stamp down: the service refuses it where the stamp does not stand, because it refused that take
// (also one sent in an earlier run of the game) or the take was given back already. The stamp is removed after it. In
// the node's turn, like a spend; ends when the service has answered, and a refusal is no failure.
Task<> GiveBackWithLvAsync(DbRef dbRef, std::int64_t amount, std::int64_t most, DbRef stamp);

// Takes one of a day's allowance at `dbRef`, a take that the service makes from what it holds, so that a request made
// from a copy that holds more (offline, or on two devices at once) keeps what was used meanwhile. Where another device
// has used the last one, the service refuses the take and the node stays at none, never below: that is no failure.
// Ends when the service has answered.
Task<> UseOneOfTheDayAsync(DbRef dbRef);

// For a value only ever raised, such as a game's level or best score: a number too big for an int, as read from the
// node, reads as 0, and a raise would keep it above every int to come. It is taken down by what was read, so that the
// node holds 0 as read; a whole number up to the largest the service holds is named exactly. The take is the service's
// to check: once another device has put a sound value there, the service refuses it and keeps that value. Anything
// else, a number below every int (which the next raise replaces) or a double of 2^63 or more (which no take can name,
// left to be read as 0), is not written. Ends when the service has answered.
Task<> TakeDownPastAnIntAsync(DbRef dbRef, Value stored);

}  // namespace zembrel::social
