#include "realtime/store/tree.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <span>

#include "realtime/store/encoding.h"

namespace zembrel::realtime {
namespace {

constexpr std::string_view kIndexVersionKey = "mindexes";
// A page is in memory before its size is known, and each of its leaves may be as large as a request.
constexpr size_t kRowsPerPage = 256;
// Each costs a search or two of the store; for more it is no faster than reading the whole node.
constexpr size_t kMaxSoughtRows = 5'000;

std::string LeafKey(const Path& path) {
  std::string key(1, kLeafSpace);
  AppendPath(key, path);
  return key;
}

// The first `keys` keys of the path, then the field.
void AppendIndexPrefix(std::string& out, const Path& path, size_t keys, std::string_view field) {
  out += kIndexSpace;
  for (size_t key = 0; key < keys; ++key) AppendKey(out, path[key]);
  out += '\0';
  AppendKey(out, field);
}

std::string IndexPrefix(const Path& parent, std::string_view field) {
  std::string key;
  AppendIndexPrefix(key, parent, parent.Size(), field);
  return key;
}

void AppendIndexKey(std::string& out, const Path& leaf, const Value& rank) {
  AppendIndexPrefix(out, leaf, leaf.Size() - 2, leaf[leaf.Size() - 1]);
  AppendRank(out, rank);
  AppendKey(out, leaf[leaf.Size() - 2]);
}

std::string IndexKey(const Path& leaf, const Value& rank) {
  std::string key;
  AppendIndexKey(key, leaf, rank);
  return key;
}

// The node whose leaves are `rows`, all of which share their first `offset` bytes.
Value Assemble(std::span<const Store::Row> rows, size_t offset) {
  if (rows.empty()) return {};
  if (rows.front().key.size() == offset) return DecodeScalar(rows.front().value);
  Value::Map children;
  while (!rows.empty()) {
    std::string_view rest = std::string_view(rows.front().key).substr(offset);
    const std::string_view key = TakeKey(rest);
    const std::string_view prefix = std::string_view(rows.front().key).substr(0, rows.front().key.size() - rest.size());
    const auto end = std::ranges::find_if(rows, [&](const Store::Row& row) { return !row.key.starts_with(prefix); });
    const auto count = static_cast<size_t>(end - rows.begin());
    children.emplace_hint(children.end(), key, Assemble(rows.first(count), prefix.size()));
    rows = rows.subspan(count);
  }
  return children;
}

template <class Visit>
void ForEachRow(Store& store, const std::string& prefix, Visit visit) {
  const std::string end = prefix + '\xff';
  for (std::string from = prefix; !from.empty();) {
    auto page = store.Scan(from, end, kRowsPerPage, Store::Direction::Ascending);
    from = page.size() == kRowsPerPage ? page.back().key + '\0' : std::string();
    std::ranges::for_each(page, visit);
  }
}

Value ScalarOf(const Value& node) { return node.IsMap() ? Value() : node; }

// What reading the node at `path`, whose leaf key is `key`, counts against a limit.
size_t BytesRead(const std::string& key, const Value& node) {
  if (!node.IsMap()) return node.IsNull() ? 0 : kBytesPerField + key.size() + EncodedScalarSize(node);
  size_t bytes = 0;
  std::string child = key;
  for (const auto& [name, value] : node.Children()) {
    child.resize(key.size());
    AppendKey(child, name);
    bytes += BytesRead(child, value);
  }
  return bytes;
}

// The lengths of the leaf keys of the node of `keys` and of each node above it, from the root down. A path holds at
// most kMaxDepth keys.
std::array<size_t, kMaxDepth + 1> KeyLengthsDown(Keys keys) {
  std::array<size_t, kMaxDepth + 1> lengths{1};
  for (size_t depth = 0; depth < keys.size(); ++depth)
    lengths[depth + 1] = lengths[depth] + EncodedKeySize(keys[depth]);
  return lengths;
}

}  // namespace

KeyViews::KeyViews(const Path& path, size_t count) : size(std::min(count, path.Size())) {
  for (size_t i = 0; i < size; ++i) views[i] = path[i];
}

size_t BytesOf(const Value& value) {
  size_t bytes = value.AsString().size();
  for (const auto& [key, child] : value.Children()) bytes += kBytesPerField + key.size() + BytesOf(child);
  return bytes;
}

void Tree::UpdateIndexes(int version) {
  if (store.Get(kIndexVersionKey) == std::to_string(version)) return;
  ForEachRow(store, {kIndexSpace}, [&](const Store::Row& row) { store.Erase(row.key); });
  ForEachRow(store, {kLeafSpace}, [&](const Store::Row& row) {
    Path leaf;
    for (std::string_view rest = std::string_view(row.key).substr(1); !rest.empty();) leaf = leaf / TakeKey(rest);
    if (IsIndexed(leaf)) store.Put(IndexKey(leaf, DecodeScalar(row.value)), leaf[leaf.Size() - 2]);
  });
  store.Put(kIndexVersionKey, std::to_string(version));
}

std::string_view Tree::SpellLeafKey(Keys keys) const {
  spelt.assign(1, kLeafSpace);
  for (const std::string_view key : keys) AppendKey(spelt, key);
  return spelt;
}

Value Tree::Read(Keys keys, size_t maxBytes) const {
  const std::string_view spelt = SpellLeafKey(keys);
  if (isRemembering) {
    if (const Known* node = Recall(spelt, keys); node && node->bytes <= maxBytes) return node->value;
  }
  std::string key(spelt);
  size_t bytesLeft = maxBytes;
  Value node = ReadRows(key, keys, bytesLeft);
  if (const size_t bytes = maxBytes - bytesLeft; isRemembering && bytes <= kMaxKeptReadBytes)
    RememberRead(std::move(key), keys.size(), node, bytes);
  return node;
}

// A write or a read of the node itself leaves it known; a write above it since makes it stale.
const Tree::Known* Tree::Recall(std::string_view key, Keys keys) const {
  if (knownAtDepth[keys.size()] == 0) return nullptr;
  const auto found = known.find(key);
  if (found == known.end() || !found->second.isKnown) return nullptr;
  const auto lengths = KeyLengthsDown(keys);
  for (size_t depth = 0; depth < keys.size(); ++depth) {
    if (writtenAtDepth[depth] == 0) continue;
    const auto above = known.find(key.substr(0, lengths[depth]));
    if (above != known.end() && above->second.writtenAt > found->second.knownAt) {
      found->second.isKnown = false;
      return nullptr;
    }
  }
  return &found->second;
}

const Value* Tree::Remembered(Keys keys, size_t maxBytes) const {
  if (!isRemembering) return nullptr;
  const Known* node = Recall(SpellLeafKey(keys), keys);
  return node && node->bytes <= maxBytes ? &node->value : nullptr;
}

void Tree::Forget() {
  known.clear();
  knownAtDepth.fill(0);
  writtenAtDepth.fill(0);
  knownBytes = 0;
}

// What is written at the path is known; what lies above it is known no longer, and what lies below is stale.
void Tree::Remember(const Path& path, const Value& value) {
  std::string key = LeafKey(path);
  const auto lengths = KeyLengthsDown(KeyViews(path));
  for (size_t depth = 0; depth < path.Size(); ++depth) {
    if (knownAtDepth[depth] == 0) continue;
    if (const auto above = known.find(std::string_view(key).substr(0, lengths[depth])); above != known.end()) {
      above->second.isKnown = false;
    }
  }
  const size_t bytes = BytesRead(key, value);
  const auto [entry, isNew] = known.try_emplace(std::move(key));
  knownAtDepth[path.Size()] += isNew;
  if (isNew || entry->second.writtenAt == 0) ++writtenAtDepth[path.Size()];
  knownBytes += bytes - entry->second.bytes;
  ++steps;
  entry->second = {.value = value, .bytes = bytes, .isKnown = true, .writtenAt = steps, .knownAt = steps};
}

// Whatever the Round wrote at the node before stays written: it still leaves what lies below it stale.
void Tree::RememberRead(std::string&& key, size_t depth, const Value& value, size_t bytes) const {
  const auto [entry, isNew] = known.try_emplace(std::move(key));
  knownAtDepth[depth] += isNew;
  knownBytes += bytes - entry->second.bytes;
  Known& node = entry->second;
  node.value = value;
  node.bytes = bytes;
  node.isKnown = true;
  node.knownAt = ++steps;
}

Value Tree::ReadWithin(const Path& path, size_t& bytesLeft) const {
  return ReadRows(LeafKey(path), KeyViews(path), bytesLeft);
}

Value Tree::ReadRows(const std::string& prefix, Keys keys, size_t& bytesLeft) const {
  StoreHeld(prefix);
  std::vector<Store::Row> leaves;
  ForEachRow(store, prefix, [&](Store::Row& leaf) {
    const size_t bytes = kBytesPerField + leaf.key.size() + leaf.value.size();
    if (bytes > bytesLeft) {
      throw Error(ErrorCode::InvalidArgument,
                  fmt::format("\"/{}\" is too large to handle at once", fmt::join(keys, "/")));
    }
    bytesLeft -= bytes;
    leaves.push_back(std::move(leaf));
  });
  return Assemble(leaves, prefix.size());
}

Value Tree::Read(const Query& query, size_t maxBytes, size_t maxWholeBytes) const {
  if (query.limit == 0) return {};
  const bool isUnbounded = query.startAt.IsNull() && query.endAt.IsNull();
  if (query.orderBy.empty() && isUnbounded && query.limit && *query.limit <= kMaxSoughtRows) {
    return ReadEndByKey(query, maxBytes);
  }
  if (auto rows = ReadByIndex(query, maxBytes)) return *rows;
  if (maxWholeBytes >= maxBytes) return query.Apply(Read(query.path, maxBytes));
  try {
    return query.Apply(Read(query.path, maxWholeBytes));
  } catch (const StoreError&) {
    throw;
  } catch (const Error&) {
    const std::string order = query.orderBy.empty() ? "its keys" : fmt::format("\"{}\"", query.orderBy);
    throw Error(ErrorCode::InvalidArgument,
                fmt::format("\"/{}\" ordered by {} with these bounds and limit is read whole, and holds over {} bytes",
                            query.path.ToString(), order, maxWholeBytes));
  }
}

bool Tree::Exists(Keys keys) const {
  const std::string_view key = SpellLeafKey(keys);
  if (isRemembering) {
    if (const Known* node = Recall(key, keys)) return !node->value.IsNull();
  }
  const std::string prefix(key);
  StoreHeld(prefix);
  return !store.ScanPrefix(prefix, 1).empty();
}

size_t Tree::CountChildren(const Path& path, size_t most) const {
  const std::string prefix = LeafKey(path);
  StoreHeld(prefix);
  const std::string end = prefix + '\xff';
  size_t count = 0;
  for (std::string from = prefix; count <= most; ++count) {
    const auto rows = store.Scan(from, end, 1, Store::Direction::Ascending);
    if (rows.empty()) break;
    const std::string& leaf = rows.front().key;
    std::string_view rest = std::string_view(leaf).substr(prefix.size());
    if (rest.empty()) break;
    TakeKey(rest);
    // Past every leaf of this child.
    from = leaf.substr(0, leaf.size() - rest.size()) + '\xff';
  }
  return count;
}

// Rows without the ordering child have no index entry. They come first, so the index cannot answer a window of the
// first rows that may reach them; the last rows reach them only where too few rows rank.
std::optional<Value> Tree::ReadByIndex(const Query& query, size_t bytesLeft) const {
  if (query.orderBy.empty() || query.path.Size() + 2 > kMaxDepth || !IsIndexed(query.path / "row" / query.orderBy)) {
    return std::nullopt;
  }
  const bool skipsUnranked = !query.startAt.IsNull();
  if (!skipsUnranked && !(query.limit && query.limitFromEnd)) return std::nullopt;
  // The index entries of the rows' leaves.
  StoreHeld(LeafKey(query.path));

  std::string from = IndexPrefix(query.path, query.orderBy);
  std::string to = from;
  if (skipsUnranked) AppendRank(from, query.startAt);
  if (!query.endAt.IsNull()) AppendRank(to, query.endAt);
  // One more than can fit, so that a window that is too large fails instead of coming back short.
  const size_t mostRows = bytesLeft / kBytesPerField + 1;
  const auto entries = store.Scan(from, to + '\xff', std::min(query.limit.value_or(SIZE_MAX), mostRows),
                                  query.limitFromEnd ? Store::Direction::Descending : Store::Direction::Ascending);

  Value::Map rows;
  for (const Store::Row& entry : entries) rows.emplace(entry.value, ReadWithin(query.path / entry.value, bytesLeft));
  if (!skipsUnranked && entries.size() < *query.limit &&
      !AddLastUnranked(query, *query.limit - entries.size(), rows, bytesLeft)) {
    return std::nullopt;
  }
  return Value(std::move(rows));
}

// Too few rows rank for the last rows of the window, which the last unranked rows by key then fill. A board's rows
// may mostly lack the child (a player who never played the mode has no score on its board), so they are found by
// stepping back from the last key. Each ranked row on the way is stepped over; past twice the limit in steps, the
// window is not found this way.
bool Tree::AddLastUnranked(const Query& query, size_t count, Value::Map& rows, size_t& bytesLeft) const {
  const std::string parent = LeafKey(query.path);
  const std::string from = parent + '\0';
  std::string to = parent + '\xff';
  const size_t mostSteps = 2 * std::min(*query.limit, kMaxSoughtRows / 2);
  for (size_t steps = 0; count > 0; ++steps) {
    if (steps == mostSteps) return false;
    const auto last = store.Scan(from, to, 1, Store::Direction::Descending);
    if (last.empty()) break;
    std::string_view rest = std::string_view(last.front().key).substr(parent.size());
    const std::string key(TakeKey(rest));
    const Path row = query.path / key;
    to = LeafKey(row);
    // A ranked row in the bounds is among the rows already, and one outside them stays out.
    if (rows.contains(key) || store.Get(LeafKey(row / query.orderBy))) continue;
    rows.emplace(key, ReadWithin(row, bytesLeft));
    --count;
  }
  return true;
}

// The first or last children, found by stepping from one to the next.
Value Tree::ReadEndByKey(const Query& query, size_t bytesLeft) const {
  const std::string parent = LeafKey(query.path);
  StoreHeld(parent);
  const auto direction = query.limitFromEnd ? Store::Direction::Descending : Store::Direction::Ascending;
  std::string from = parent + '\0';
  std::string to = parent + '\xff';
  Value::Map rows;
  while (rows.size() < *query.limit) {
    const auto next = store.Scan(from, to, 1, direction);
    if (next.empty()) break;
    std::string_view rest = std::string_view(next.front().key).substr(parent.size());
    const Path row = query.path / TakeKey(rest);
    rows.emplace(row.Key(), ReadWithin(row, bytesLeft));
    if (query.limitFromEnd) {
      to = LeafKey(row);
    } else {
      from = LeafKey(row) + '\xff';
    }
  }
  return rows;
}

bool Tree::IsIndexed(const Path& leaf) const {
  return std::ranges::any_of(indexes, [&](const Pattern& index) { return index.Matches(leaf); });
}

void Tree::Write(const Path& path, const Value& old, const Value& value) {
  if (old.IsNull() && !value.IsNull()) RemoveLeafAbove(path);
  WriteDifference(path, old, value);
  if (isRemembering) {
    Remember(path, value);
  } else if (!known.empty()) {
    // Written outside any round: what the last rounds left may be out of date.
    Forget();
  }
}

// A leaf above the path would be the row directly before it, so one look suffices.
void Tree::RemoveLeafAbove(const Path& path) {
  const std::string key = LeafKey(path);
  const std::string top = LeafKey(path.Head(1));
  StoreHeld(top);
  const auto before = store.Scan(top, key, 1, Store::Direction::Descending);
  if (before.empty() || !key.starts_with(before.front().key)) return;
  Path above = path.Parent();
  while (LeafKey(above).size() > before.front().key.size()) above = above.Parent();
  WriteLeaf(above, DecodeScalar(before.front().value), nullptr);
}

void Tree::WriteDifference(const Path& path, const Value& old, const Value& value) {
  WriteLeaf(path, ScalarOf(old), ScalarOf(value));
  for (const auto& [key, child] : old.Children()) WriteDifference(path / key, child, value[key]);
  for (const auto& [key, child] : value.Children()) {
    if (old[key].IsNull()) WriteDifference(path / key, nullptr, child);
  }
}

void Tree::WriteLeaf(const Path& path, const Value& old, const Value& value) {
  if (old == value) return;
  const std::string_view key = SpellLeafKey(KeyViews(path));
  if (!isHolding) return StoreLeaf(path, key, old, value);
  // A leaf that an earlier write of the round changed keeps its path and its stored value.
  if (const auto leaf = held.find(key); leaf != held.end()) {
    leaf->second.written = value;
    return;
  }
  held.emplace(key, Held{.path = path, .stored = old, .written = value});
}

void Tree::StoreLeaf(const Path& path, std::string_view key, const Value& old, const Value& value) const {
  changes.Clear();
  SpellChanges(path, key, old, value);
  HandOver();
}

void Tree::SpellChanges(const Path& path, std::string_view key, const Value& old, const Value& value) const {
  if (old == value) return;
  std::string& bytes = changes.bytes;
  bytes += key;
  if (value.IsNull()) {
    changes.EndErasure();
  } else {
    changes.EndKey();
    AppendScalar(bytes, value);
    changes.EndPut();
  }
  if (!IsIndexed(path)) return;
  if (!old.IsNull()) {
    AppendIndexKey(bytes, path, old);
    changes.EndErasure();
  }
  if (!value.IsNull()) {
    AppendIndexKey(bytes, path, value);
    changes.EndKey();
    bytes += path[path.Size() - 2];
    changes.EndPut();
  }
}

// The views are taken once the buffer has stopped growing.
void Tree::HandOver() const {
  const std::string_view bytes = changes.bytes;
  size_t begin = 0;
  for (const Changes::Ends& ends : changes.ends) {
    Store::Change& change = changes.views.emplace_back(Store::Change{.key = bytes.substr(begin, ends.key - begin)});
    if (ends.isPut) change.value = bytes.substr(ends.key, ends.value - ends.key);
    begin = ends.value;
  }
  if (!changes.views.empty()) store.Write(changes.views);
}

void Tree::StoreHeld(std::string_view prefix) const {
  changes.Clear();
  const auto first = held.lower_bound(prefix);
  auto last = first;
  for (; last != held.end() && last->first.starts_with(prefix); ++last) {
    SpellChanges(last->second.path, last->first, last->second.stored, last->second.written);
  }
  HandOver();
  held.erase(first, last);
}

}  // namespace zembrel::realtime
