#include "engine/render/text/boundaries.h"

#include <unicode/ubrk.h>

#include <algorithm>

namespace zembrel {

std::vector<bool> FindBoundaries(std::u16string_view text, Boundary kind) {
  // Scores and timers change every frame; they are one word of single characters.
  const auto isPlain = [](char16_t unit) { return unit >= u'0' && unit <= u':'; };
  std::vector<bool> boundaries(text.size() + 1);
  if (std::ranges::all_of(text, isPlain)) {
    boundaries.assign(boundaries.size(), kind == Boundary::Character);
  } else {
    constexpr UBreakIteratorType kTypes[] = {UBRK_CHARACTER, UBRK_WORD, UBRK_LINE};
    UErrorCode status = U_ZERO_ERROR;
    const icu::LocalUBreakIteratorPointer iterator(
        ubrk_open(kTypes[static_cast<int>(kind)], "", text.data(), static_cast<int>(text.size()), &status));
    for (int at = 0; U_SUCCESS(status) && at != UBRK_DONE; at = ubrk_next(iterator.getAlias())) boundaries[at] = true;
  }
  boundaries.front() = true;
  boundaries.back() = true;
  return boundaries;
}

}  // namespace zembrel
