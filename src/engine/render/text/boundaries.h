#pragma once

#include <unicode/localpointer.h>
#include <unicode/ubrk.h>

#include <string_view>
#include <vector>

namespace zembrel {

enum class Boundary { Character, Word, Line };

// For each offset from 0 to the text's length: whether a character as a reader sees it (or a word) starts there, or a
// line may.
std::vector<bool> FindBoundaries(std::u16string_view text, Boundary kind);

// FindBoundaries for many texts in turn, such as the paragraphs of one label, which opens the rules of breaking once
// rather than for each text.
class BoundaryFinder {
 public:
  explicit BoundaryFinder(Boundary kind);
  std::vector<bool> Find(std::u16string_view text);

 private:
  Boundary kind;
  icu::LocalUBreakIteratorPointer iterator;
};

}  // namespace zembrel
