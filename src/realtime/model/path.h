#pragma once

#include <compare>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zembrel::realtime {

inline constexpr size_t kMaxKeyBytes = 256;
inline constexpr size_t kMaxDepth = 16;

// A key is non-empty UTF-8 without "/" or control characters that does not begin with ".".
bool IsValidKey(std::string_view key);
bool IsValidUtf8(std::string_view text);
// A whole number without sign or leading zeros, as the keys of a list are.
bool IsIndexKey(std::string_view key);

// The order of a node's children: index keys first, by their number; then all others, by their bytes.
struct KeyLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

// The place of a node in the tree. Whatever makes a path throws Error(InvalidArgument) for a bad or empty key, so an
// id that happens to be empty never addresses the parent of the node that was meant.
class Path {
 public:
  Path() = default;
  // Keys joined by "/"; one leading "/" is allowed. "" and "/" are the root.
  explicit Path(std::string_view text);
  // The path of these keys, or nothing if one of them is not a valid key or they are too many.
  static std::optional<Path> OfKeys(std::span<const std::string_view> keys);

  bool IsRoot() const { return keys.empty(); }
  size_t Size() const { return keys.size(); }
  const std::string& operator[](size_t index) const { return keys[index]; }
  auto begin() const { return keys.begin(); }
  auto end() const { return keys.end(); }

  // The last key; "" at the root.
  std::string Key() const;
  // The root is its own parent.
  Path Parent() const;
  // One or more keys further down.
  Path operator/(std::string_view relative) const;
  Path operator/(const Path& relative) const;
  // The first `count` keys, and what follows them.
  Path Head(size_t count) const;
  Path Tail(size_t count) const;

  // Whether `other` is this node or lies below it.
  bool Contains(const Path& other) const;
  bool Overlaps(const Path& other) const { return Contains(other) || other.Contains(*this); }

  // Without a leading "/".
  std::string ToString() const;

  // Sorts a node directly before everything that it contains.
  auto operator<=>(const Path&) const = default;

 private:
  std::vector<std::string> keys;
};

}  // namespace zembrel::realtime
