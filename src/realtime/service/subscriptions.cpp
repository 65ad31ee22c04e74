#include "realtime/service/subscriptions.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace zembrel::realtime {

int Subscriptions::Count() const {
  size_t count = 0;
  for (const auto& [connection, own] : byConnection) count += own.size();
  return static_cast<int>(count);
}

size_t Subscriptions::ListenerBytes(const Query& query) {
  // About what a listener and each key of its node take, measured.
  constexpr size_t kBytesPerKey = 256;
  size_t bytes = kBytesPerKey;
  for (const std::string& key : query.path) bytes += kBytesPerKey + key.size();
  // A window's bounds, in its query and in the text that names it, which holds them as JSON.
  if (!query.IsWhole()) bytes += 2 * query.Id().size();
  return bytes;
}

void Subscriptions::Add(Connection& connection, int64_t id, const Query& query) {
  Remove(connection, id);
  CheckRead(connection.caller, Draft(tree, kMaxBytesPerRead), query.path);
  auto& own = byConnection[&connection];
  if (own.size() >= kMaxListenersPerConnection) throw Error(ErrorCode::Busy, "Too many listeners on one connection");
  const size_t bytes = ListenerBytes(query);
  if (const auto found = listenerBytes.find(connection.address); found != listenerBytes.end()) {
    const size_t held = found->second;
    if (held + bytes > kMaxListenerBytesPerAddress) {
      throw Error(ErrorCode::Busy,
                  fmt::format("The listeners from one address would hold {} bytes, over the limit of {}", held + bytes,
                              kMaxListenerBytesPerAddress));
    }
  }

  const auto [entry, isNew] = Make(query.path).topics.try_emplace(query.Id(), Topic{.query = query});
  Topic& topic = entry->second;
  topic.subscribers.emplace(&connection, id);
  own[id] = &topic;
  if (!connection.address.empty()) listenerBytes[connection.address] += bytes;
  if (!query.IsWhole()) {
    windowsOf[&connection].insert(&topic);
    if (!connection.address.empty()) byAddress[connection.address].insert(&connection);
  }
  // Its first value is what the others were last told, and the patch that they wait for follows.
  if (topic.isPending) Queue(topic, connection);
  try {
    if (isNew && !query.IsWhole()) ReadWindow(topic);
    if (!query.IsWhole()) CheckWindowRoom(connection);
    Value first = query.IsWhole() ? tree.Read(query.path, kMaxBytesPerRead) : topic.rows;
    outbox.Add(connection, {.kind = Answer::Kind::Patch, .id = id, .changes = {{Path(), std::move(first)}}});
  } catch (const Error&) {
    Remove(connection, id);
    throw;
  }
}

void Subscriptions::CheckWindowRoom(Connection& connection) const {
  struct Room {
    size_t windows = 0;
    size_t bytes = 0;
  };
  const auto roomOf = [&](Connection* listening) {
    Room room;
    for (const Topic* window : windowsOf.at(listening)) {
      ++room.windows;
      room.bytes += window->bytes;
    }
    return room;
  };
  const Room own = roomOf(&connection);
  if (own.windows > kMaxWindowsPerConnection) {
    throw Error(ErrorCode::Busy,
                fmt::format("Too many windows on one connection: at most {}", kMaxWindowsPerConnection));
  }
  if (own.bytes > kMaxWindowBytesPerConnection) {
    throw Error(ErrorCode::Busy, fmt::format("The windows of one connection would hold {} bytes, over the limit of {}",
                                             own.bytes, kMaxWindowBytesPerConnection));
  }
  if (connection.address.empty()) return;
  Room all;
  for (Connection* listening : byAddress.at(connection.address)) {
    const Room room = roomOf(listening);
    all.windows += room.windows;
    all.bytes += room.bytes;
  }
  if (all.windows > kMaxWindowsPerAddress) {
    throw Error(ErrorCode::Busy, fmt::format("Too many windows from one address: at most {}", kMaxWindowsPerAddress));
  }
  if (all.bytes > kMaxWindowBytesPerAddress) {
    throw Error(ErrorCode::Busy, fmt::format("The windows from one address would hold {} bytes, over the limit of {}",
                                             all.bytes, kMaxWindowBytesPerAddress));
  }
}

void Subscriptions::Remove(Connection& connection, int64_t id) {
  const auto own = byConnection.find(&connection);
  if (own == byConnection.end()) return;
  const auto entry = own->second.extract(id);
  if (entry.empty()) return;
  Topic& topic = *entry.mapped();
  if (const auto held = listenerBytes.find(connection.address); held != listenerBytes.end()) {
    held->second -= ListenerBytes(topic.query);
    if (held->second == 0) listenerBytes.erase(held);
  }
  if (!topic.query.IsWhole()) {
    auto& windows = windowsOf.at(&connection);
    windows.erase(windows.find(&topic));
    if (windows.empty()) {
      windowsOf.erase(&connection);
      if (const auto address = byAddress.find(connection.address); address != byAddress.end()) {
        address->second.erase(&connection);
        if (address->second.empty()) byAddress.erase(address);
      }
    }
  }
  topic.subscribers.erase({&connection, id});
  const auto others = topic.subscribers.lower_bound({&connection, INT64_MIN});
  const bool listensStill = others != topic.subscribers.end() && others->first == &connection;
  if (!listensStill && topic.holds.erase(&connection)) --connection.heldBy;
  if (!topic.subscribers.empty()) return;
  const Path path = topic.query.path;
  Find(path)->topics.erase(topic.query.Id());
  Prune(path);
}

Subscriptions::Node* Subscriptions::Find(const Path& path) {
  Node* node = &root;
  for (const std::string& key : path) {
    const auto child = node->children.find(key);
    if (child == node->children.end()) return nullptr;
    node = child->second.get();
  }
  return node;
}

Subscriptions::Node& Subscriptions::Make(const Path& path) {
  Node* node = &root;
  for (const std::string& key : path) {
    auto& child = node->children[key];
    if (!child) child = std::make_unique<Node>();
    node = child.get();
  }
  return *node;
}

void Subscriptions::Prune(const Path& path) {
  std::vector<Node*> along{&root};
  for (const std::string& key : path) {
    const auto child = along.back()->children.find(key);
    if (child == along.back()->children.end()) return;
    along.push_back(child->second.get());
  }
  for (size_t depth = path.Size(); depth > 0; --depth) {
    const Node& node = *along[depth];
    if (!node.topics.empty() || !node.children.empty()) return;
    along[depth - 1]->children.erase(path[depth - 1]);
  }
}

void Subscriptions::RemoveAll(Connection& connection) {
  const auto& own = byConnection[&connection];
  while (!own.empty()) Remove(connection, own.begin()->first);
  byConnection.erase(&connection);
  queued.erase(&connection);
  std::erase(turns, &connection);
}

void Subscriptions::Publish(const Changes& changes) {
  // A change leaves the topics at and below a node that a later change of the round replaces, at that node or above it,
  // nothing that the later one does not replace. So those topics are walked only for the last change that replaces
  // them: however many writes of a round replace one node, or a chain of nodes each below the one before, each topic
  // below them is walked once.
  Replacements last;
  std::vector<bool> isReplacedLater(changes.size(), false);
  if (changes.size() > 1) {
    for (size_t index = changes.size(); index-- > 0;) {
      const Node* node = &root;
      bool isReplaced = last.contains(node);
      for (const std::string& key : changes[index].path) {
        if (isReplaced) break;
        const auto child = node->children.find(key);
        node = child == node->children.end() ? nullptr : child->second.get();
        if (!node) break;
        isReplaced = last.contains(node);
      }
      isReplacedLater[index] = isReplaced;
      if (node && !isReplaced) last.emplace(node, index);
    }
  }
  std::vector<Topic*> touched;
  for (size_t index = 0; index < changes.size(); ++index) {
    const Change& change = changes[index];
    // The topics above the changed node, from the root down, then the node's own and those below it.
    Node* node = &root;
    for (const std::string& key : change.path) {
      for (auto& [id, topic] : node->topics) Touch(topic, change, touched);
      const auto child = node->children.find(key);
      node = child == node->children.end() ? nullptr : child->second.get();
      if (!node) break;
    }
    if (node && !isReplacedLater[index]) TouchBelow(*node, change, index, last, touched);
  }

  const Draft now(tree, kMaxBytesPerRead);
  std::vector<Subscriber> ended;
  for (Topic* topic : touched) {
    if (topic->query.IsWhole()) {
      Deliver(*topic, now, ended);
    } else {
      Hold(*topic);
    }
  }
  for (const auto& [connection, id] : ended) Remove(*connection, id);
}

void Subscriptions::Work(size_t budget, const std::function<bool()>& yield) {
  const Draft now(tree, kMaxBytesPerRead);
  std::vector<Subscriber> ended;
  size_t spent = 0;
  // At least one window goes out each time, however busy the service is: while writes keep arriving a window that
  // always gave way would never be sent, and its connection's answers, held with it, never either.
  bool isFirst = true;
  while (spent < budget && !turns.empty() && (std::exchange(isFirst, false) || !yield())) {
    Connection* connection = turns.front();
    turns.pop_front();
    auto& queue = queued[connection];
    if (Topic* topic = NextPending(queue)) {
      spent += 1 + topic->rows.Children().size() + topic->changedRows.size();
      Deliver(*topic, now, ended);
      Release(*topic);
    }
    if (queue.empty()) {
      queued.erase(connection);
    } else {
      turns.push_back(connection);
    }
  }
  for (const auto& [connection, id] : ended) Remove(*connection, id);
}

void Subscriptions::Hold(Topic& topic) {
  if (std::exchange(topic.isPending, true)) return;
  for (const auto& [connection, id] : topic.subscribers) Queue(topic, *connection);
}

void Subscriptions::Queue(Topic& topic, Connection& connection) {
  if (!topic.holds.insert(&connection).second) return;
  ++connection.heldBy;
  auto& queue = queued[&connection];
  if (queue.empty()) turns.push_back(&connection);
  queue.emplace_back(topic.query.path, topic.query.Id());
}

void Subscriptions::Release(Topic& topic) {
  topic.isPending = false;
  for (Connection* connection : std::exchange(topic.holds, {})) --connection->heldBy;
}

// Entries whose window went, or was done in another connection's turn, are passed over.
Subscriptions::Topic* Subscriptions::NextPending(std::deque<TopicKey>& queue) {
  while (!queue.empty()) {
    const TopicKey key = std::move(queue.front());
    queue.pop_front();
    Node* node = Find(key.first);
    if (!node) continue;
    const auto topic = node->topics.find(key.second);
    if (topic != node->topics.end() && topic->second.isPending) return &topic->second;
  }
  return nullptr;
}

// Most scores are far below a board's window, and must not cost a query.
bool Subscriptions::MayMoveWindow(const Topic& topic, const Change& change) {
  const Query& query = topic.query;
  const size_t rowDepth = query.path.Size() + 1;
  if (!topic.threshold || change.path.Size() < rowDepth) return true;
  const std::string& key = change.path[rowDepth - 1];
  if (!topic.rows[key].IsNull()) return true;
  Value row;
  row.Set(change.path.Tail(rowDepth), change.value);
  return !query.Before({key, row}, *topic.threshold);
}

void Subscriptions::Touch(Topic& topic, const Change& change, std::vector<Topic*>& touched) {
  const Path& path = topic.query.path;
  if (!topic.query.IsWhole()) {
    if (!MayMoveWindow(topic, change)) return;
    if (change.path.Size() > path.Size()) {
      topic.changedRows.insert(change.path[path.Size()]);
    } else {
      topic.isReplaced = true;
    }
  } else if (path.Contains(change.path)) {
    topic.patch.push_back({change.path.Tail(path.Size()), change.value});
  } else {
    topic.patch = {{Path(), change.value.At(path.Tail(change.path.Size()))}};
  }
  if (!std::exchange(topic.isTouched, true)) touched.push_back(&topic);
}

void Subscriptions::TouchBelow(Node& node, const Change& change, size_t index, const Replacements& last,
                               std::vector<Topic*>& touched) {
  for (auto& [id, topic] : node.topics) Touch(topic, change, touched);
  std::vector<std::pair<std::string_view, Node*>> children;
  children.reserve(node.children.size());
  for (const auto& [key, child] : node.children) {
    const auto later = last.find(child.get());
    if (later == last.end() || later->second < index) children.emplace_back(key, child.get());
  }
  std::ranges::sort(children);
  for (const auto& [key, child] : children) TouchBelow(*child, change, index, last, touched);
}

void Subscriptions::ReadWindow(Topic& topic) {
  SetRows(topic, topic.query.Rows(tree.Read(topic.query, kMaxBytesPerRead, kMaxWholeWindowBytes)));
}

namespace {

size_t BytesOfRow(const Query::Row& row) { return kBytesPerField + row.first.size() + BytesOf(row.second); }

}  // namespace

// Rows outside the window lie beyond its cut end and did not change. So the rows that did, read again, take their new
// places among those that were in it, and the window is cut to its limit again, unless it is then short of rows or its
// cut end moved back, where an outside row might now belong. This costs what changed, not what the window holds.
bool Subscriptions::UpdateWindow(Topic& topic) {
  const Query& query = topic.query;
  if (std::exchange(topic.isReplaced, false)) return false;
  const auto before = [&](const Query::Row& a, const Query::Row& b) { return query.Before(a, b); };
  // Until the window is known to need no reading, its rows as sent stay as they were: reading it sends the difference.
  std::vector<Query::Row>& ordered = topic.ordered;
  std::optional<Query::Row> cutEnd;
  if (query.limit && !ordered.empty() && ordered.size() == *query.limit) {
    cutEnd = query.limitFromEnd ? ordered.front() : ordered.back();
  }
  // Each changed row as it now is, or null where it no longer belongs to the query.
  std::vector<Query::Row> fresh;
  for (const std::string& key : topic.changedRows) {
    if (const Value& old = topic.rows[key]; !old.IsNull()) {
      const Query::Row row{key, old};
      const auto place = std::ranges::lower_bound(ordered, row, before);
      if (place == ordered.end() || place->first != key) return false;
      ordered.erase(place);
      topic.bytes -= BytesOfRow(row);
    }
    Query::Row& row = fresh.emplace_back(key, tree.Read(query.path / key, kMaxBytesPerRead));
    if (!row.second.IsNull() && !query.InBounds(row.first, row.second)) row.second = nullptr;
    if (row.second.IsNull()) continue;
    topic.bytes += BytesOfRow(row);
    ordered.insert(std::ranges::upper_bound(ordered, row, before), row);
  }
  std::vector<Query::Row> cut;
  if (query.limit && ordered.size() > *query.limit) {
    const auto excess = static_cast<ptrdiff_t>(ordered.size() - *query.limit);
    const auto first = query.limitFromEnd ? ordered.begin() : ordered.end() - excess;
    cut.assign(std::make_move_iterator(first), std::make_move_iterator(first + excess));
    ordered.erase(first, first + excess);
    for (const Query::Row& row : cut) topic.bytes -= BytesOfRow(row);
  }
  if (cutEnd) {
    if (ordered.size() < *query.limit) return false;
    const bool cutEndMovedBack =
        query.limitFromEnd ? query.Before(ordered.front(), *cutEnd) : query.Before(*cutEnd, ordered.back());
    if (cutEndMovedBack) return false;
  }

  const auto isIn = [&](const Query::Row& row) { return std::ranges::binary_search(ordered, row, before); };
  for (Query::Row& row : fresh) {
    if (!row.second.IsNull() && !isIn(row)) row.second = nullptr;
    if (topic.rows[row.first] == row.second) continue;
    topic.patch.push_back({Path(row.first), row.second});
    topic.rows.Set(Path(row.first), std::move(row.second));
  }
  for (const Query::Row& row : cut) {
    if (topic.changedRows.contains(row.first)) continue;
    topic.patch.push_back({Path(row.first), nullptr});
    topic.rows.Set(Path(row.first), nullptr);
  }
  topic.changedRows.clear();
  SetThreshold(topic);
  return true;
}

void Subscriptions::SetRows(Topic& topic, std::vector<Query::Row> rows) {
  const Value old = std::exchange(topic.rows, Value::Map(rows.begin(), rows.end()));
  topic.bytes = BytesOf(topic.rows);
  topic.ordered = std::move(rows);
  topic.changedRows.clear();
  SetThreshold(topic);
  if (!topic.isTouched) return;

  for (const auto& [key, row] : topic.ordered) {
    if (old[key] != row) topic.patch.push_back({Path(key), row});
  }
  for (const auto& [key, row] : old.Children()) {
    if (topic.rows[key].IsNull()) topic.patch.push_back({Path(key), nullptr});
  }
}

void Subscriptions::SetThreshold(Topic& topic) {
  const Query& query = topic.query;
  const auto& rows = topic.ordered;
  const bool isFull = !rows.empty() && query.limitFromEnd && rows.size() == query.limit;
  const bool isRanked =
      isFull && (query.orderBy.empty() || CompareRanks(rows.front().second[query.orderBy], nullptr) > 0);
  topic.threshold = isRanked ? std::optional(rows.front()) : std::nullopt;
}

void Subscriptions::Deliver(Topic& topic, const Draft& now, std::vector<Subscriber>& ended) {
  Answer patch{.kind = Answer::Kind::Patch};
  try {
    if (!topic.query.IsWhole() && !UpdateWindow(topic)) ReadWindow(topic);
  } catch (const StoreError&) {
    throw;
  } catch (const Error& tooLarge) {
    patch.error = tooLarge;
  }
  topic.isTouched = false;
  patch.changes = std::exchange(topic.patch, {});
  if (patch.changes.empty() && !patch.error) return;

  // Several listeners of one node share one encoding of the patch; a lone one's is written straight into its round.
  const bool isShared = topic.subscribers.size() > 1;
  std::optional<EncodedAnswer> encoded;
  for (const auto& [connection, id] : topic.subscribers) {
    if (!patch.error && MayRead(connection->caller, now, topic.query.path)) {
      if (!isShared) {
        patch.id = id;
        outbox.Add(*connection, patch);
      } else {
        if (!encoded) encoded = EncodeOnce(patch);
        outbox.Add(*connection, *encoded, id);
      }
      continue;
    }
    const Error error =
        patch.error.value_or(Error(ErrorCode::PermissionDenied, "Permission denied: no longer readable"));
    outbox.Add(*connection, {.kind = Answer::Kind::Patch, .id = id, .error = error});
    ended.emplace_back(connection, id);
  }
}

}  // namespace zembrel::realtime
