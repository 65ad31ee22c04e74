/*
 * Parses a pattern into a list of choices for each depth and matches paths against it key by key.
 * The text goes through Path, so it obeys the same rules as a path.
 */
#include "realtime/model/pattern.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace zembrel::realtime {

Pattern::Pattern(const char* text) {
  for (const std::string& part : Path(text)) {
    auto& choices = parts.emplace_back();
    std::istringstream stream(part);
    // "icon|desc" gives two choices, "$clan" a single one.
    for (std::string choice; std::getline(stream, choice, '|');) choices.push_back(choice);
  }
}

bool Pattern::MatchesKey(size_t depth, std::string_view key) const {
  const auto& choices = parts[depth];
  // The first choice alone decides whether this depth is a variable, which takes any key.
  return choices.front().front() == '$' || std::ranges::find(choices, key) != choices.end();
}

std::span<const std::string> Pattern::KeysAt(size_t depth) const {
  const auto& choices = parts[depth];
  if (choices.front().front() == '$') return {};
  return choices;
}

bool Pattern::Covers(const Path& path) const {
  // Keeps path[depth] below within range; Lookup has no such check and needs a covered path.
  if (path.Size() < Size()) return false;
  for (size_t depth = 0; depth < Size(); ++depth) {
    if (!MatchesKey(depth, path[depth])) return false;
  }
  return true;
}

const std::string& Pattern::Lookup(std::string_view variable, const Path& path) const {
  for (size_t depth = 0; depth < Size(); ++depth) {
    if (parts[depth].front() == variable) return path[depth];
  }
  throw std::logic_error("The pattern has no variable " + std::string(variable));
}

}  // namespace zembrel::realtime
