/*
 * Marks the offsets of a UTF-16 text at which a character or word starts or a line may break, with
 * an ICU iterator that is opened for the first text that needs it and then reused for later ones.
 */
#include "engine/render/text/boundaries.h"

#include <algorithm>

namespace zembrel {
namespace {

UBreakIterator* Open(Boundary kind) {
  constexpr UBreakIteratorType kTypes[] = {UBRK_CHARACTER, UBRK_WORD, UBRK_LINE};
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* iterator = ubrk_open(kTypes[static_cast<int>(kind)], "", nullptr, 0, &status);
  return U_SUCCESS(status) ? iterator : nullptr;
}

}  // namespace

std::vector<bool> FindBoundaries(std::u16string_view text, Boundary kind) { return BoundaryFinder(kind).Find(text); }

BoundaryFinder::BoundaryFinder(Boundary kind) : kind(kind) {}

std::vector<bool> BoundaryFinder::Find(std::u16string_view text) {
  // Scores and timers change every frame; they are one word of single characters.
  const auto isPlain = [](char16_t unit) { return unit >= u'0' && unit <= u':'; };
  // One entry more than there are units, so the end has its own: "abc" gives four.
  std::vector<bool> boundaries(text.size() + 1);
  if (std::ranges::all_of(text, isPlain)) {
    boundaries.assign(boundaries.size(), kind == Boundary::Character);
  } else {
    if (!iterator.isValid()) iterator.adoptInstead(Open(kind));
    // Without an iterator the loop is skipped and just the two ends are marked. The next such text
    // tries to open it again.
    UErrorCode status = iterator.isValid() ? U_ZERO_ERROR : U_MISSING_RESOURCE_ERROR;
    if (U_SUCCESS(status)) ubrk_setText(iterator.getAlias(), text.data(), static_cast<int>(text.size()), &status);
    for (int at = 0; U_SUCCESS(status) && at != UBRK_DONE; at = ubrk_next(iterator.getAlias())) {
      boundaries[at] = true;
    }
  }
  // For an empty text, front and back are the same single entry.
  boundaries.front() = true;
  boundaries.back() = true;
  return boundaries;
}

}  // namespace zembrel
