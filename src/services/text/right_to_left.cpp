#include "services/text/right_to_left.h"

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <vector>

#include "engine/core/unicode.h"

namespace zembrel::services {
namespace {

constexpr std::string_view kPairedTags[] = {"b", "i", "u", "color", "size"};

bool IsRightToLeftUnit(char16_t c) {
  return (c >= 0x0590 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x0870 && c <= 0x08FF) ||
         (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || c == 0x200F || c == 0x202E;
}

bool HasRightToLeft(std::string_view text) { return std::ranges::any_of(ToUtf16(text), IsRightToLeftUnit); }

// Shaping gives each vowel mark one of two forms that take up room of their own. It belongs on its letter instead.
char16_t AsCombiningMark(char16_t c) {
  constexpr char16_t kFirstMark = 0x064B;
  constexpr char16_t kFirstForm = 0xFE70;
  constexpr char16_t kLastForm = 0xFE7F;
  return c >= kFirstForm && c <= kLastForm ? static_cast<char16_t>(kFirstMark + (c - kFirstForm) / 2) : c;
}

std::u16string Shape(const std::u16string& text) {
  std::u16string shaped(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int size = static_cast<int>(text.size());
  const int length = u_shapeArabic(text.data(), size, shaped.data(), size, U_SHAPE_LETTERS_SHAPE, &status);
  std::ranges::transform(shaped, shaped.begin(), AsCombiningMark);
  return U_SUCCESS(status) ? shaped.substr(0, length) : text;
}

// Emoji made of several code points, joined, toned, a flag's pair or keycaps: each is one picture only in its order.
bool MayHoldJoinedEmoji(std::u16string_view text) {
  return std::ranges::any_of(text, [](char16_t c) { return U16_IS_SURROGATE(c) || c == u'\u200D' || c == u'\uFE0F'; });
}

// Left out of the display order: the joiners, which have done their work once the letters are shaped, and the marks,
// embeddings, overrides and isolates of direction; the Arabic letter mark stays, as in a text without emoji. A joiner
// between two parts of one emoji stays, since the emoji shows as one picture only with it.
bool IsLeftOut(UChar32 c) {
  return (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Appends one character (a grapheme) in its own order, each code point mirrored in a run written from the right.
void AppendCharacter(std::u16string_view character, bool rightToLeft, std::u16string& out) {
  bool pictured = false;
  for (size_t at = 0; at < character.size() && !pictured;) {
    UChar32 c = 0;
    U16_NEXT(character.data(), at, character.size(), c);
    pictured = u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC);
  }
  for (size_t at = 0; at < character.size();) {
    UChar32 c = 0;
    U16_NEXT(character.data(), at, character.size(), c);
    if (IsLeftOut(c) && !(c == 0x200D && pictured && at < character.size())) continue;
    if (rightToLeft) c = u_charMirror(c);
    UChar units[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, c);
    out.append(units, length);
  }
}

// Appends a run of one direction in display order: written from the right, its characters come last first.
void AppendVisualRun(std::u16string_view run, bool rightToLeft, std::u16string& out) {
  std::vector<int32_t> bounds{0};
  UErrorCode status = U_ZERO_ERROR;
  const icu::LocalUBreakIteratorPointer characters(
      ubrk_open(UBRK_CHARACTER, "", run.data(), static_cast<int32_t>(run.size()), &status));
  if (U_SUCCESS(status)) {
    for (int32_t at = ubrk_next(characters.getAlias()); at != UBRK_DONE; at = ubrk_next(characters.getAlias())) {
      bounds.push_back(at);
    }
  } else {
    for (size_t at = 0; at < run.size();) {
      U16_FWD_1(run.data(), at, run.size());
      bounds.push_back(static_cast<int32_t>(at));
    }
  }
  const auto character = [&](size_t i) { return run.substr(bounds[i], bounds[i + 1] - bounds[i]); };
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    AppendCharacter(character(rightToLeft ? bounds.size() - 2 - i : i), rightToLeft, out);
  }
}

std::string Reorder(std::string_view text, UBiDiLevel direction = UBIDI_RTL) {
  const std::u16string shaped = Shape(ToUtf16(text));
  const int size = static_cast<int>(shaped.size());
  std::u16string visual(shaped.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UBiDiLevel> levels;
  const icu::LocalUBiDiPointer bidi(ubidi_open());
  ubidi_setPara(bidi.getAlias(), shaped.data(), size, direction, nullptr, &status);
  UErrorCode resolving = status;
  if (const UBiDiLevel* resolved = ubidi_getLevels(bidi.getAlias(), &resolving))
    levels.assign(resolved, resolved + size);
  if (U_SUCCESS(resolving) && KeepSignsWithTheirNumbers(shaped, levels)) {
    // Every unit keeps the level given, in the direction of that level.
    for (UBiDiLevel& level : levels) level |= UBIDI_LEVEL_OVERRIDE;
    ubidi_setPara(bidi.getAlias(), shaped.data(), size, direction, levels.data(), &status);
  }
  if (MayHoldJoinedEmoji(shaped) && U_SUCCESS(status)) {
    visual.clear();
    const int runs = ubidi_countRuns(bidi.getAlias(), &status);
    for (int run = 0; U_SUCCESS(status) && run < runs; ++run) {
      int32_t start = 0;
      int32_t length = 0;
      const bool rightToLeft = ubidi_getVisualRun(bidi.getAlias(), run, &start, &length) == UBIDI_RTL;
      AppendVisualRun(std::u16string_view(shaped).substr(start, length), rightToLeft, visual);
    }
    return U_SUCCESS(status) ? ToUtf8(visual) : std::string(text);
  }
  const int options = UBIDI_DO_MIRRORING | UBIDI_KEEP_BASE_COMBINING | UBIDI_REMOVE_BIDI_CONTROLS;
  const int length = ubidi_writeReordered(bidi.getAlias(), visual.data(), size, options, &status);
  return U_SUCCESS(status) ? ToUtf8(visual.substr(0, length)) : std::string(text);
}

// The end tag that belongs to the tag at the start of `text`; empty if that opens no pair.
std::string EndTagFor(std::string_view text) {
  const std::string_view name = text.substr(1, text.find_first_of("=>") - 1);
  return std::ranges::count(kPairedTags, name) > 0 ? "</" + std::string(name) + ">" : "";
}

// Appends the line in display order. A pair of tags stays around what it encloses, which is put in order on its own,
// and what follows the pair comes before it. An end tag that is not found after one start is not looked for again after
// a later one; a pair nests only in pairs of other tags, so that a line of thousands of tags takes no longer, nor
// deeper, than its length.
void AppendReorderedLine(std::string_view line, std::string& out) {
  std::vector<std::string> pairs;  // each pair with the text before it, in display order
  std::vector<std::string> missing;
  size_t start = line.find('<');
  while (start != std::string_view::npos) {
    const std::string endTag = EndTagFor(line.substr(start));
    const size_t inner = line.find('>', start) + 1;
    const bool mayEnd = !endTag.empty() && inner != 0 && std::ranges::count(missing, endTag) == 0;
    const size_t end = mayEnd ? line.find(endTag, inner) : std::string_view::npos;
    if (mayEnd && end == std::string_view::npos) missing.push_back(endTag);
    if (end == std::string_view::npos) {
      start = line.find('<', start + 1);
      continue;
    }
    std::string pair(line.substr(start, inner - start));
    AppendReorderedLine(line.substr(inner, end - inner), pair);
    pairs.push_back(pair + endTag + Reorder(line.substr(0, start)));
    line = line.substr(end + endTag.size());
    start = line.find('<');
  }
  out += Reorder(line);
  for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) out += *pair;
}

std::string ReorderLine(std::string_view line) {
  std::string out;
  AppendReorderedLine(line, out);
  return out;
}

}  // namespace

std::string ToRTLString(std::string_view text) { return ToRTLString(text, text); }

std::string ToRTLString(std::string_view text, std::string_view sentence) {
  if (!HasRightToLeft(text)) return std::string(text);
  std::vector<std::string> lines = Split(text, '\n');
  for (std::string& line : lines) {
    if (HasRightToLeft(line)) line = HasRightToLeft(sentence) ? ReorderLine(line) : Reorder(line, UBIDI_LTR);
  }
  return Join(lines, "\n");
}

}  // namespace zembrel::services
