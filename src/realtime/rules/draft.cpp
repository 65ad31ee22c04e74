#include "realtime/rules/draft.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "realtime/model/error.h"
#include "realtime/store/encoding.h"

namespace zembrel::realtime {
namespace {

// Closes each key of a node's key in the draft's maps. No key holds it, so a node's key begins the keys of all that
// lies below it and of nothing else, and the keys sort as the paths do.
constexpr char kKeyEnd = '\x01';

// The most bytes of its encoding that a stored number takes, as "-1.2345678901234567e+308".
constexpr size_t kMostNumberBytes = 32;

// A node's key in the draft's maps, spelt on the stack: only a very long path takes memory for it.
class NodeKey {
 public:
  explicit NodeKey(Keys keys) {
    size_t size = 0;
    for (const std::string_view key : keys) size += key.size() + 1;
    char* out = room.data();
    if (size > room.size()) {
      spill.resize(size);
      out = spill.data();
    }
    text = {out, size};
    for (const std::string_view key : keys) {
      std::memcpy(out, key.data(), key.size());
      out += key.size();
      *out++ = kKeyEnd;
    }
  }
  NodeKey(const NodeKey&) = delete;
  operator std::string_view() const { return text; }

 private:
  std::array<char, 320> room;
  std::string spill;
  std::string_view text;
};

Path ToPath(Keys keys) { return *Path::OfKeys(keys); }

// Whether the node at `path` is the node of `keys` or lies above it.
bool Holds(const Path& path, Keys keys) {
  return path.Size() <= keys.size() && std::equal(path.begin(), path.end(), keys.begin());
}

// Whether the node at `path` is the node of `keys` or lies below it.
bool LiesIn(const Path& path, Keys keys) {
  return keys.size() <= path.Size() && std::equal(keys.begin(), keys.end(), path.begin());
}

// The node below `node` at the keys that follow the first `depth`.
const Value& Within(const Value& node, Keys keys, size_t depth) {
  const Value* at = &node;
  for (const std::string_view key : keys.subspan(depth)) at = &(*at)[key];
  return *at;
}

// Each node of the value is looked at once, and a number, a text or a flag not at all: only a record holds a
// placeholder.
Draft::Addition AdditionOf(const Value& value) {
  if (!value.IsMap()) return Draft::Addition::None;
  if (IsIncrement(value)) return IsRaise(value) ? Draft::Addition::ItselfARaise : Draft::Addition::Itself;
  const auto holds = [](const auto& child) { return HoldsIncrement(child.second); };
  return std::ranges::any_of(value.Children(), holds) ? Draft::Addition::Inside : Draft::Addition::None;
}

}  // namespace

Draft::Write::Write(Changes changes) : changes(std::move(changes)) {
  adds.reserve(this->changes.size());
  for (const auto& [path, value] : this->changes) adds.push_back(AdditionOf(value));
}

Draft::Draft(Tree& tree, size_t maxBytes, Write&& write, int64_t now)
    : tree(tree), maxBytes(maxBytes), now(now), changes(std::move(write.changes)), adds(std::move(write.adds)) {
  for (size_t i = 0; i < changes.size(); ++i) {
    // Only a map holds a placeholder.
    Value& value = changes[i].value;
    if (!value.IsMap()) continue;
    Value old;
    if (adds[i] != Addition::None) {
      std::vector<std::string_view> keys(changes[i].path.begin(), changes[i].path.end());
      old = NumbersFor(keys, value);
    }
    if (!Covers(value, old)) {
      isShort = true;
      value = AsTaken(value);
    }
    value = Resolve(value, old, now);
  }
}

Value Draft::NumbersFor(std::vector<std::string_view>& keys, const Value& value) const {
  if (!value[".sv"].IsNull()) {
    size_t bytes = kBytesPerField + 1 + kMostNumberBytes;
    for (const std::string_view key : keys) bytes += EncodedKeySize(key);
    const Value* node = ReadAt(keys, NodeKey(keys), bytes);
    // A node larger than any number is none: it stands for a value that an increment or a raise replaces and that a
    // take finds short, as it would the node itself.
    return node ? *node : Value(false);
  }
  Value::Map numbers;
  for (const auto& [key, child] : value.Children()) {
    if (!HoldsIncrement(child)) continue;
    keys.push_back(key);
    numbers.emplace_hint(numbers.end(), key, NumbersFor(keys, child));
    keys.pop_back();
  }
  return numbers;
}

Changes::const_iterator Draft::FirstNotBefore(Keys keys) const {
  return std::ranges::partition_point(changes, [&](const Change& change) {
    return std::lexicographical_compare_three_way(change.path.begin(), change.path.end(), keys.begin(), keys.end(),
                                                  [](std::string_view a, std::string_view b) { return a <=> b; }) < 0;
  });
}

const Value& Draft::Before(Keys keys) const { return *ReadAt(keys, NodeKey(keys), maxBytes); }

const Value* Draft::BeforeAtMost(const Path& path, size_t most, size_t* bytesRead) const {
  const KeyViews views(path);
  const Keys keys = views;
  return ReadAt(keys, NodeKey(keys), std::min(most, maxBytes), bytesRead);
}

bool Draft::HasRead(const Path& path) const {
  const KeyViews views(path);
  const Keys keys = views;
  return Known(keys, NodeKey(keys)) != nullptr;
}

const Value* Draft::Known(Keys keys, std::string_view key) const {
  const auto node = nodes.upper_bound(key);
  if (node == nodes.begin()) return nullptr;
  const auto& [held, read] = *std::prev(node);
  return key.starts_with(held) ? &Within(read.value, keys, read.depth) : nullptr;
}

const Value* Draft::ReadAt(Keys keys, std::string_view key, size_t most, size_t* bytesRead) const {
  if (const Value* known = Known(keys, key)) return known;
  Value value;
  try {
    value = tree.Read(keys, most);
  } catch (const Error& error) {
    if (error.Code() != ErrorCode::InvalidArgument || most >= maxBytes) throw;
    if (bytesRead) *bytesRead += most;
    return nullptr;
  }
  if (bytesRead) *bytesRead += BytesOf(value);
  return &nodes.emplace_hint(nodes.upper_bound(key), key, Read{std::move(value), keys.size()})->second.value;
}

const Value& Draft::After(Keys keys) const {
  const auto change = FirstNotBefore(keys);
  // Changes do not overlap, so one that holds the node is all that the write does to it.
  if (change != changes.begin() && Holds(std::prev(change)->path, keys)) {
    return Within(std::prev(change)->value, keys, std::prev(change)->path.Size());
  }
  if (change == changes.end() || !LiesIn(change->path, keys)) return Before(keys);
  if (change->path.Size() == keys.size()) return change->value;
  // Changes below the node: worked out once, until the write changes.
  const NodeKey spelt(keys);
  const std::string_view key = spelt;
  const auto known = results.lower_bound(key);
  if (known != results.end() && known->first == key) return known->second;
  Value node = *ReadAt(keys, key, maxBytes);
  const Path path = ToPath(keys);
  for (auto below = change; below != changes.end() && LiesIn(below->path, keys); ++below) {
    ApplyChange(*below, path, node, now);
  }
  return results.emplace_hint(known, key, std::move(node))->second;
}

Draft::Addition Draft::AdditionAt(Keys keys) const {
  const auto change = FirstNotBefore(keys);
  if (change == changes.end() || change->path.Size() != keys.size() || !LiesIn(change->path, keys)) {
    return Addition::None;
  }
  return adds[change - changes.begin()];
}

bool Draft::Increments(Keys keys) const {
  const Addition add = AdditionAt(keys);
  return add == Addition::Itself || add == Addition::ItselfARaise;
}

bool Draft::Raises(Keys keys) const { return AdditionAt(keys) == Addition::ItselfARaise; }

bool Draft::Existed(Keys keys) const {
  const NodeKey spelt(keys);
  const std::string_view key = spelt;
  if (const auto known = existence.find(key); known != existence.end()) return known->second;
  auto node = nodes.upper_bound(key);
  if (node != nodes.begin()) {
    const auto& [held, read] = *std::prev(node);
    if (key.starts_with(held)) return !Within(read.value, keys, read.depth).IsNull();
  }
  // A node below that held a value; one that held none says nothing of its siblings.
  for (; node != nodes.end() && node->first.starts_with(key); ++node) {
    if (!node->second.value.IsNull()) return true;
  }
  // So may a node that the write changes below, where the tree's round still knows it. Its old value is read anyway,
  // for the write. Any that the draft has read already was looked at above.
  for (auto change = FirstNotBefore(keys); change != changes.end() && LiesIn(change->path, keys); ++change) {
    const KeyViews changedKeys(change->path);
    const Value* known = tree.Remembered(changedKeys, maxBytes);
    if (!known) continue;
    const NodeKey changed(changedKeys);
    const auto place = nodes.lower_bound(std::string_view(changed));
    if (place != nodes.end() && place->first == std::string_view(changed)) continue;
    nodes.emplace_hint(place, std::string_view(changed), Read{*known, change->path.Size()});
    if (!known->IsNull()) return true;
  }
  return existence.emplace(key, tree.Exists(keys)).first->second;
}

bool Draft::ExistsAfter(Keys keys) const {
  auto change = FirstNotBefore(keys);
  if (change == changes.begin() || !Holds(std::prev(change)->path, keys)) {
    for (; change != changes.end() && LiesIn(change->path, keys); ++change) {
      if (!change->value.IsNull()) return true;
    }
  }
  return !After(keys).IsNull();
}

size_t Draft::CountAfter(const Path& path, size_t most) const {
  auto change = std::ranges::lower_bound(changes, path, {}, &Change::path);
  if (change != changes.begin() && std::prev(change)->path.Contains(path)) return After(path).Children().size();
  if (change != changes.end() && change->path == path) return After(path).Children().size();
  // Only changes below the node remain: each may add or take away one child.
  std::set<std::string> touched;
  for (; change != changes.end() && path.Contains(change->path); ++change) touched.insert(change->path[path.Size()]);
  size_t count = tree.CountChildren(path, most + touched.size());
  for (const std::string& key : touched) {
    const bool existed = Existed(path / key);
    const bool exists = !After(path / key).IsNull();
    if (exists && !existed) ++count;
    if (existed && !exists) --count;
  }
  return count;
}

void Draft::Add(Change change) {
  const auto place = std::ranges::lower_bound(changes, change.path, {}, &Change::path);
  adds.insert(adds.begin() + (place - changes.begin()), Addition::None);
  changes.insert(place, std::move(change));
  results.clear();
}

void Draft::Amend(const Path& path, Value value) {
  results.clear();
  auto holder = std::ranges::upper_bound(changes, path, {}, &Change::path);
  if (holder != changes.begin() && std::prev(holder)->path.Contains(path)) {
    Change& change = *std::prev(holder);
    if (change.path == path) {
      change.value = std::move(value);
    } else {
      change.value.Set(path.Tail(change.path.Size()), std::move(value));
    }
    return;
  }
  // The changes inside the node follow it in their order.
  const auto first = std::ranges::lower_bound(changes, path, {}, &Change::path);
  const auto last =
      std::find_if_not(first, changes.end(), [&](const Change& change) { return path.Contains(change.path); });
  adds.erase(adds.begin() + (first - changes.begin()), adds.begin() + (last - changes.begin()));
  changes.erase(first, last);
  Add({path, std::move(value)});
}

Changes Draft::Store() {
  if (isShort) throw Error(ErrorCode::NotEnough, "There is not enough of it to take");
  // Everything is read before anything is written, so a node that is too large leaves no half of the write behind.
  std::pmr::vector<const Value*> olds(&memory);
  olds.reserve(changes.size());
  size_t kept = 0;
  for (Change& change : changes) {
    const Value& old = Before(change.path);
    if (old == change.value) continue;
    olds.push_back(&old);
    if (&changes[kept] != &change) changes[kept] = std::move(change);
    ++kept;
  }
  changes.erase(changes.begin() + static_cast<ptrdiff_t>(kept), changes.end());
  Changes effective = std::exchange(changes, {});
  adds.clear();
  results.clear();
  for (size_t i = 0; i < effective.size(); ++i) tree.Write(effective[i].path, *olds[i], effective[i].value);
  return effective;
}

}  // namespace zembrel::realtime
