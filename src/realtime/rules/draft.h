#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "realtime/model/change.h"
#include "realtime/store/tree.h"

namespace zembrel::realtime {

// A write that is not stored yet: the tree as it is, and as it would be. Without changes it is just the tree.
class Draft {
 public:
  // How a change adds to what is stored: not at all (a server time is no addition); by increments, takes or raises
  // inside the record that it writes; or as one itself, the one way in which it adds to the node that it writes, and
  // leaves a number there, a raise told apart from the others.
  enum class Addition : uint8_t { None, Inside, Itself, ItselfARaise };
  // A validated write's changes, and how each adds to what is stored. Reads no tree, so the thread that received the
  // write makes it before the write's turn.
  struct Write {
    explicit Write(Changes changes);
    Changes changes;
    std::vector<Addition> adds;
  };

  // Fills in the placeholders of the validated `write`. No node of more than `maxBytes` is ever read. A take that
  // finds less than it asks for is filled in as if it took it all, and Store refuses the write with Error(NotEnough):
  // so the rules refuse a writer who may not write there before anything tells whether the node holds enough.
  Draft(Tree& tree, size_t maxBytes, const Changes& write = {}, int64_t now = 0)
      : Draft(tree, maxBytes, Write(write), now) {}
  Draft(Tree& tree, size_t maxBytes, Changes&& write, int64_t now = 0)
      : Draft(tree, maxBytes, Write(std::move(write)), now) {}
  // Takes the write's changes instead of copying them.
  Draft(Tree& tree, size_t maxBytes, Write&& write, int64_t now = 0);
  // What the draft remembers points into its own buffer.
  Draft(const Draft&) = delete;

  const Changes& Written() const { return changes; }
  // The time that stands for the placeholder.
  int64_t Now() const { return now; }
  // A node as it was, valid as long as the draft; and as it will be, valid until the write changes.
  const Value& Before(Keys keys) const;
  const Value& Before(const Path& path) const { return Before(KeyViews(path)); }
  // Before, or null for a node that counts more than `most` bytes, of which no more than that is read. Adds to
  // `bytesRead` what it read of the tree: nothing where the draft had read the node already.
  const Value* BeforeAtMost(const Path& path, size_t most, size_t* bytesRead = nullptr) const;
  // Whether the draft has read the node, or one above it, already.
  bool HasRead(const Path& path) const;
  const Value& After(Keys keys) const;
  const Value& After(const Path& path) const { return After(KeyViews(path)); }
  // Whether the write changes that very node by an addition, which leaves a number there that does not depend on what
  // the writer took the node to hold. A record that holds additions is no addition to the node.
  bool Increments(Keys keys) const;
  // Whether that addition is a raise, which keeps the higher of what the node holds and its floor.
  bool Raises(Keys keys) const;
  // Cheaper than Before for a large node, and free where a node at, above or below it was read already.
  bool Existed(Keys keys) const;
  bool Existed(const Path& path) const { return Existed(KeyViews(path)); }
  // Whether the node will hold anything. Reads nothing where the write gives a value to a node inside it.
  bool ExistsAfter(Keys keys) const;
  bool ExistsAfter(const Path& path) const { return ExistsAfter(KeyViews(path)); }
  // How many children the node will have, counting no further than `most` + 1; cheaper than After for a large node.
  size_t CountAfter(const Path& path, size_t most) const;

  // A window on the tree as it was before the write, read by an index where one serves.
  Value ReadStored(const Query& query) const { return tree.Read(query, maxBytes); }

  // Adds a change that overlaps none of the others.
  void Add(Change change);
  // Makes the write leave `value` at `path`, inside whichever change holds that node.
  void Amend(const Path& path, Value value);
  // Stores the write, which the draft then no longer holds. Returns those of its changes that made a difference.
  // Throws Error(NotEnough), storing nothing, for a take that found less than it asked for.
  Changes Store();

 private:
  struct Read {
    Value value;
    // How many keys its path has.
    size_t depth = 0;
  };
  // By the node's key as NodeKey spells it, in which a node's key begins those of all that lies below it.
  template <class T>
  using Memo = std::pmr::map<std::pmr::string, T, std::less<>>;

  // The first change at or after the node in the changes' order.
  Changes::const_iterator FirstNotBefore(Keys keys) const;
  // How the change of that very node adds to it; None where the write does not change it by itself.
  Addition AdditionAt(Keys keys) const;
  // What the placeholders of `value`, the change of the node at `keys`, are filled in from: the node of each, read no
  // further than a number reaches, so that a write does not read a large node before the rules judge it.
  Value NumbersFor(std::vector<std::string_view>& keys, const Value& value) const;
  // Before, for the node's key in the maps, reading at most `most` bytes of it: null for a node that counts more,
  // where that is less than the draft's own bound (beyond which the read throws).
  const Value* ReadAt(Keys keys, std::string_view key, size_t most, size_t* bytesRead = nullptr) const;
  // What the draft has read of the node, if it has read it or one above it.
  const Value* Known(Keys keys, std::string_view key) const;

  Tree& tree;
  size_t maxBytes;
  int64_t now;
  // Sorted by path, with how each adds to what is stored.
  Changes changes;
  std::vector<Addition> adds;
  // A take found less than it asked for.
  bool isShort = false;
  // The rules ask about the same nodes again for each change of the write. What they learn lasts only as long as the
  // draft, so it is kept in one buffer that is let go of at once.
  std::array<std::byte, 4096> room;
  mutable std::pmr::monotonic_buffer_resource memory{room.data(), room.size()};
  mutable Memo<Read> nodes{&memory};
  mutable Memo<Value> results{&memory};
  mutable Memo<bool> existence{&memory};
};

}  // namespace zembrel::realtime
