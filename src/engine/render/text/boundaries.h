#pragma once

#include <string_view>
#include <vector>

namespace zembrel {

enum class Boundary { Character, Word, Line };

// For each offset from 0 to the text's length: whether a character as a reader sees it (or a word) starts there, or a
// line may.
std::vector<bool> FindBoundaries(std::u16string_view text, Boundary kind);

}  // namespace zembrel
