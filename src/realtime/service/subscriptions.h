#pragma once

#include <map>
#include <set>
#include <unordered_map>

#include "realtime/service/connection.h"

namespace zembrel::realtime {

// Who listens to what, and the patches that changes bring them. A query is worked out once for all its listeners.
// The right to read is checked again before each patch, so a player who was kicked hears no more of the chat.
// A window is kept up to date from the rows that changed, and read again only when a row may have to come in from
// outside it; a connection may hold only so many windows, and so many bytes in them.
class Subscriptions {
 public:
  static constexpr size_t kMaxListenersPerConnection = 2000;
  static constexpr size_t kMaxWindowsPerConnection = 100;
  static constexpr size_t kMaxWindowBytesPerConnection = 8 << 20;

  Subscriptions(Tree& tree, Outbox& outbox) : tree(tree), outbox(outbox) {}

  bool IsEmpty() const { return topics.empty(); }
  int Count() const;

  // Sends the first value. Throws Error if the query is refused.
  void Add(Connection& connection, int64_t id, const Query& query);
  void Remove(Connection& connection, int64_t id);
  void RemoveAll(Connection& connection);

  // `changes` lead, in order, to the tree as it now is.
  void Publish(const Changes& changes);

 private:
  using Subscriber = std::pair<Connection*, int64_t>;
  struct Topic {
    Query query;
    std::set<Subscriber> subscribers;
    // A window's rows as last sent, what they weigh, and the lowest of them if a row must beat it to get in.
    Value rows;
    size_t bytes = 0;
    std::optional<Query::Row> threshold;
    // While publishing. For a window: the keys of the rows that changed, unless the whole node did.
    bool isTouched = false;
    Changes patch;
    std::set<std::string> changedRows;
    bool isReplaced = false;
  };

  static bool MayMoveWindow(const Topic& topic, const Change& change);
  static void Touch(Topic& topic, const Change& change, std::vector<Topic*>& touched);
  void CheckWindowRoom(Connection& connection, const Topic& topic) const;
  void ReadWindow(Topic& topic);
  bool UpdateWindow(Topic& topic);
  void SetRows(Topic& topic, Value rows);
  void Deliver(Topic& topic, const Draft& now, std::vector<Subscriber>& ended);

  Tree& tree;
  Outbox& outbox;
  // By path, then by Query::Id.
  std::map<Path, std::map<std::string, Topic>> topics;
  std::unordered_map<Connection*, std::map<int64_t, Topic*>> byConnection;
};

}  // namespace zembrel::realtime
