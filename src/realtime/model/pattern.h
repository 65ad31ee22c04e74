#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "realtime/model/path.h"

namespace zembrel::realtime {

// A family of paths. In "clans/$clan/icon|desc", "$clan" stands for any key and "icon|desc" for either of the two.
class Pattern {
 public:
  Pattern(const char* text);

  size_t Size() const { return parts.size(); }
  bool MatchesKey(size_t depth, std::string_view key) const;
  // The keys that the pattern allows at that depth; none for a variable, which allows any.
  std::span<const std::string> KeysAt(size_t depth) const;
  // Whether the path is a node of the family or lies below one.
  bool Covers(const Path& path) const;
  bool Matches(const Path& path) const { return path.Size() == Size() && Covers(path); }
  // The key that stands for a variable, such as "$clan", in a covered path.
  const std::string& Lookup(std::string_view variable, const Path& path) const;

 private:
  std::vector<std::vector<std::string>> parts;
};

}  // namespace zembrel::realtime
