#pragma once

#include <cstddef>
#include <string_view>

namespace zembrel {

// JSON that comes from outside the program (a saved file, a cache, a download) and nests deeper than this is damaged
// or hostile: readers that walk it would run out of stack. The game's own files nest a few levels.
inline constexpr size_t kMaxJsonDepth = 64;

// How deeply the arrays and objects of `json` nest, brackets inside strings aside. Safe on any text, and stops
// counting past `most`.
size_t JsonDepth(std::string_view json, size_t most = kMaxJsonDepth);

// A reader of outside JSON checks this first and sets the text aside as damaged when it holds.
inline bool NestsTooDeeply(std::string_view json) { return JsonDepth(json) > kMaxJsonDepth; }

}  // namespace zembrel
