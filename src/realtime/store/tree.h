#pragma once

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "realtime/model/pattern.h"
#include "realtime/model/query.h"
#include "realtime/store/store.h"

namespace zembrel::realtime {

// The valid keys of a node, viewed without a Path of their own.
using Keys = std::span<const std::string_view>;

// The first `count` keys of a path, viewed without copying them, for as long as the path lasts.
class KeyViews {
 public:
  explicit KeyViews(const Path& path, size_t count = SIZE_MAX);
  operator Keys() const { return {views.data(), size}; }

 private:
  std::array<std::string_view, kMaxDepth> views;
  size_t size = 0;
};

// What a field weighs besides its text, wherever the size of a node is limited.
inline constexpr size_t kBytesPerField = 64;
// The size of a node as its limits count it: its texts, and each field's key and kBytesPerField.
size_t BytesOf(const Value& value);

// The JSON tree in a store: a row for each leaf, and an index entry for each leaf that rows are ordered by.
// Use it inside a Transaction.
class Tree {
 public:
  // An index pattern names the ordering leaves: "board/$row/score" serves queries of "board" by "score".
  Tree(Store& store, std::vector<Pattern> indexes) : store(store), indexes(std::move(indexes)) {}

  // While one lasts, Read(path) and Exists answer from the nodes that the tree has written or read since it began,
  // without reading them again: the jobs of one commit read the old value that one left for the next (a clan's rows,
  // which each member's score adds to) from memory. For one transaction, in which nothing but this tree changes the
  // tree's rows: all of it is forgotten at its end, unless the transaction committed and the round is kept. A round
  // that continues a kept one answers from what that one knew as well, so a player's next write finds what his last
  // one read and left in memory; only where nothing else has written the tree's rows since, which its maker must know.
  class Round {
   public:
    // A Round that `holdsWrites` stores each leaf that its writes change once, as they last left it, when StoreHeld is
    // called or a read reaches the store where one lies; the jobs of one commit that add to a clan's rows store them
    // once between them.
    explicit Round(Tree& tree, bool continues = false, bool holdsWrites = false) : tree(tree) {
      if (!continues || tree.known.size() > kMaxKnownNodes || tree.knownBytes > kMaxKnownBytes) tree.Forget();
      tree.isRemembering = true;
      tree.isHolding = holdsWrites;
    }
    Round(const Round&) = delete;
    ~Round() {
      tree.isRemembering = false;
      tree.isHolding = false;
      // Held writes that were not stored belong to a transaction that is rolled back.
      tree.held.clear();
      if (!isKept) tree.Forget();
    }
    // Before the round's transaction commits.
    void StoreHeld() { tree.StoreHeld({}); }
    // The round's transaction has committed, so what it wrote is what the store holds.
    void Keep() { isKept = true; }

   private:
    Tree& tree;
    bool isKept = false;
  };

  // Builds the indexes anew if the store was last opened under another `version` of their list.
  void UpdateIndexes(int version);

  // A read that would load more than `maxBytes` throws Error(InvalidArgument). A leaf counts with its path, its value
  // and kBytesPerField.
  Value Read(const Path& path, size_t maxBytes = SIZE_MAX) const { return Read(KeyViews(path), maxBytes); }
  Value Read(Keys keys, size_t maxBytes = SIZE_MAX) const;
  // A query that no index answers reads its whole node, within `maxWholeBytes` as well.
  Value Read(const Query& query, size_t maxBytes = SIZE_MAX, size_t maxWholeBytes = SIZE_MAX) const;
  bool Exists(const Path& path) const { return Exists(KeyViews(path)); }
  bool Exists(Keys keys) const;
  // Inside a Round: the node as the Round's writes left it, if they tell it and it counts no more than `maxBytes`.
  // Reads nothing.
  const Value* Remembered(const Path& path, size_t maxBytes) const { return Remembered(KeyViews(path), maxBytes); }
  const Value* Remembered(Keys keys, size_t maxBytes) const;
  // How many children the node has, counting no further than `most` + 1. Reads keys only, one search each.
  size_t CountChildren(const Path& path, size_t most) const;

  // `old` is the node as it is now. `value` holds no placeholders.
  void Write(const Path& path, const Value& old, const Value& value);

 private:
  // A node as a Round wrote or read it, and what reading it counts; once a write below has changed it, only when.
  struct Known {
    Value value;
    size_t bytes = 0;
    bool isKnown = false;
    // The count of the Round's steps when it was last written, or 0 if it never was: what it leaves stale below it.
    uint64_t writtenAt = 0;
    // When its value was last known to be the store's: a write above it since leaves it stale.
    uint64_t knownAt = 0;
  };

  Value ReadWithin(const Path& path, size_t& bytesLeft) const;
  Value ReadRows(const std::string& prefix, Keys keys, size_t& bytesLeft) const;
  // The node of `keys`, whose leaf key is `key`, as the Round wrote it.
  const Known* Recall(std::string_view key, Keys keys) const;
  // The leaf key of the node, spelt in a buffer that the next call reuses.
  std::string_view SpellLeafKey(Keys keys) const;
  void Remember(const Path& path, const Value& value);
  // A node read, which no write of the Round has changed since.
  void RememberRead(std::string&& key, size_t depth, const Value& value, size_t bytes) const;
  void Forget();
  std::optional<Value> ReadByIndex(const Query& query, size_t bytesLeft) const;
  bool AddLastUnranked(const Query& query, size_t count, Value::Map& rows, size_t& bytesLeft) const;
  Value ReadEndByKey(const Query& query, size_t bytesLeft) const;
  bool IsIndexed(const Path& leaf) const;
  void RemoveLeafAbove(const Path& path);
  void WriteDifference(const Path& path, const Value& old, const Value& value);
  void WriteLeaf(const Path& path, const Value& old, const Value& value);
  // `key` is the path's leaf key.
  void StoreLeaf(const Path& path, std::string_view key, const Value& old, const Value& value) const;
  // The changes of the leaf's row and its index entries, added to those that the next HandOver stores.
  void SpellChanges(const Path& path, std::string_view key, const Value& old, const Value& value) const;
  // Stores the changes spelt since they were last cleared, at once.
  void HandOver() const;
  // Stores the held leaves whose keys begin with `prefix`, before a read of those keys reaches the store.
  void StoreHeld(std::string_view prefix) const;

  Store& store;
  std::vector<Pattern> indexes;
  // Rounds that continue one another keep no more than this.
  static constexpr size_t kMaxKnownNodes = 65'536;
  static constexpr size_t kMaxKnownBytes = 16 << 20;
  // Larger nodes are read again: copying them would cost about what reading them does.
  static constexpr size_t kMaxKeptReadBytes = 2'048;
  bool isRemembering = false;
  bool isHolding = false;
  // A leaf that a holding Round changed: as the store holds it, and as the Round's writes left it.
  struct Held {
    Path path;
    Value stored;
    Value written;
  };
  // By leaf key, so that the leaves under a node are found together.
  mutable std::map<std::string, Held, std::less<>> held;
  // By leaf key.
  mutable std::unordered_map<std::string, Known, KeyHash, std::equal_to<>> known;
  // How many of them lie at each depth, and how many of those were written, so that a look for a node or for writes
  // above it skips the depths where none does.
  mutable std::array<size_t, kMaxDepth + 1> knownAtDepth{};
  std::array<size_t, kMaxDepth + 1> writtenAtDepth{};
  // What reading them all would count.
  mutable size_t knownBytes = 0;
  // Where SpellLeafKey spells, kept so that looking a node up in memory takes none.
  mutable std::string spelt;
  // The changes that HandOver stores at once, spelt one after another in one buffer that each hand-over reuses: a
  // change's key, then the value that it puts, if any.
  struct Changes {
    struct Ends {
      size_t key = 0;
      size_t value = 0;
      bool isPut = false;
    };
    std::string bytes;
    std::vector<Ends> ends;
    std::vector<Store::Change> views;
    // Where the key of the change being spelt ends.
    size_t keyEnd = 0;

    void Clear() {
      bytes.clear();
      ends.clear();
      views.clear();
    }
    // The key spelt so far is the whole of it.
    void EndKey() { keyEnd = bytes.size(); }
    void EndPut() { ends.push_back({.key = keyEnd, .value = bytes.size(), .isPut = true}); }
    void EndErasure() { ends.push_back({.key = bytes.size(), .value = bytes.size()}); }
  };
  mutable Changes changes;
  mutable uint64_t steps = 0;
};

}  // namespace zembrel::realtime
