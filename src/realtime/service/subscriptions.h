#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "realtime/service/connection.h"

namespace zembrel::realtime {

// Who listens to what, and the patches that changes bring them. A query is worked out once for all its listeners.
// The right to read is checked again before each patch, so a player who was kicked hears no more of the chat.
// A window is kept up to date from the rows that changed, and read again only when a row may have to come in from
// outside it; a connection may hold only so many windows, and so many bytes in them.
//
// A node's patch comes straight from the changes. A window's costs reads, so it waits for `Work`, which takes the
// connections in turn, one window each, and holds each connection's answers until its windows are done. So a
// connection with many windows delays only itself, and a round of commits waits for one window at most.
class Subscriptions {
 public:
  static constexpr size_t kMaxListenersPerConnection = 2000;
  static constexpr size_t kMaxWindowsPerConnection = 100;
  static constexpr size_t kMaxWindowBytesPerConnection = 8 << 20;
  // Of all the connections from one address, which may be many.
  static constexpr size_t kMaxWindowsPerAddress = 500;
  static constexpr size_t kMaxWindowBytesPerAddress = 48 << 20;
  // A window that no index answers reads its whole node again each time that a row leaves it, so that a player who
  // moves his own row in and out of many such windows on a board would have the service read the board again and again.
  // The game keeps no such window: its boards' windows take the top rows of an index, also where few rows rank.
  static constexpr size_t kMaxWholeWindowBytes = 256 << 10;
  // What the listeners of one address cost the service, as ListenerBytes counts it: each one's node is kept key by
  // key, so a listener of a long path costs several times one of a short path; a window keeps its bounds twice, in its
  // query and in the text that names it, and a request may make them a hundred thousand bytes long.
  static constexpr size_t kMaxListenerBytesPerAddress = 64 << 20;
  static size_t ListenerBytes(const Query& query);

  Subscriptions(Tree& tree, Outbox& outbox) : tree(tree), outbox(outbox) {}

  bool IsEmpty() const { return root.topics.empty() && root.children.empty(); }
  int Count() const;

  // Sends the first value. Throws Error if the query is refused.
  void Add(Connection& connection, int64_t id, const Query& query);
  void Remove(Connection& connection, int64_t id);
  void RemoveAll(Connection& connection);

  // `changes` lead, in order, to the tree as it now is. Sends the patches of nodes, and queues the windows. A change
  // that a later one replaces, at its node or above it, reaches only the listeners above its node: those at and below
  // it hear the later one, so that they cost a round once however often it writes their node.
  void Publish(const Changes& changes);
  // Brings windows up to date until they have cost about `budget` rows, or `yield` says to stop: after the first.
  void Work(size_t budget, const std::function<bool()>& yield);
  bool HasWork() const { return !turns.empty(); }

 private:
  using Subscriber = std::pair<Connection*, int64_t>;
  struct Topic {
    Query query;
    std::set<Subscriber> subscribers;
    // A window's rows as last sent, the same in the query's order, what they weigh, and the lowest of them if a row
    // must beat it to get in.
    Value rows;
    std::vector<Query::Row> ordered;
    size_t bytes = 0;
    std::optional<Query::Row> threshold;
    // While publishing. For a window: the keys of the rows that changed, unless the whole node did.
    bool isTouched = false;
    Changes patch;
    std::set<std::string> changedRows;
    bool isReplaced = false;
    // A window that waits for `Work`, and the connections that wait for it.
    bool isPending = false;
    std::set<Connection*> holds;
  };
  using TopicKey = std::pair<Path, std::string>;
  // The topics of one node of the tree, by Query::Id, and the nodes below it that have some. A change finds its
  // topics by walking its own path down, a key at a time, each found by its hash; and those below it in the order of
  // their paths, the children's keys sorted by their bytes as they are reached.
  struct Node {
    std::map<std::string, Topic> topics;
    std::unordered_map<std::string, std::unique_ptr<Node>> children;
  };

  Node* Find(const Path& path);
  Node& Make(const Path& path);
  // Removes the nodes along `path` that are left with no topics at or below them.
  void Prune(const Path& path);

  static bool MayMoveWindow(const Topic& topic, const Change& change);
  static void Touch(Topic& topic, const Change& change, std::vector<Topic*>& touched);
  // The index of the last change of a round that replaces each node, where later changes do not replace it from above.
  using Replacements = std::unordered_map<const Node*, size_t>;
  // Passes over the nodes below that a later change replaces.
  static void TouchBelow(Node& node, const Change& change, size_t index, const Replacements& last,
                         std::vector<Topic*>& touched);
  void CheckWindowRoom(Connection& connection) const;
  void ReadWindow(Topic& topic);
  bool UpdateWindow(Topic& topic);
  // `rows` are in the query's order.
  void SetRows(Topic& topic, std::vector<Query::Row> rows);
  static void SetThreshold(Topic& topic);
  void Deliver(Topic& topic, const Draft& now, std::vector<Subscriber>& ended);
  void Hold(Topic& topic);
  void Queue(Topic& topic, Connection& connection);
  void Release(Topic& topic);
  Topic* NextPending(std::deque<TopicKey>& queue);

  Tree& tree;
  Outbox& outbox;
  Node root;
  std::unordered_map<Connection*, std::map<int64_t, Topic*>> byConnection;
  // Each connection's windows, once for each of its listeners, and the connections that hold windows, by address but
  // the empty one of a service inside the game.
  std::unordered_map<Connection*, std::multiset<const Topic*>> windowsOf;
  std::unordered_map<std::string, std::set<Connection*>> byAddress;
  // What the listeners of each address cost, but the empty one's.
  std::unordered_map<std::string, size_t> listenerBytes;
  // The windows that each connection waits for, and whose turn is next.
  std::unordered_map<Connection*, std::deque<TopicKey>> queued;
  std::deque<Connection*> turns;
};

}  // namespace zembrel::realtime
