#pragma once

#include "social/backend/commit.h"
#include "social/backend/readers.h"

// Counters and values of single nodes. An increment reads the node and writes the sum back. On one device they take
// turns for each node, so none is lost; two devices that add at the same moment can lose one.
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
// Takes `amount` from the node if the service finds that much there, and tells whether it did; nothing else of the
// update is stored when it does not. While the service cannot be reached nothing is sent and the answer is false, so a
// spend is never reported before the service has decided it. One whose link is lost after it was sent waits for the
// link, in the queue. With the level beside it.
Task<bool> TakeWithLvAsync(DbRef dbRef, int amount);

}  // namespace zembrel::social
