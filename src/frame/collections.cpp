/*
 * Searches and edits parameter lists from front to back, and parses them from text by splitting at
 * commas and then at colons. It also supplies the mapping with which `DeepCopyByReflection` keeps
 * references to scene objects as they are.
 */
#include "frame/collections.h"

namespace zembrel::frame {

const Remap& detail::SameObjects() {
  struct Same final : Remap {
    Mortal* operator()(Mortal* original) const override { return original; }
  };
  // Built on the first call and kept to the end of the program, so the returned reference stays
  // valid.
  static const Same same;
  return same;
}

namespace {

auto FindFirst(Params& list, std::string_view name) {
  return std::find_if(list.begin(), list.end(), [&](const Param& p) { return p.name == name; });
}

// The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> SplitDroppingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const std::size_t at = text.find(separator);
    const std::string_view piece = text.substr(0, at);
    if (!piece.empty()) pieces.push_back(piece);
    // After the last piece `at` is `npos`, and `at + 1` would wrap to 0: nothing would be removed
    // and the loop would never end.
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return pieces;
}

}  // namespace

void SetParameter(Params& list, std::string_view name, std::string value) {
  const auto found = FindFirst(list, name);
  if (found != list.end()) {
    // A changed entry keeps its place in the list; a new name goes to the end.
    found->value = std::move(value);
  } else {
    list.push_back({std::string(name), std::move(value)});
  }
}

std::optional<std::string> GetParameter(const Params& list, std::string_view name,
                                        std::optional<std::string> fallback) {
  for (const Param& param : list) {
    if (param.name == name) return param.value;
  }
  return fallback;
}

void RemoveParameter(Params& list, std::string_view name) {
  const auto found = FindFirst(list, name);
  // Erasing `end()` is undefined, so an absent name has to be caught here.
  if (found != list.end()) list.erase(found);
}

Params ParseStringData(std::string_view text) {
  Params params;
  for (const std::string_view piece : SplitDroppingEmpty(text, ',')) {
    // Empty parts are gone before the count: "a::1" gives a = 1, while "a:" and ":1" have one part
    // each and throw.
    const std::vector<std::string_view> parts = SplitDroppingEmpty(piece, ':');
    if (parts.size() < 2) throw InvalidArgument("The piece \"" + std::string(piece) + "\" has no value after a colon");
    params.push_back({std::string(parts[0]), std::string(parts[1])});
  }
  return params;
}

}  // namespace zembrel::frame
